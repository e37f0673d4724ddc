# Installs the build tree into a fresh prefix and checks that every file a user or a desktop
# expects is there: the programs, every file of examples/ as it is in the source tree, the
# documents with their pictures, the licence, the desktop entry, the icon and the metainfo,
# which appstreamcli (when present) must accept. Run by ctest as InstallTest.TreeHoldsEveryFile
# with BUILD_DIR, SOURCE_DIR, PREFIX, BINDIR, DATADIR, DOCDIR, MANDIR, EXAMPLESDIR, DESKTOP
# and APPSTREAMCLI (empty when not found).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}): ${errors}")
endif()

set(problems "")
# `installed` must be a copy of `source`, byte for byte.
function(expect_copy source installed)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${source} ${PREFIX}/${installed}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    set(problems "${problems}\n  ${installed}: missing or not a copy of ${source}" PARENT_SCOPE)
  endif()
endfunction()
function(expect_program name)
  if(NOT EXISTS ${PREFIX}/${BINDIR}/${name} OR IS_DIRECTORY ${PREFIX}/${BINDIR}/${name})
    set(problems "${problems}\n  ${BINDIR}/${name}: missing" PARENT_SCOPE)
  endif()
endfunction()

expect_program(zozava-batch)
# Every example the source tree has, read here rather than listed, so that a new one that
# does not install fails.
file(GLOB examples RELATIVE ${SOURCE_DIR}/examples ${SOURCE_DIR}/examples/*)
list(REMOVE_ITEM examples CMakeLists.txt)
list(LENGTH examples exampleCount)
if(exampleCount LESS 5)
  set(problems "${problems}\n  examples/: only ${exampleCount} files found in the source tree")
endif()
foreach(example IN LISTS examples)
  expect_copy(${SOURCE_DIR}/examples/${example} ${EXAMPLESDIR}/${example})
endforeach()
file(GLOB documents RELATIVE ${SOURCE_DIR}/docs ${SOURCE_DIR}/docs/*.md ${SOURCE_DIR}/docs/*.png)
foreach(document IN LISTS documents)
  expect_copy(${SOURCE_DIR}/docs/${document} ${DOCDIR}/docs/${document})
endforeach()
expect_copy(${SOURCE_DIR}/README.md ${DOCDIR}/README.md)
expect_copy(${SOURCE_DIR}/LICENSE ${DOCDIR}/LICENSE)
# The batch runner's completion by its command's name, and its man page where help2man made it.
expect_copy(${SOURCE_DIR}/packaging/zozava-batch.bash-completion
  ${DATADIR}/bash-completion/completions/zozava-batch)
if(EXISTS ${BUILD_DIR}/zozava-batch.1)
  expect_copy(${BUILD_DIR}/zozava-batch.1 ${MANDIR}/man1/zozava-batch.1)
endif()

if(DESKTOP)
  expect_program(zozava)
  expect_copy(${SOURCE_DIR}/packaging/zozava.desktop ${DATADIR}/applications/zozava.desktop)
  expect_copy(${SOURCE_DIR}/packaging/zozava.svg
    ${DATADIR}/icons/hicolor/scalable/apps/zozava.svg)
  set(metainfo ${DATADIR}/metainfo/zozava.metainfo.xml)
  expect_copy(${SOURCE_DIR}/packaging/zozava.metainfo.xml ${metainfo})
  # The screenshot is named by its path in the documentation, as there is no web address to
  # give: the one issue appstreamcli may raise is that, with the id's short form (no domain
  # to reverse) lowered to a note.
  if(APPSTREAMCLI AND EXISTS ${PREFIX}/${metainfo})
    execute_process(COMMAND ${APPSTREAMCLI} validate --no-net
      --override=cid-desktopapp-is-not-rdns=info ${PREFIX}/${metainfo}
      OUTPUT_VARIABLE report ERROR_VARIABLE report)
    string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" issues "${report}")
    list(FILTER issues EXCLUDE REGEX "web-url-expected docs/zozava-window.png$")
    if(issues)
      set(problems "${problems}\n  ${metainfo}: appstreamcli reports ${issues}")
    endif()
  endif()
endif()

if(problems)
  message(FATAL_ERROR "cmake --install into ${PREFIX}:${problems}")
endif()
file(REMOVE_RECURSE ${PREFIX})
