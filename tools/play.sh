#!/usr/bin/env bash
# Sets the machine up, builds the player (optimised) and starts it: on the
# display when there is one, else under a virtual X display. Says what it
# started, how the player ended and where its log is; the build stays quiet
# unless it fails. Ends with the player's exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

mkdir -p build/release
build_log=build/release/play-build.log
echo "Building the player (optimised) in build/release; this takes a while the first time..."
if ! { cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVEL_BUILD_TESTS=OFF &&
  cmake --build build/release --target DemoPlayer; } > "$build_log" 2>&1; then
  cat "$build_log"
  echo "The build failed; its output is above and in $build_log." >&2
  exit 1
fi

player=build/release/DemoPlayer/DemoPlayer
# Where the player keeps its files: the per-user data directory named after it.
data_home="${XDG_DATA_HOME:-}"
case "$data_home" in
  /*) ;;
  *) data_home="$HOME/.local/share" ;;
esac
data="$data_home/Kavel Demo Player"

started=$(mktemp)
trap 'rm -f "$started"' EXIT
status=0
if [ -z "${DISPLAY:-}" ]; then
  echo "Starting $player under Xvfb (a virtual X display: DISPLAY is not set)."
  xvfb-run -a -s "-screen 0 1920x1080x24" "$player" "$@" || status=$?
else
  echo "Starting $player on the display $DISPLAY."
  "$player" "$@" || status=$?
fi

log=$(find "$data/logs" -maxdepth 1 -type f -name '*.txt' -newer "$started" -printf '%T@ %p\n' 2>/dev/null |
  sort -n | tail -n 1 | cut -d' ' -f2-)
case "$status" in
  0) ended="ended normally (exit code 0)" ;;
  45) ended="crashed (exit code 45); the crash report is in $data/dumps" ;;
  *)
    ended="ended with exit code $status"
    if [ "$status" -gt 128 ]; then ended="was stopped by signal $((status - 128)) (exit code $status)"; fi
    ;;
esac
echo "The player $ended."
if [ -n "$log" ]; then
  echo "Its log: $log"
else
  echo "It wrote no log (looked in $data/logs)."
fi
exit "$status"
