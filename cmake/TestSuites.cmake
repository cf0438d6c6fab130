# Registers a GoogleTest program with ctest as one test per test suite, not one
# per test: a suite's tests run in one process, which pays the program's start
# and the sanitizers' leak check at exit once instead of once per test.
#
#   kavel_add_test_suites(<target> [OWN_PROCESS <Suite.Test>...] [OWN_DISPLAY <Suite>...]
#                         [SPLIT <Suite>...] [TIMEOUT <seconds>])
#
# OWN_PROCESS names tests that need a process of their own (they read state a
# process starts with); their suite runs without them. OWN_DISPLAY names
# suites that run on an X server of their own (tools/own-display.sh). SPLIT
# names long suites whose tests each get an entry of their own, so that
# ctest can spread them over the cores instead of waiting for one process.
#
# The program is asked for its tests right after each build, as
# gtest_discover_tests does; the list goes to a file that ctest reads.
set(_kavel_test_suites_script "${CMAKE_CURRENT_LIST_DIR}/TestSuitesDiscover.cmake")

function(kavel_add_test_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "OWN_PROCESS;OWN_DISPLAY;SPLIT" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  string(REGEX REPLACE "_tests$" "" _prefix "${target}")
  set(_list "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(_include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  string(REPLACE ";" ":" _own "${ARG_OWN_PROCESS}")
  string(REPLACE ";" ":" _own_display "${ARG_OWN_DISPLAY}")
  string(REPLACE ";" ":" _split "${ARG_SPLIT}")
  set(_partial OFF)
  if(KAVEL_TEST_SOURCES)
    set(_partial ON)
  endif()
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS "${_list}"
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>" -D "PREFIX=${_prefix}"
            -D "OWN_PROCESS=${_own}" -D "OWN_DISPLAY=${_own_display}" -D "SPLIT=${_split}"
            -D "DISPLAY_RUNNER=${PROJECT_SOURCE_DIR}/tools/own-display.sh" -D "TIMEOUT=${ARG_TIMEOUT}"
            -D "WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}"
            -D "OUTPUT=${_list}" -D "PARTIAL=${_partial}" -P "${_kavel_test_suites_script}"
    VERBATIM)
  file(WRITE "${_include}"
       "if(EXISTS \"${_list}\")\n"
       "  include(\"${_list}\")\n"
       "else()\n"
       "  add_test(${_prefix}_NOT_BUILT ${_prefix}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include}")
endfunction()
