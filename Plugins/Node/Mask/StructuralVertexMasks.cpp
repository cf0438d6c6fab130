#include <Plugins/Node/Mask/StructuralVertexMasks.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <algorithm>

namespace kavel
{
// --- ReferenceVertexMask -------------------------------------------------------------------------

bool ReferenceVertexMask::checkGeometry(Geometry& geometry)
{
    const bool sharedTarget = referencer.shared.getValue();
    // The lock stays while the target checks: a target that holds this
    // reference meets the lock again and answers false instead of looping.
    const TargetLock lock(referencer, sharedTarget);
    auto* target = castTo<VertexMask>(lock.get());
    if (targetMask.get() != target)
        targetMask.set(target, true);
    if (target == nullptr)
        return false;
    if (!sharedTarget)
    {
        const double clamped = std::clamp(opacity.getValue(), 0.0, 1.0);
        if (target->opacity.getValue() != clamped)
            target->opacity.setValue(clamped, true);
        if (target->inverse.getValue() != inverse.getValue())
            target->inverse.setValue(inverse.getValue(), true);
        if (target->blendingMode.getValue() != blendingMode.getValue())
            target->blendingMode.setValue(blendingMode.getValue());
    }
    return target->checkGeometry(geometry);
}

void ReferenceVertexMask::addHelpers(GraphicsRenderer& renderer)
{
    if (VertexMask* target = targetMask.get())
        target->addHelpers(renderer);
}

// --- GroupVertexMask -----------------------------------------------------------------------------

bool GroupVertexMask::checkGeometry(Geometry& geometry)
{
    bool accepted = true;
    for (int i = 0; i < masks.size(); ++i)
        if (VertexMask* mask = masks.getElement(i); mask != nullptr && mask->isActivationOn())
            accepted = mask->checkGeometry(geometry) && accepted;
    return accepted;
}

void GroupVertexMask::addHelpers(GraphicsRenderer& renderer)
{
    VertexMask::addHelpers(renderer);
    for (int i = 0; i < masks.size(); ++i)
        if (VertexMask* mask = masks.getElement(i); mask != nullptr && mask->isActivationOn())
            mask->addHelpers(renderer);
}
} // namespace kavel
