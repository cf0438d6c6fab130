#include <Plugins/Node/Generator/ReferenceNodeGenerator.h>

namespace kavel
{
ReferenceNodeGenerator::~ReferenceNodeGenerator()
{
    // The transform may point at the target's geometry, which is not ours.
    getPlacementTransform().geometry.set(nullptr, false);
}

Geometry* ReferenceNodeGenerator::createGeometry(GraphicsRenderer& renderer)
{
    const TargetLock lock(referencer, referencer.shared.getValue());
    auto* target = castTo<NodeGenerator>(lock.get());
    return target != nullptr ? target->computeGeometry(renderer) : nullptr;
}

void ReferenceNodeGenerator::onUnload()
{
    NodeGenerator::onUnload();
    referencer.unload();
}
} // namespace kavel
