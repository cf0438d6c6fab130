#!/usr/bin/env bash
# Fails when a C++ source of ours differs from the layout .clang-format describes.
# Run tools/format.sh to apply it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^fuzz/corpus/')
clang-format-14 --dry-run -Werror "${files[@]}"
