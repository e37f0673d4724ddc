# The man page names every long option that `zozava-batch sweep --help` names: a page made
# from an older help, or one that lost a section, fails. Run as
#   cmake -DBATCH=path/to/zozava-batch -DMAN_PAGE=zozava-batch.1 -P man_page_test.cmake
execute_process(COMMAND ${BATCH} sweep --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zozava-batch sweep --help exited with ${status}")
endif()
string(REGEX MATCHALL "--[a-z0-9][a-z0-9-]*" options "${help}")
list(REMOVE_DUPLICATES options)
list(LENGTH options count)
if(count LESS 20)
  message(FATAL_ERROR "sweep --help names only ${count} long options: ${options}")
endif()

file(READ ${MAN_PAGE} page)
# roff writes a hyphen meant to be typed as \-.
string(REPLACE "\\-" "-" page "${page}")
set(missing "")
foreach(option IN LISTS options)
  # Whole: --far-field must not pass on --far-field-x, nor --to on --top.
  string(REGEX MATCH "${option}([^a-z0-9-]|$)" found "${page}")
  if(NOT found)
    list(APPEND missing ${option})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "the man page does not name ${missing}")
endif()
message(STATUS "the man page names all ${count} long options of sweep --help")
