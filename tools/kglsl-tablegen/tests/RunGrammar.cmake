# Runs kglsl-tablegen on one test grammar and checks the outcome the grammar
# file states. A line "# expect-error: <text>" means the run must fail, print
# <text> among its messages and write no header; without such a line the run
# must succeed and write both headers. EXPECT_ERROR, when given, takes the
# place of the file's line (for errors in the other arguments).
#
#   cmake -DTABLEGEN=<tool> -DGRAMMAR=<file> -DOUTPUT_DIR=<dir> [-DNAMESPACE=<ns>] [-DEXPECT_ERROR=<text>]
#         -P RunGrammar.cmake
if(NOT NAMESPACE)
  set(NAMESPACE "test::grammar")
endif()
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
get_filename_component(_name "${GRAMMAR}" NAME_WE)
set(_symbols "${OUTPUT_DIR}/${_name}-symbols.h")
set(_tables "${OUTPUT_DIR}/${_name}-tables.h")
file(REMOVE "${_symbols}" "${_tables}")

if(EXPECT_ERROR)
  set(_expected "# expect-error: ${EXPECT_ERROR}")
else()
  file(STRINGS "${GRAMMAR}" _expected REGEX "^# expect-error: ")
endif()
list(LENGTH _expected _count)
if(_count GREATER 1)
  message(FATAL_ERROR "${GRAMMAR}: more than one expect-error line")
endif()

execute_process(COMMAND "${TABLEGEN}" "${GRAMMAR}" "${NAMESPACE}" "${_symbols}" "${_tables}"
                RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)

if(_count EQUAL 0)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "kglsl-tablegen refused ${GRAMMAR} (exit ${_result}):\n${_err}")
  endif()
  if(NOT EXISTS "${_symbols}" OR NOT EXISTS "${_tables}")
    message(FATAL_ERROR "kglsl-tablegen accepted ${GRAMMAR} but wrote no headers")
  endif()
  return()
endif()

string(REPLACE "# expect-error: " "" _text "${_expected}")
if(_result EQUAL 0)
  message(FATAL_ERROR "kglsl-tablegen accepted ${GRAMMAR}, expected the error: ${_text}")
endif()
string(FIND "${_err}" "${_text}" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "kglsl-tablegen refused ${GRAMMAR} with other messages.\nExpected: ${_text}\nGot:\n${_err}")
endif()
if(EXISTS "${_symbols}" OR EXISTS "${_tables}")
  message(FATAL_ERROR "kglsl-tablegen refused ${GRAMMAR} but wrote a header")
endif()
