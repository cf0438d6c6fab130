#include <Plugins/Node/Modifier/Utility/GroupNodeModifier.h>

namespace kavel
{
namespace
{
bool isActiveChild(const NodeModifier* child)
{
    return child != nullptr && child->activation.getValue() == qix::ActivationState::active;
}
} // namespace

void GroupNodeModifier::addHelpers(GraphicsRenderer& renderer)
{
    for (int i = 0; i < modifiers.size(); ++i)
        if (NodeModifier* child = modifiers.getElement(i); isActiveChild(child))
            child->addHelpers(renderer);
    NodeModifier::addHelpers(renderer);
}

Geometry* GroupNodeModifier::applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry, VertexMask* inputMask)
{
    VertexMask* mask = computeMask(geometry, inputMask);
    Geometry* current = &geometry;
    for (int i = 0; i < modifiers.size(); ++i)
    {
        NodeModifier* child = modifiers.getElement(i);
        if (!isActiveChild(child))
            continue;
        // A refusal stays in the child's requirement, for its validity.
        if (!child->getGeometryRequirement().check(*current))
            return nullptr;
        const ScopedElementTiming timing(*child);
        current = child->applyToGeometry(renderer, *current, mask);
        if (current == nullptr)
            return nullptr;
    }
    return current;
}
} // namespace kavel
