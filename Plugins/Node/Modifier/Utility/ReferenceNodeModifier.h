#pragma once

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/ReferenceElement.h>
#include <KavelSDK/Node/NodeModifier.h>

namespace kavel
{
// Runs a modifier defined elsewhere, in this document or another one, found
// by its referencer: the target itself when the reference is shared, its
// private copy otherwise, under the reference's own effective mask. Without
// a target, or met again while its target runs (a cycle), it hands its input
// on unchanged. The target's activation and requirement are not consulted.
class ReferenceNodeModifier : public ReferenceElement<NodeModifier, NodeModifier>
{
public:
    Geometry* applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry, VertexMask* inputMask) override;

    QIX_CLASS(ReferenceNodeModifier, NodeModifier,
              .attributes = {{"creatableInteractively", "False"}, {"canShareReferences", "False"}},
              .members = {{.name = "referencer",
                           .member = static_cast<Referencer<NodeModifier> ReferenceNodeModifier::*>(
                               &ReferenceNodeModifier::referencer),
                           .type = "Referencer(NodeModifier)"}})
};
} // namespace kavel
