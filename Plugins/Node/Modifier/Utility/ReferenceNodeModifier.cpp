#include <Plugins/Node/Modifier/Utility/ReferenceNodeModifier.h>

namespace kavel
{
Geometry* ReferenceNodeModifier::applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry, VertexMask* inputMask)
{
    const TargetLock lock(referencer, referencer.shared.getValue());
    auto* target = castTo<NodeModifier>(lock.get());
    if (target == nullptr)
        return &geometry;
    VertexMask* mask = computeMask(geometry, inputMask);
    const ScopedElementTiming timing(*target);
    return target->applyToGeometry(renderer, geometry, mask);
}
} // namespace kavel
