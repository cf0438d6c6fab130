#!/usr/bin/env bash
# Sets the machine up, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole test suite under a virtual X
# display; then builds again, with ThreadSanitizer and every target's units
# batched in reverse order, the test files of the suites that started threads
# of their own (checking the other test files without compiling them), and
# runs those suites once more. Each run ends with the wall and CPU time of its
# phases and the slowest ctest entries of its test phases.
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

root=$(realpath -m "${KAVEL_BUILD_ROOT:-build}")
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

# The test programs of the modules with threaded code. ":X" marks those that
# talk to the X server (every program runs under the run's virtual server).
tsan_programs=(qix KavelSDKProgram KavelSDKEngine:X KavelSDKFile:X KavelSDKElement:X KavelSDKTool:X KavelSDKAnimation KavelSDKNode:X KavelSDKStage:X KavelSDKProject:X KavelSDKCalibration:X KavelSDKType:X KavelSDKDevice:X KavelSDKGraphics:X KavelSDKLayer:X KavelSDKRenderable:X KavelSDKVideoProcessor:X graphics:X kedid:X platform:X PluginsAudio:X PluginsControlVideoOutput:X PluginsLayerGenerator:X PluginsLayerModifier:X PluginsLayerPlacement:X PluginsNode:X PluginsNodeGenerator:X PluginsNodeMask:X PluginsNodeModifier:X PluginsControlKeyboard:X PluginsControlMidi PluginsControlOsc PluginsControlPJLink PluginsAVStreaming:X PluginsAVStreamingStreamer PluginsTool PluginsToolParameter:X PluginsToolAnimation:X PluginsToolLink:X PluginsAssimp PluginsLayerRenderToFilesEncoder:X DemoPlayer:X)

# Sanitizer builds keep line tables only (-g1): reports still name function,
# file and line, and the compilers and the linker write a fraction of the
# debug information. The programs' debug sections are compressed. Our code
# is not optimised (-O0): the sanitizers check the same and the compiler's
# back end takes about half as long. The object library, the shader dialect
# and JUCE are the exception (-O1): the tests spend much of their time in
# their strings, trees and state texts, and in compiling the programs they
# draw with; unoptimised, the object library took the tests about 40 % more
# CPU time, and optimising it costs the two builds about half of what it
# saves there. A suite that compiles many programs takes less than half its
# time with the dialect's compiler optimised, which costs each build about a
# minute.
#
# The units are batched 32 at a time: every batch instantiates and compiles
# the templates it uses once, so four batches of eight compile the same
# templates four times where one batch of 32 compiles them once, in about
# 60 % of the time; a batch then takes 3 to 4 GiB to compile, and the build
# runs no more of them at once than the machine's memory holds. The second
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
#
# In the first build the test programs of the SDK, the plug-ins and the
# player share one precompiled header of what nearly all their units include,
# with its inline functions and templates compiled once into an object they
# link (tests/CMakeLists.txt): the file tests' batch, compiled side by side
# with and without it, took 55 % of the time with it. The second build does
# without it.
#
# The second build compiles only what the ThreadSanitizer run runs: of the
# programs of tsan_programs, the files of the suites that started threads of
# their own in the first run (tsan_sources). It checks the other test files
# of every program, in reversed batches, without compiling them
# (tests/CMakeLists.txt): every test unit too is checked in both orders, and
# once without the first build's precompiled header.
configure() { # build folder, sanitizers, reversed batches, program link flags, more cmake options...
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" \
    -DKAVEL_UNITY_BATCH_SIZE=32 -DKAVEL_SDK_UNITY_BATCH_SIZE=64 -DKAVEL_UNITY_BATCH_MEMORY_MIB=4096 \
    -DCMAKE_EXE_LINKER_FLAGS="$4 -Wl,--compress-debug-sections=zlib" \
    -DKAVEL_OPTIMISED_TARGETS="qix;kglsl;juce" -DKAVEL_SANITIZE="$2" -DKAVEL_UNITY_REVERSED="$3" "${@:5}" > /dev/null
}
tsan_names() {
  local p
  for p in "${tsan_programs[@]}"; do
    echo "${p%%:*}"
  done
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

# Runs a build's ctest entries side by side under the run's virtual X server
# (all of them, or those whose names match the expression), keeping ctest's
# output for the phase table's slowest entries.
run_tests() { # build folder, phase, name expression or "-I" and a file of entry numbers
  local select=()
  [ -z "$3" ] || select=(-R "$3")
  [ "$3" != -I ] || select=(-I "$4")
  local status=0
  "${xvfb[@]}" ctest --test-dir "$1" "${select[@]}" --output-on-failure -j "$jobs" --timeout 600 |
    tee "$root/$2.log" || status=$?
  if [ "$status" -ne 0 ]; then
    show_failures "$1"
    return "$status"
  fi
}

# The ThreadSanitizer run takes the entries of the programs of tsan_programs
# that started threads of their own in the AddressSanitizer run (the OpenGL
# driver's workers aside: tests/support/ThreadStartRecord.cpp); the others ran
# their code on one thread, where there is no race to find. Without a list
# from that run, it takes every entry of those programs.
tsan_tests() {
  local programs="($(tsan_names | paste -sd '|')):"
  local threaded="$root/threaded-entries.txt"
  if [ ! -f "$threaded" ]; then
    echo "No list of threaded entries from an AddressSanitizer run: every entry of the ThreadSanitizer programs runs."
    run_tests "$root/tsan" tsan-tests "^$programs"
    return
  fi
  local all selected
  all=$(ctest --test-dir "$root/tsan" -N | sed -nE 's/^ *Test +#([0-9]+): (.*)$/\1 \2/p' | grep -E "^[0-9]+ $programs" || true)
  # The build took only the files of those entries' suites: an entry it lacks
  # would go untested without a word.
  local missing
  missing=$(grep -E "^$programs" "$threaded" | sort -u | awk 'NR == FNR { built[$2] = 1; next } !($0 in built)' <(echo "$all") - || true)
  if [ -n "$missing" ]; then
    echo "The ThreadSanitizer build has no entry for these, which started threads of their own:" >&2
    echo "$missing" >&2
    return 1
  fi
  selected=$(awk 'NR == FNR { threaded[$0] = 1; next } $2 in threaded { print $1 }' "$threaded" - <<< "$all")
  echo "ThreadSanitizer entries: $(grep -c . <<< "$selected") of $(grep -c . <<< "$all") (the others start no thread of their own)"
  [ -n "$selected" ] || return 0
  # ctest's entry numbers: start, end and stride empty but for the end (so no
  # range), then the entries one by one.
  local numbers="$root/tsan-entries.txt"
  printf ',0,,%s\n' "$(paste -sd , <<< "$selected")" > "$numbers"
  run_tests "$root/tsan" tsan-tests -I "$numbers"
}

# The test files the ThreadSanitizer build compiles, one "<module><tab><file>"
# a line: those of the suites of the ThreadSanitizer programs that started
# threads of their own in the AddressSanitizer run, as its test programs noted
# them ("?" where a program could not tell: all of that program's files).
# Without a list from that run, every file of those programs.
tsan_sources() {
  local files="$root/threaded-files.txt"
  if [ ! -f "$files" ]; then
    tsan_names | sed 's/$/\t*/'
    return
  fi
  local programs
  programs=$(tsan_names | paste -sd '|')
  sed -nE "s/^($programs):[^\t]*\t(.*)$/\1\t\2/p" "$files" | sort -u
}

source tools/phase-times.sh

# Phase times: wall from the clock, CPU from what the phase's processes used
# (user and system time of this shell's finished children, from the kernel).
declare -A phase_wall phase_cpu
timed_phases=()
current_phase=""
children_cpu() {
  awk -v tick="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.1f", ($14 + $15) / tick }' "/proc/$$/stat"
}
end_phase() {
  [ -n "$current_phase" ] || return 0
  phase_wall[$current_phase]=$(awk -v a="$phase_started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  phase_cpu[$current_phase]=$(awk -v a="$phase_cpu_before" -v b="$(children_cpu)" 'BEGIN { printf "%.1f", b - a }')
  current_phase=""
}

print_phase_table() {
  # A phase that failed gets its line too.
  end_phase
  [ ${#timed_phases[@]} -gt 0 ] || return 0
  echo
  echo "Phase times ($jobs cores):"
  print_phase_rows timed_phases phase_wall phase_cpu
  for phase in asan-tests tsan-tests; do
    # Beside the build folders: CI removes the first build before the second.
    local log="$root/$phase.log"
    if [[ " ${timed_phases[*]} " == *" $phase "* ]] && [ -f "$log" ]; then
      echo
      echo "Slowest ctest entries of $phase:"
      slowest_entries "$log"
    fi
  done
}
trap print_phase_table EXIT

run_phase() {
  case "$1" in
    setup) bash tools/setup.sh ;;
    checks)
      bash tools/check-format.sh
      bash tools/check-includes.sh
      bash tools/check-readmes.sh
      python3 tools/check-test-class-names.py
      ;;
    asan-build)
      configure "$root/asan" address,undefined OFF -no-pie -DKAVEL_TEST_SOURCES= -DKAVEL_TEST_PRECOMPILED=ON
      cmake --build "$root/asan" -j "$jobs"
      ;;
    asan-tests)
      # The test programs note which entries start threads of their own.
      rm -f "$root/threaded-entries.txt" "$root/threaded-files.txt"
      KAVEL_THREAD_LOG="$root/threaded-entries.txt" KAVEL_THREAD_FILE_LOG="$root/threaded-files.txt" \
        run_tests "$root/asan" asan-tests ""
      ;;
    tsan-build)
      # Only the programs that run under ThreadSanitizer, and what they need.
      # Their units are batched in reverse order: a unit sees other
      # neighbours' includes there than in the first build, so a unit of
      # those libraries and programs that leans on a neighbour's includes
      # fails one of the two builds.
      # On CI the first build has done its work by now: its disk space goes
      # back before the second build takes as much again.
      if [ "${CI:-}" = true ]; then
        rm -rf "$root/asan"
      fi
      tsan_sources > "$root/tsan-sources.txt"
      configure "$root/tsan" thread ON "" -DKAVEL_TEST_SOURCES="$root/tsan-sources.txt"
      local targets
      mapfile -t targets < <(cut -f1 "$root/tsan-sources.txt" | sort -u | sed 's/$/_tests/')
      cmake --build "$root/tsan" -j "$jobs" --target "${targets[@]}" kavel_unit_checks
      ;;
    tsan-tests)
      # The software OpenGL driver rasterises on the thread that calls it,
      # not on worker threads of its own: the workers hand their fences and
      # tiles over through code that is not instrumented, so that Clang's
      # runtime reports the driver racing with itself (a fence's mutex
      # destroyed after a worker signalled it, a tile read back after a worker
      # drew it). Our own threads, which are what this run checks, run as
      # they do everywhere else; the AddressSanitizer run keeps the workers.
      LP_NUM_THREADS=0 tsan_tests
      ;;
    *)
      echo "tools/test.sh: no phase '$1'" >&2
      exit 2
      ;;
  esac
}

# What the run ran on: the packages that decide how the programs are built
# and what the OpenGL driver and the leak check do, and the processor, whose
# features the driver's code generator picks from.
print_versions() {
  echo "Packages:"
  dpkg-query -W -f='  ${Package} ${Version}\n' clang-14 libclang-rt-14-dev gcc-12 g++-12 libc6 libgl1-mesa-dri libglx-mesa0 libllvm15 libglvnd0 \
    xvfb juce-modules-source libavcodec-dev libavformat-dev 2> /dev/null || true
  echo "Processor: $(grep -m1 '^model name' /proc/cpuinfo | sed 's/^[^:]*: //'), $jobs cores"
}
versions_printed=0

for phase in "${phases[@]}"; do
  if [ "$phase" != setup ] && [ "$versions_printed" = 0 ]; then
    print_versions
    versions_printed=1
  fi
  timed_phases+=("$phase")
  current_phase=$phase
  phase_started=$(date +%s.%N)
  phase_cpu_before=$(children_cpu)
  # A test phase's slowest entries come from its own run, never an earlier one.
  rm -f "$root/$phase.log"
  run_phase "$phase"
  end_phase
done
