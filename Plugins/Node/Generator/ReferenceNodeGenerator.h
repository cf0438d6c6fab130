#pragma once

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/ReferenceElement.h>
#include <KavelSDK/Node/NodeGenerator.h>

namespace kavel
{
// Shows the final geometry of another node generator, found by its
// referencer's address in this document or another one: the target itself
// when the reference is shared, its private copy otherwise. A reference met
// again while its target is computed (a cycle) shows nothing.
class ReferenceNodeGenerator : public ReferenceElement<NodeGenerator, NodeGenerator>
{
public:
    ~ReferenceNodeGenerator() override;

    Geometry* createGeometry(GraphicsRenderer& renderer) override;
    // The generator's own unloading first, then the referencer's.
    void onUnload() override;

    QIX_CLASS(ReferenceNodeGenerator, NodeGenerator,
              .attributes = {{"creatableInteractively", "False"}, {"canShareReferences", "True"}},
              .members = {{.name = "referencer",
                           .member = static_cast<Referencer<NodeGenerator> ReferenceNodeGenerator::*>(
                               &ReferenceNodeGenerator::referencer),
                           .type = "Referencer(NodeGenerator)"}})
};
} // namespace kavel
