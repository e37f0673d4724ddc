# The man page's sections beyond the top-level help: each command's own help and the fields
# that --set assigns, and the examples as written (help2man would fill them as a paragraph),
# as help2man's --include file. Run as
#   cmake -DBATCH=path/to/zozava-batch -DOUT=sections.h2m -P man_page_sections.cmake
# under COLUMNS=72: the same page on every terminal, fitting 80 columns under man's indent.

# The help's text as roff lines shown as they are: backslashes written as \e, every hyphen
# as \- (a plain one may come out as a typographic hyphen that a shell does not take), and a
# line starting with a dot or a quote kept from reading as a request.
function(roff_literal out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${BATCH} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
string(FIND "${text}" "\nExamples:\n" at)
if(NOT status EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "zozava-batch --help exited with ${status} or has no examples")
endif()
math(EXPR at "${at} + 11")
string(SUBSTRING "${text}" ${at} -1 examples)
string(STRIP "${examples}" examples)
roff_literal(body "  ${examples}")
set(sections "[=EXAMPLES]\n${body}\n")
foreach(args "sweep;--help" "validate;--help" "fields")
  execute_process(COMMAND ${BATCH} ${args} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zozava-batch ${args} exited with ${status}")
  endif()
  list(GET args 0 command)
  string(TOUPPER "${command}" title)
  if(command STREQUAL "fields")
    set(title "FIELDS OF --SET")
  else()
    set(title "COMMAND ${title}")
  endif()
  roff_literal(body "${text}")
  string(APPEND sections "[${title}]\n${body}\n")
endforeach()
file(WRITE ${OUT} "${sections}")
