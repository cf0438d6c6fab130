#!/usr/bin/env bash
# Fails on an include that points upward: between modules
# (platform <- qix <- kglsl <- graphics/kedid <- KavelSDK <- Plugins <- DemoPlayer),
# between the object library's layers (core <- values <- containers <- state <- runtime),
# on an object-library header that pulls in JUCE's graphics or GUI modules, and on
# an object-library file or include outside the layer folders (the old flat paths:
# tools/qix-layout-includes.sh rewrites them).
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h' | xargs -0 awk '
BEGIN {
    split("platform qix kglsl graphics kedid KavelSDK Plugins DemoPlayer", names, " ")
    split("0 1 2 3 3 4 5 6", ranks, " ")
    for (i in names) moduleRank[names[i]] = ranks[i] + 0
    split("core values containers state runtime", layers, " ")
    for (i in layers) layerRank[layers[i]] = i - 1
    status = 0
}
FNR == 1 {
    n = split(FILENAME, parts, "/")
    module = parts[1]
    layer = (module == "qix" && n > 2) ? parts[2] : ""
    if (module == "qix" && !(layer in layerRank)) {
        printf "%s: an object-library file outside the layer folders\n", FILENAME > "/dev/stderr"
        status = 1
    }
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
    if (!(module in moduleRank)) next
    target = $0
    sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", target)
    sub(/[>"].*$/, "", target)
    m = split(target, t, "/")
    if (m < 2) next
    if (t[1] == "qix" && !(m > 2 && (t[2] in layerRank))) {
        printf "%s:%d: includes %s, which names no layer of the object library\n", FILENAME, FNR, target > "/dev/stderr"
        status = 1
    }
    if ((t[1] in moduleRank) && moduleRank[t[1]] > moduleRank[module]) {
        printf "%s:%d: %s includes %s from %s above it\n", FILENAME, FNR, module, target, t[1] > "/dev/stderr"
        status = 1
    }
    if (module == "qix" && t[1] == "qix" && layer != "" && m > 2 && (t[2] in layerRank) && (layer in layerRank) \
        && layerRank[t[2]] > layerRank[layer]) {
        printf "%s:%d: qix/%s includes %s from the layer qix/%s above it\n", FILENAME, FNR, layer, target, t[2] > "/dev/stderr"
        status = 1
    }
    if (module == "qix" && FILENAME ~ /\.h$/ && (t[1] == "juce_graphics" || t[1] == "juce_gui_basics")) {
        printf "%s:%d: an object-library header includes %s\n", FILENAME, FNR, target > "/dev/stderr"
        status = 1
    }
}
END { exit status }
'
