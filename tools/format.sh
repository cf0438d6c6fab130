#!/usr/bin/env bash
# Applies .clang-format to every C++ source of ours that git knows of (tracked or new).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | grep -v '^fuzz/corpus/')
clang-format-14 -i "${files[@]}"
