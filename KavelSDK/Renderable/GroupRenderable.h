#pragma once

#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Renderable/ModifiableRenderable.h>
#include <KavelSDK/Renderable/RenderableVectorScene.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Number.h>

namespace kavel
{
// A group of renderables placed as one in 2D; what it holds measures
// against what the group measures against.
class GroupRenderable : public DefaultCanvasProvider<Renderable>
{
public:
    GroupRenderable();

    qix::OwnedPointer<Placement2d> placement;
    qix::Boolean preserveDepth;
    qix::OwnedVector<Renderable> renderables;
    // Carries the placement to the children's vertices when the depth they
    // write is to stay theirs.
    Homogeneous2dVertexModifier vertexModifier;

    // The active children, each through its timing, with the placement
    // pushed as the window matrix or as the vertex modifier.
    void render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter) override;
    void collectSceneTargets(SceneTargetSet& targets, bool activeOnly) override;
    bool writesDepth() const override;
    // What it holds is placed on what the group itself measures against.
    const Canvas* getPlacementCanvas(const qix::Object* child) const override { return getCanvas(child); }
    // The group is seen through its placement's helpers.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;
    // Older groups listed their sound tracks apart: they join the renderables.
    bool load(qix::ObjectImporter& importer) override;

    void accept(ElementVisitor& visitor) override { visitor.visitGroupRenderable(*this); }

    QIX_CLASS(GroupRenderable, Renderable, .attributes = {{"friendlyName", "\"Group\""}},
              .members = {{QIX_MEMBER(placement), .attributes = {{"default", "=> 'Parametric2dPlacement void"}}},
                          {QIX_MEMBER(preserveDepth), .attributes = {{"default", "False"}, {"advanced", "True"}}},
                          {QIX_MEMBER(renderables)}})
};

// A group of renderables, fields and cameras placed as one in 3D.
class Group3d : public RenderableModifiableRenderable
{
public:
    Group3d();

    qix::OwnedPointer<Placement3d> placement;
    // Typed by their declarations: the node module's fields and cameras.
    qix::ObjectOwnedVector fields;
    qix::ObjectOwnedVector cameras;
    qix::OwnedVector<Renderable> renderables;
    // Draws `renderables` with the group's placement.
    RenderableVectorScene renderableScene;

    uint32_t getTypeColour() const override;
    // The content as a modifiable renderable draws it, then the helpers of
    // the fields, the cameras and the group.
    void render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter) override;
    void collectSceneTargets(SceneTargetSet& targets, bool activeOnly) override;
    bool writesDepth() const override;
    void update(const FrameInformation& frame) override;

    void accept(ElementVisitor& visitor) override { visitor.visitGroup3d(*this); }

    QIX_CLASS(Group3d, RenderableModifiableRenderable, .attributes = {{"friendlyName", "\"3D Group\""}},
              .members = {
                  {QIX_MEMBER(placement), .attributes = {{"default", "=> 'PositionOrientationSize3dPlacement void"}}},
                  {QIX_MEMBER(fields), .type = "OwnedVector(Field)"},
                  {QIX_MEMBER(cameras), .type = "OwnedVector(Camera)"},
                  {QIX_MEMBER(renderables)}})
};
} // namespace kavel
