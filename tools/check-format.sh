#!/usr/bin/env bash
# Fails when a C++ source of ours differs from the layout .clang-format describes.
# Run tools/format.sh to apply it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | grep -zv '^fuzz/corpus/' |
  xargs -0 -n 64 -P "$(nproc)" clang-format-14 --dry-run -Werror
