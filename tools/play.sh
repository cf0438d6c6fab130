#!/usr/bin/env bash
# Sets the machine up, builds the player (optimised) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVEL_BUILD_TESTS=OFF > /dev/null
cmake --build build/release --target DemoPlayer
player=build/release/DemoPlayer/DemoPlayer
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$player" "$@"
fi
exec "$player" "$@"
