#!/usr/bin/env bash
# Fails when a module folder has no README.md of its own, or when the layout
# table of README.md has no row for a top-level folder; names each such folder.
# Module folders: each layer of qix/, each module of KavelSDK/, each family of
# Plugins/, and platform/, kglsl/, kedid/, graphics/, DemoPlayer/, tests/,
# bench/, fuzz/ and tools/. Folders count when git knows a file in them
# (tracked or new), so build folders do not.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=$(git ls-files --cached --others --exclude-standard | sed -n 's|/[^/]*$||p' | sort -u)
top_folders=$(cut -d/ -f1 <<< "$folders" | sort -u)
module_folders=$(
  printf '%s\n' platform kglsl kedid graphics DemoPlayer tests bench fuzz tools
  grep -oE '^(qix|KavelSDK|Plugins)/[^/]+' <<< "$folders" | sort -u
)

status=0
while read -r folder; do
  if [ ! -f "$folder/README.md" ]; then
    echo "tools/check-readmes.sh: $folder/ has no README.md" >&2
    status=1
  fi
done <<< "$module_folders"

# The first cell of every row of the table under "## Layout".
named=$(awk '/^## / { layout = ($0 == "## Layout") } layout && /^\|/' README.md | cut -d'|' -f2)
while read -r folder; do
  if ! grep -qF "\`$folder/" <<< "$named"; then
    echo "tools/check-readmes.sh: the layout table of README.md has no row for $folder/" >&2
    status=1
  fi
done <<< "$top_folders"
exit "$status"
