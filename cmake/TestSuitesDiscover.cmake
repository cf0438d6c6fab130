cmake_minimum_required(VERSION 3.25)

# Run after a test program is built (see TestSuites.cmake): lists its tests and
# writes one ctest entry per suite, and one per test named in OWN_PROCESS or
# of a suite named in SPLIT. The suites named in OWN_DISPLAY run through
# DISPLAY_RUNNER, on an X server of their own.
#
# A suite counts as skipped only when none of its tests passed, every one was
# skipped and nothing follows the list of skipped tests: a suite with a failed
# or crashed test always fails.

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 120
  RESULT_VARIABLE _result
  OUTPUT_VARIABLE _output
  ERROR_VARIABLE _errors)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} could not list its tests (${_result}):\n${_output}\n${_errors}")
endif()

string(REPLACE ":" ";" _own "${OWN_PROCESS}")
string(REPLACE ":" ";" _own_display "${OWN_DISPLAY}")
string(REPLACE ":" ";" _split "${SPLIT}")
set(_skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [^\n]*\n(\\[  SKIPPED \\] [^\n]*\n)*$")
string(REPLACE "\\" "\\\\" _skipped_quoted "${_skipped}")
string(REPLACE "\n" "\\n" _skipped_quoted "${_skipped_quoted}")

set(_entries "")
set(_known "")
set(_known_suites "")
macro(_kavel_add_entry name filter)
  set(_runner "")
  if("${_suite}" IN_LIST _own_display)
    set(_runner "[==[${DISPLAY_RUNNER}]==] ")
  endif()
  string(APPEND _entries
         "add_test([==[${PREFIX}:${name}]==] ${_runner}[==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${PREFIX}:${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
         " TIMEOUT ${TIMEOUT} SKIP_REGULAR_EXPRESSION \"${_skipped_quoted}\""
         " ENVIRONMENT [==[KAVEL_TEST_ENTRY=${PREFIX}:${name}]==])\n")
endmacro()

# Only comments could hold list separators or brackets; names never do.
string(REGEX REPLACE "[][;]" "_" _output "${_output}")
string(REPLACE "\n" ";" _lines "${_output}")
set(_suite "")
set(_suite_tests "")
macro(_kavel_end_suite)
  if(_suite)
    list(APPEND _known_suites "${_suite}")
    set(_excluded "")
    foreach(_test IN LISTS _suite_tests)
      if("${_suite}.${_test}" IN_LIST _own OR "${_suite}" IN_LIST _split)
        list(APPEND _excluded "${_suite}.${_test}")
        list(APPEND _known "${_suite}.${_test}")
      endif()
    endforeach()
    list(LENGTH _suite_tests _count)
    list(LENGTH _excluded _alone)
    if(_alone EQUAL 0)
      _kavel_add_entry("${_suite}" "${_suite}.*")
    else()
      if(_alone LESS _count)
        string(REPLACE ";" ":" _minus "${_excluded}")
        _kavel_add_entry("${_suite}" "${_suite}.*-${_minus}")
      endif()
      foreach(_test IN LISTS _excluded)
        _kavel_add_entry("${_test}" "${_test}")
      endforeach()
    endif()
  endif()
endmacro()

foreach(_line IN LISTS _lines)
  # Value-parameterised and typed tests end their lines with a comment.
  string(REGEX REPLACE "[ ]*#.*$" "" _line "${_line}")
  if(_line STREQUAL "")
    continue()
  endif()
  if(_line MATCHES "^  +(.+)$")
    list(APPEND _suite_tests "${CMAKE_MATCH_1}")
  elseif(_line MATCHES "^([^ ].*)\\.$")
    _kavel_end_suite()
    set(_suite "${CMAKE_MATCH_1}")
    set(_suite_tests "")
  endif()
endforeach()
_kavel_end_suite()

# A program compiled of some of its files (KAVEL_TEST_SOURCES) lacks the
# suites of the others: only a whole program must have every suite named.
if(PARTIAL)
  file(WRITE "${OUTPUT}" "${_entries}")
  return()
endif()

foreach(_test IN LISTS _own)
  if(NOT _test IN_LIST _known)
    message(FATAL_ERROR "${TEST_EXECUTABLE} has no test ${_test} to run in a process of its own")
  endif()
endforeach()

foreach(_name IN LISTS _own_display)
  if(NOT _name IN_LIST _known_suites)
    message(FATAL_ERROR "${TEST_EXECUTABLE} has no test suite ${_name} to run on an X server of its own")
  endif()
endforeach()

foreach(_name IN LISTS _split)
  if(NOT _name IN_LIST _known_suites)
    message(FATAL_ERROR "${TEST_EXECUTABLE} has no test suite ${_name} to split into its tests")
  endif()
endforeach()

file(WRITE "${OUTPUT}" "${_entries}")
