#!/usr/bin/env bash
# Runs a command on an X server of its own: a virtual screen of 1920 × 1080
# that no other program puts a window on. Tests that read back what the
# server shows run this way; on a server shared with other test programs any
# of their windows could lie over the one read.
#
#   tools/own-display.sh <program> [arguments...]
set -uo pipefail

if [ $# -eq 0 ]; then
  echo "usage: tools/own-display.sh <program> [arguments...]" >&2
  exit 2
fi

folder=$(mktemp -d "${TMPDIR:-/tmp}/own-display.XXXXXX") || exit 1
server=""
program=""
finish() {
  if [ -n "$program" ]; then
    kill "$program" 2> /dev/null
    wait "$program" 2> /dev/null
  fi
  if [ -n "$server" ]; then
    kill "$server" 2> /dev/null
    wait "$server" 2> /dev/null
  fi
  rm -rf "$folder"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The server picks a free display number itself and writes it once it
# accepts connections.
mkfifo "$folder/ready"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3> "$folder/ready" > "$folder/server.log" 2>&1 &
server=$!
number=""
read -r -t 60 number < "$folder/ready"
if ! [[ "$number" =~ ^[0-9]+$ ]]; then
  echo "tools/own-display.sh: the X server did not start:" >&2
  cat "$folder/server.log" >&2
  exit 1
fi

# In the background, so that a signal to this script reaches the program
# at once rather than once it has ended.
DISPLAY=":$number" "$@" &
program=$!
wait "$program"
status=$?
program=""
exit "$status"
