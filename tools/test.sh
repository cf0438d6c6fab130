#!/usr/bin/env bash
# Sets the machine up, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite under a virtual X
# display; then builds everything again with ThreadSanitizer, its units
# batched in reverse order, and runs the test programs of the modules with
# threaded code once more.
#
#   tools/test.sh                      every phase, in order
#   tools/test.sh --phase NAME ...     only the phases named (setup, checks,
#                                      asan-build, asan-tests, tsan-build, tsan-tests)
#   KAVEL_BUILD_ROOT=DIR               build folders under DIR (default: build)
#
# tools/measure-ci.sh runs the phases one by one and times them.
set -euo pipefail
cd "$(dirname "$0")/.."

phases=()
while [ $# -gt 0 ]; do
  case "$1" in
    --phase)
      phases+=("$2")
      shift 2
      ;;
    *)
      echo "usage: tools/test.sh [--phase setup|checks|asan-build|asan-tests|tsan-build|tsan-tests]..." >&2
      exit 2
      ;;
  esac
done
[ ${#phases[@]} -gt 0 ] || phases=(setup checks asan-build asan-tests tsan-build tsan-tests)

root="${KAVEL_BUILD_ROOT:-build}"
jobs=$(nproc)
# intercept_tls_get_addr=0: GCC 12's runtime takes a dynamic TLS block that
# happens to start 16 bytes into a page for an old glibc's block header and
# reads its bounds from the two words before it; the leak check's tracer then
# scans wherever those point and dies at exit ("Tracer caught signal 11"),
# after the test passed. Mesa's driver threads allocate such blocks. Static
# TLS, where our own thread_local variables live, is scanned all the same.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The OpenGL driver's own allocations outlive every context; our code's never do.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0}"
# One false report of ThreadSanitizer's own (its file says which).
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan-suppressions.txt}"
# No sound card here: ALSA's default PCM is a null device (the system's
# configuration first, then ours), so that JUCE's ALSA type opens and runs.
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$PWD/tools/alsa-null.conf"
xvfb=(xvfb-run -a -s "-screen 0 1920x1080x24 -noreset")
# A CI machine starts with an empty compiler cache and builds each unit once
# per build: the cache would only take disk space there.
if [ "${CI:-}" = true ]; then
  export CCACHE_DISABLE=1
fi

# The test programs of the modules with threaded code, and whether each talks
# to the X server.
tsan_programs=(qix KavelSDKProgram KavelSDKEngine:X KavelSDKFile:X KavelSDKElement:X KavelSDKNode:X KavelSDKType:X KavelSDKDevice:X KavelSDKGraphics:X KavelSDKLayer:X KavelSDKRenderable:X KavelSDKVideoProcessor:X graphics:X kedid:X platform:X PluginsAudio:X PluginsControlVideoOutput:X DemoPlayer:X)
# Tests that read the process's own State pool from a fresh start, or that
# lean on where its free blocks lie (other tests leave some behind): ctest runs
# every test in a process of its own, and so does the ThreadSanitizer run for
# these (each program's other tests run together, and leave the pool as they
# leave it).
tsan_own_process_tests=(qix:CrossThread.ReleasingALargeTreeHandsWholeChunksBack qix:CrossThread.StatesGivenBackInAnyOrderComeBackInAddressOrder
  qix:CrossThread.AThreadThatEndsLeavesNoBlockBehind)

# Sanitizer builds keep line tables only (-g1): reports still name function,
# file and line, and the compilers and the linker write a fraction of the
# debug information. The programs' debug sections are compressed. The second
# build batches each target's units in reverse order: a unit sees other
# neighbours' includes there than in the first, and the units that come last
# in a batch in one build come first in the other.
#
# Every test program links the libraries whole, and UndefinedBehaviorSanitizer
# gives each check a record that points at its source location: as
# position-independent executables, the AddressSanitizer build's programs
# would carry about a hundred megabytes of load-time relocations each for
# those records. They are linked at a fixed address instead (ThreadSanitizer
# needs position-independent programs; its build has no such records).
configure() { # build folder, sanitizers, reversed batches, program link flags
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_EXE_LINKER_FLAGS="$4 -Wl,--compress-debug-sections=zlib" \
    -DKAVEL_SANITIZE="$2" -DKAVEL_UNITY_REVERSED="$3" > /dev/null
}

# The output of each failed test once more, after ctest's summary: in a long
# log the failures' own lines are far above the end.
show_failures() { # build folder
  local log="$1/Testing/Temporary/LastTest.log" failed="$1/Testing/Temporary/LastTestsFailed.log"
  [ -f "$log" ] && [ -f "$failed" ] || return 0
  while IFS=: read -r number name; do
    echo "=== output of failed test $number: $name"
    awk -v name=": $name" '/ Testing: / && substr($0, length($0) - length(name) + 1) == name { on = 1 } on { print } on && /^Test time/ { exit }' "$log" |
      tail -n 60
  done < "$failed"
}

run_phase() {
  case "$1" in
    setup) bash tools/setup.sh ;;
    checks)
      bash tools/check-format.sh
      bash tools/check-includes.sh
      ;;
    asan-build)
      configure "$root/asan" address,undefined OFF -no-pie
      cmake --build "$root/asan" -j "$jobs"
      ;;
    asan-tests)
      if ! "${xvfb[@]}" ctest --test-dir "$root/asan" --output-on-failure -j "$jobs" --timeout 600; then
        show_failures "$root/asan"
        return 1
      fi
      ;;
    tsan-build)
      # Everything is compiled, though only the programs with threaded code
      # run: this build's reversed batches are what finds a unit that leans
      # on a neighbour's includes, in every target.
      # On CI the first build has done its work by now: its disk space goes
      # back before the second build takes as much again.
      if [ "${CI:-}" = true ]; then
        rm -rf "$root/asan"
      fi
      configure "$root/tsan" thread ON ""
      cmake --build "$root/tsan" -j "$jobs"
      ;;
    tsan-tests)
      for p in "${tsan_programs[@]}"; do
        local name="${p%%:*}" runner=()
        [ "$p" = "${p%:X}" ] || runner=("${xvfb[@]}")
        local program="$root/tsan/tests/${name}_tests" alone=()
        for t in "${tsan_own_process_tests[@]}"; do
          [ "${t%%:*}" != "$name" ] || alone+=("${t#*:}")
        done
        if [ ${#alone[@]} -eq 0 ]; then
          "${runner[@]}" "$program" --gtest_brief=1
        else
          "${runner[@]}" "$program" --gtest_brief=1 --gtest_filter="-$(IFS=:; echo "${alone[*]}")"
          for t in "${alone[@]}"; do
            "${runner[@]}" "$program" --gtest_brief=1 --gtest_filter="$t"
          done
        fi
      done
      ;;
    *)
      echo "tools/test.sh: no phase '$1'" >&2
      exit 2
      ;;
  esac
}

for phase in "${phases[@]}"; do
  run_phase "$phase"
done
