#pragma once

#include <KavelSDK/Node/NodeModifier.h>

#include <qix/containers/ObjectOwnedVector.h>

namespace kavel
{
// Runs a nested chain of child modifiers, in order, under its own masks: each
// active child whose geometry requirement holds gets the geometry of the one
// before it and the group's effective mask as its outer mask. A child that
// fails its requirement or answers none makes the group answer none.
class GroupNodeModifier : public NodeModifier
{
public:
    qix::OwnedVector<NodeModifier> modifiers;

    // The active children's helpers, in order, then the group's masks and itself.
    void addHelpers(GraphicsRenderer& renderer) override;
    Geometry* applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry, VertexMask* inputMask) override;

    QIX_CLASS(GroupNodeModifier, NodeModifier, .attributes = {{"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(modifiers)}})
};
} // namespace kavel
