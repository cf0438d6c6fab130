#!/usr/bin/env bash
# Times what CI does: runs the phases of tools/test.sh one by one from a fresh
# build folder, with ccache off, pinned to the cores given, and prints the wall
# and CPU time (user + system) of each phase, then the slowest tests of each
# test run. It reports; it asserts nothing.
#
#   tools/measure-ci.sh [--cores 0,1] [--build-root build/measure] [--keep]
#                       [--reuse] [--phase NAME]...
#
# --keep leaves the build folders in place afterwards (by default only the
# logs stay: the two sanitizer builds take several gigabytes).
# --reuse times the phases in the build folders already under the build root
# (its "asan" and "tsan", which may be links to other folders) and removes
# nothing; with --phase asan-tests --phase tsan-tests it times the test runs
# of two trees side by side without building either again.
# --phase NAME times only the phases named, in CI's order.
set -euo pipefail
cd "$(dirname "$0")/.."

cores=0,1
root=build/measure
keep=0
reuse=0
only=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cores)
      cores="$2"
      shift 2
      ;;
    --build-root)
      root="$2"
      shift 2
      ;;
    --keep)
      keep=1
      shift
      ;;
    --reuse)
      reuse=1
      keep=1
      shift
      ;;
    --phase)
      only+=("$2")
      shift 2
      ;;
    *)
      echo "usage: tools/measure-ci.sh [--cores LIST] [--build-root DIR] [--keep] [--reuse] [--phase NAME]..." >&2
      exit 2
      ;;
  esac
done

[ "$reuse" = 1 ] || rm -rf "$root"
rm -rf "$root/logs" "$root/asan-reports" "$root/tsan-reports"
mkdir -p "$root/logs" "$root/asan-reports" "$root/tsan-reports"
root=$(cd "$root" && pwd)
export KAVEL_BUILD_ROOT="$root"
export CCACHE_DISABLE=1
source tools/phase-times.sh

phases=()
for phase in setup checks asan-build asan-tests tsan-build tsan-tests; do
  if [ ${#only[@]} -eq 0 ] || [[ " ${only[*]} " == *" $phase "* ]]; then
    phases+=("$phase")
  fi
done
[ ${#phases[@]} -gt 0 ] || { echo "tools/measure-ci.sh: no such phase: ${only[*]}" >&2; exit 2; }
declare -A wall cpu
TIMEFORMAT='%R %U %S'
for phase in "${phases[@]}"; do
  echo "== $phase (cores $cores)" >&2
  log="$root/logs/$phase.log"
  # Every test program writes its own timings (one report per process: the
  # ctest run starts a program once per test suite).
  report=()
  [ "$phase" != asan-tests ] || report=(GTEST_OUTPUT="json:$root/asan-reports/")
  [ "$phase" != tsan-tests ] || report=(GTEST_OUTPUT="json:$root/tsan-reports/")
  times=$( { time env "${report[@]}" taskset -c "$cores" bash tools/test.sh --phase "$phase" > "$log" 2>&1; } 2>&1) ||
    { tail -n 40 "$log" >&2; echo "phase $phase failed; its log: $log" >&2; exit 1; }
  read -r w u s <<< "$times"
  wall[$phase]=$w
  cpu[$phase]=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.1f", u + s }')
done

echo
fresh="fresh build folder"
[ "$reuse" = 0 ] || fresh="build folders reused"
echo "CI phases on cores $cores, ccache off, $fresh ($(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD))"
print_phase_rows phases wall cpu

for phase in asan-tests tsan-tests; do
  if [ -f "$root/logs/$phase.log" ]; then
    echo
    echo "Slowest ctest entries of $phase (a test suite each, or a test run alone):"
    slowest_entries "$root/logs/$phase.log" 20
  fi
done

# The slowest tests of a run, from GoogleTest's own timing.
slowest() { # report folder
  python3 - "$1" << 'EOF'
import json, pathlib, re, sys
rows = []
# GoogleTest names a process's report after its program and picks a free
# name by looking first: two processes of one program that end together may
# write one file, one report after the other or one inside the other. The
# reports that read whole count; the rest are named, not fatal.
unreadable = 0
decoder = json.JSONDecoder()
for report in sorted(pathlib.Path(sys.argv[1]).glob("*.json")):
    program = re.sub(r"_[0-9]+$", "", report.stem)
    text = report.read_text(errors="replace")
    position = 0
    while True:
        while position < len(text) and text[position].isspace():
            position += 1
        if position == len(text):
            break
        try:
            data, position = decoder.raw_decode(text, position)
        except ValueError:
            unreadable += 1
            break
        for suite in data.get("testsuites", []):
            for test in suite.get("testsuite", []):
                seconds = float(test.get("time", "0s").rstrip("s"))
                rows.append((seconds, f"{program}: {suite['name']}.{test['name']}"))
for seconds, name in sorted(rows, reverse=True)[:20]:
    print(f"  {seconds:8.2f} s  {name}")
if unreadable:
    print(f"  ({unreadable} report files written over by two processes at once: their tests are left out)")
EOF
}

echo
echo "Slowest AddressSanitizer tests (GoogleTest's own timing):"
slowest "$root/asan-reports"

echo
echo "Slowest ThreadSanitizer tests (GoogleTest's own timing):"
slowest "$root/tsan-reports"

if [ "$keep" = 0 ]; then
  rm -rf "$root/asan" "$root/tsan"
fi
