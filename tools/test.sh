#!/usr/bin/env bash
# Sets the machine up, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite under a virtual X
# display; then builds the test programs of the modules with threaded code
# with ThreadSanitizer and runs them once more.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/check-format.sh
bash tools/check-includes.sh

jobs=$(nproc)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The OpenGL driver's own allocations outlive every context; our code's never do.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24 -noreset")

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DKAVEL_SANITIZE=address,undefined > /dev/null
cmake --build build/asan -j "$jobs"
"${xvfb[@]}" ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DKAVEL_SANITIZE=thread > /dev/null
cmake --build build/tsan -j "$jobs" --target qix_tests KavelSDKProgram_tests KavelSDKEngine_tests KavelSDKFile_tests KavelSDKElement_tests KavelSDKType_tests graphics_tests kedid_tests platform_tests
build/tsan/tests/qix_tests --gtest_brief=1
build/tsan/tests/KavelSDKProgram_tests --gtest_brief=1
build/tsan/tests/KavelSDKEngine_tests --gtest_brief=1
build/tsan/tests/KavelSDKFile_tests --gtest_brief=1
build/tsan/tests/KavelSDKElement_tests --gtest_brief=1
build/tsan/tests/KavelSDKType_tests --gtest_brief=1
"${xvfb[@]}" build/tsan/tests/graphics_tests --gtest_brief=1
"${xvfb[@]}" build/tsan/tests/kedid_tests --gtest_brief=1
"${xvfb[@]}" build/tsan/tests/platform_tests --gtest_brief=1
