#!/usr/bin/env bash
# Sets the machine up, builds the player (optimised) and starts it: on the
# display when there is one, until the user ends it (Escape or Alt+F4), else
# under a virtual X display, where nobody can: there it runs for a bounded
# time, the virtual screen is saved as build/release/play-screenshot.png and
# Escape is pressed for it. Says what it started, how the player ended and
# where its log is; the build stays quiet unless it fails. Ends with the
# player's exit code.
#
#   bash tools/play.sh [--seconds N] [player arguments...]
#     --seconds N   without a display, how long the player runs (default 20)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
if [ "${1:-}" = "--seconds" ]; then
  if ! [[ "${2:-}" =~ ^[0-9]+$ ]] || [ "$2" -lt 1 ]; then
    echo "usage: bash tools/play.sh [--seconds N] [player arguments...] (N: whole seconds, at least 1)" >&2
    exit 2
  fi
  seconds=$2
  shift 2
fi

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
screenshot=build/release/play-screenshot.png
if [ -z "${DISPLAY:-}" ]; then
  echo "Starting $player under Xvfb (a virtual X display: DISPLAY is not set) for $seconds seconds."
  rm -f "$screenshot"
  # On the virtual display: the player runs its time (or less, if it ends
  # first), the screen is saved, then Escape, held for a second, ends it;
  # still running 30 s later, it is killed.
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    seconds=$1 screenshot=$2
    shift 2
    "$@" &
    player=$!
    for ((i = 0; i < seconds * 10; i++)); do
      kill -0 "$player" 2> /dev/null || break
      sleep 0.1
    done
    if kill -0 "$player" 2> /dev/null; then
      ffmpeg -loglevel error -y -f x11grab -video_size 1920x1080 -i "$DISPLAY" -frames:v 1 "$screenshot" ||
        echo "Could not save the screen." >&2
      # Held for a second: the player looks at the keys once a frame, and a
      # tap between two frames would go unseen.
      if xdotool keydown Escape; then
        sleep 1
        xdotool keyup Escape
      else
        echo "Could not press Escape." >&2
      fi
      for ((i = 0; i < 300; i++)); do
        kill -0 "$player" 2> /dev/null || break
        sleep 0.1
      done
      if kill -0 "$player" 2> /dev/null; then
        echo "The player did not end on Escape; killing it." >&2
        kill -9 "$player"
      fi
    fi
    wait "$player"
  ' play "$seconds" "$screenshot" "$player" "$@" || status=$?
else
  echo "Starting $player on the display $DISPLAY; Escape or Alt+F4 ends it."
  "$player" "$@" || status=$?
fi

log=$(find "$data/logs" -maxdepth 1 -type f -name '*.txt' -newer "$started" -printf '%T@ %p\n' 2>/dev/null |
  sort -n | tail -n 1 | cut -d' ' -f2-)
case "$status" in
  0) ended="ended without running (exit code 0): a service did not start; see its log" ;;
  1) ended="ended (exit code 1, as every end of the player: Escape, Alt+F4 or an error)" ;;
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
# The error lines of every log this run wrote (program, data, rendering).
errors=$(find "$data/logs" -maxdepth 1 -type f -name '*.txt' -newer "$started" -print0 2>/dev/null |
  xargs -0 -r grep -h "Error: " 2>/dev/null || true)
if [ -n "$errors" ]; then
  echo "Error lines of its logs:"
  printf '%s\n' "$errors"
fi
if [ -z "${DISPLAY:-}" ]; then
  if [ -f "$screenshot" ]; then
    echo "The screen after $seconds seconds: $screenshot"
  else
    echo "No screenshot was saved: the player ended before $seconds seconds."
  fi
fi
exit "$status"
