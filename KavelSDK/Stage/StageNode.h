#pragma once

#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>
#include <KavelSDK/Stage/StageElement.h>

#include <qix/containers/ObjectOwnedVector.h>

namespace kavel
{
// A group of stage elements, placed as one.
class StageNode : public StageElement
{
public:
    StageNode();

    // The children, in order.
    qix::OwnedVector<StageElement> elements;

    // The base render, then every active child's, each timed.
    void render(GraphicsRenderer& renderer, StageRenderArguments& arguments) override;
    // Only while selected, and only when every child is of one class: each
    // child draws its own helpers under the node's placement.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    void accept(ElementVisitor& visitor) override { visitor.visitStageNode(*this); }
    // Older documents kept child nodes apart from the other children.
    bool load(qix::ObjectImporter& importer) override;

    // Places new nodes by position, orientation and size.
    class StageNodeClass;
    static qix::Class* createStageNodeClass();

    QIX_CLASS(StageNode, StageElement, .attributes = {{"extension", "\"stage\""}, {"friendlyName", "\"Group\""}},
              .members = {{QIX_MEMBER(elements)}})
};

// The top of a stage; it stands where the stage's frame is and has no
// placement of its own.
class RootStageNode : public StageNode
{
public:
    RootStageNode();

    // No placement by default, and none shown.
    class RootStageNodeClass;
    static qix::Class* createRootStageNodeClass();

    QIX_CLASS(RootStageNode, StageNode,
              .attributes = {{"creatableInteractively", "False"}, {"friendlyName", "\"Stage\""}})
};
} // namespace kavel
