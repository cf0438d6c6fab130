#!/usr/bin/env bash
# Compiler launcher of the test units that a build only checks: runs the
# compile command it is given with -fsyntax-only (every check of the language,
# templates instantiated, no code generated) and leaves an empty object file
# where the command would have written one, for the build's bookkeeping.
set -euo pipefail
output=""
previous=""
for argument in "$@"; do
  [ "$previous" != -o ] || output=$argument
  previous=$argument
done
"$@" -fsyntax-only
if [ -n "$output" ]; then
  : > "$output"
fi
