#!/usr/bin/env bash
# Rewrites includes of the object library's headers from the old flat layout
# (<qix/Object.h>) to the layered one (<qix/core/Object.h>). Idempotent: an
# include that already names a layer is left alone.
#   bash tools/qix-layout-includes.sh [file or folder ...]   (default: the whole tree)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
    set -- .
fi

script=$(mktemp)
trap 'rm -f "$script"' EXIT
while read -r layer names; do
    for name in $names; do
        printf 's@\\(#[ \\t]*include[ \\t]*[<"]\\)qix/%s\\.h\\([>"]\\)@\\1qix/%s/%s.h\\2@g\n' "$name" "$layer" "$name"
    done
done > "$script" <<'LAYERS'
core Object StateObject Class ClassDeclaration ClassRegistry ClassExpression ClassRenames Library ExecutionContext ExecutionContextViews ObjectExporter ObjectImporter ComputeHashObjectExporter State StateTextParser StateTextWriter ScopedAssignment ThreadId View VariableHolder VariableDependencies VariableAddress MTNotification Model RandomGenerator
values ScalarValue Number Integer Real Rational BoundedValue StringObject Enumeration EnumerationTypes Trigger Time MemorySize Seed Color AttributedString GammaCorrection PixelGeometry SuccessStatus NetworkAddress AtomicLibrary
containers Container ObjectOwnedPointer ObjectSharedPointer ObjectWeakPointer ObjectOwnedVector ObjectMap ObjectOption ObjectSelection StringVector PointerLibrary ContainerLibrary RelativeObjectPath Buffer MemoryBlockDescription Issue NativeFile ObjectConverter
state ObjectSpace ObjectSpaceMirrorer Transaction TransactionBuilder History Message Accessor DynamicVariable Preset StateFile
runtime Program Service Attachable LoggerThread LoggerExecutionContextView CrashHandler StandardLibrary CoreLibrary
LAYERS

find "$@" \( -name build -o -name .git \) -prune -o -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.hpp' -o -name '*.inl' -o -name '*.mm' \) -print0 \
    | xargs -0 -r grep -lZ '#[[:space:]]*include[[:space:]]*[<"]qix/[A-Za-z0-9_]*\.h[>"]' \
    | xargs -0 -r sed -i -f "$script"
