#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Graphics/WrapModes.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/LayerTexture.h>
#include <KavelSDK/Layer/Placement2d.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>

#include <memory>

namespace kavel
{
class CanvasProviderInvalidator;
class GraphicsRenderer;
class LayerInterpreter;
class SceneTarget;
class SceneTargetSet;

// How a layer's picture reaches its target: with an opacity, placed in 2D
// or in 3D.
class LayerRenderer : public DefaultCanvasProvider<AnnotatedElement>
{
public:
    qix::Percentage opacity{1.0};

    // Binds the renderer to the scene target (none unbinds it).
    virtual void setSceneTarget(SceneTarget* sceneTarget) = 0;
    // The scene targets the renderer draws into; `activeOnly` leaves out
    // inactive children of a group.
    virtual void collectSceneTargets(SceneTargetSet& targets, bool activeOnly) = 0;
    // Whether the renderer draws anything in the interpreter's pass.
    virtual bool canRenderWith(LayerInterpreter& interpreter) = 0;
    // Draws the layer's picture at the opacity it is handed times its own;
    // false when nothing was drawn.
    virtual bool render(GraphicsRenderer& renderer, const LayerTexture& input, double opacityFactor,
                        LayerInterpreter& interpreter) = 0;
    virtual bool writesDepth() const { return false; }

    uint32_t getTypeColour() const override { return getLayerTypeColour(); }
    void accept(ElementVisitor& visitor) override;

    // The picture of the enclosing composition's rasterizer, none outside a
    // composition, whatever the child.
    const Canvas* getCanvas(const qix::Object* child) const override;

    QIX_CLASS(LayerRenderer, AnnotatedElement, .abstract = true,
              .attributes = {{"friendlyName", "\"2D Renderer\""}, {"mainValue", "\"opacity\""}},
              .members = {{QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}}})
};

// A renderer that places the picture in 2D.
class Placement2dLayerRenderer : public LayerRenderer
{
public:
    Placement2dLayerRenderer();

    qix::OwnedPointer<Placement2d> placement;

    // Takes the placement over.
    void setPlacement(Placement2d* newPlacement) { placement.set(newPlacement, true); }
    // A placed renderer's guides are its placement's.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    QIX_CLASS(Placement2dLayerRenderer, LayerRenderer, .abstract = true,
              .attributes = {{"presets",
                              "{parametric = 'SingleLayerRenderer {placement = => 'Parametric2dPlacement void}, "
                              "perspective = 'SingleLayerRenderer {placement = => 'Perspective2dPlacement void}, "
                              "bezier = 'SingleLayerRenderer {placement = => 'Bezier2dPlacement void}, "
                              "bilinear = 'SingleLayerRenderer {placement = => 'Bilinear2dPlacement void}}"}},
              .members = {{QIX_MEMBER(placement), .attributes = {{"default", "=> 'Parametric2dPlacement void"}}}})
};

// A step of a renderer's effect chain.
class LayerRendererEffect : public Element
{
public:
    // Called once before the layer is drawn and once after it, with the
    // placement's matrix.
    virtual void draw(GraphicsRenderer& renderer, Texture* texture, bool afterLayer,
                      const glm::mat4& placementMatrix) = 0;

    QIX_CLASS(LayerRendererEffect, Element, .abstract = true)
};

// Draws the picture through its modifiers, placed on its target.
// Its modifiers measure against the layer's generator; with a target it
// draws on the target's canvas, and follows that canvas's changes.
class SingleLayerRenderer : public Placement2dLayerRenderer, public HitTestable
{
public:
    SingleLayerRenderer();
    ~SingleLayerRenderer() override;

    qix::OwnedVector<LayerModifier> modifiers;
    qix::WeakPointer<Element> target;
    FrameWrapModes wrapModes;
    BlendingMode blendingMode{BlendingMode::normal};
    qix::OwnedVector<LayerRendererEffect> effects;

    void setSceneTarget(SceneTarget* sceneTarget) override;
    void collectSceneTargets(SceneTargetSet& targets, bool activeOnly) override;
    bool canRenderWith(LayerInterpreter& interpreter) override;
    bool render(GraphicsRenderer& renderer, const LayerTexture& input, double opacityFactor,
                LayerInterpreter& interpreter) override;
    // The flat draw a composition's interpreter calls back, inside the
    // renderer's blending mode: the effects around the placed picture.
    void drawLayerTexture(GraphicsRenderer& renderer, Texture* texture, double opacityFactor);
    // The picture through the placement at the opacity, carrying the
    // renderer among its helpers.
    Texture* getPlacedTexture(GraphicsRenderer& renderer, Texture* texture, double opacityFactor);
    // What the last render handed the interpreter.
    HelpersTexture& getOutputTexture() noexcept { return outputTexture; }

    bool isProfiled() const override { return true; }
    void accept(ElementVisitor& visitor) override;
    bool checkValidity(qix::SuccessStatus& result) override;
    bool isVariableVisible(const qix::Object* variable) const override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    juce::String getDefaultFriendlyName() const override;
    // A group becomes its first renderer.
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    // Older documents named a content map as target, where its rasterizer
    // is meant.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    // The layer's picture through the modifiers and the placement, without
    // blending mode or effects.
    void renderExtraHelpers(GraphicsRenderer& renderer) override;

    // Picking on the placed unit square.
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    bool isCentreInside(const glm::mat4& matrix, const std::array<glm::vec2, 4>& quadrilateral) override;
    bool hasBoundingBox() const override { return true; }
    BoundingBox getBoundingBox() override;
    qix::Object* getPickedObject() override;

    const Canvas* getCanvas(const qix::Object* child) const override;
    void invalidateCanvas() override;
    bool isInvalidatingCanvas() const override { return invalidatingCanvas; }
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    HelpersTexture outputTexture;
    std::unique_ptr<CanvasProviderInvalidator> targetFollower;
    bool invalidatingCanvas = false;

public:
    QIX_CLASS(SingleLayerRenderer, Placement2dLayerRenderer, .attributes = {{"friendlyName", "\"2D Renderer\""}},
              .members = {
                  {QIX_MEMBER(modifiers)},
                  {QIX_MEMBER(target), .attributes = {{"defaultValueWidget", "SceneTargetWeakPointerDefaultWidget"}}},
                  {QIX_MEMBER(wrapModes), .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(blendingMode), .attributes = {{"default", "\"normal\""}}},
                  {QIX_MEMBER(effects), .attributes = {{"requiresAncestorOfClass", "ProcessorCompo"}}}})
};

// Draws several renderers as one, placed together.
class GroupLayerRenderer : public Placement2dLayerRenderer
{
public:
    qix::OwnedVector<LayerRenderer> renderers;

    void setSceneTarget(SceneTarget* sceneTarget) override;
    void collectSceneTargets(SceneTargetSet& targets, bool activeOnly) override;
    bool canRenderWith(LayerInterpreter& interpreter) override;
    bool render(GraphicsRenderer& renderer, const LayerTexture& input, double opacityFactor,
                LayerInterpreter& interpreter) override;
    bool writesDepth() const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    // A single renderer becomes the group's first child.
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

    // The group's placement places on the group's own canvas.
    const Canvas* getPlacementCanvas(const qix::Object* child) const override;
    // Every child renderer's canvas changes with the group's.
    void invalidateCanvas() override;

    QIX_CLASS(GroupLayerRenderer, Placement2dLayerRenderer, .attributes = {{"friendlyName", "\"Group Renderer\""}},
              .members = {{QIX_MEMBER(renderers)}})
};

// Draws the picture on a plane placed in 3D, at a pitch per pixel.
class Single3dLayerRenderer : public LayerRenderer
{
public:
    Single3dLayerRenderer();

    Size2d pitch;
    qix::OwnedPointer<Placement3d> placement;
    Canvas2dPosition anchor{glm::vec2(0.5f)};
    qix::OwnedVector<LayerModifier> modifiers;
    BlendingMode blendingMode{BlendingMode::normal};
    RendererDepthSettings depthBuffer;
    FrameWrapModes wrapModes;
    qix::OwnedPointer<Placement2d> texturePlacement;

    // Scene targets are for flat renderers.
    void setSceneTarget(SceneTarget* /*sceneTarget*/) override {}
    void collectSceneTargets(SceneTargetSet& /*targets*/, bool /*activeOnly*/) override {}
    bool canRenderWith(LayerInterpreter& interpreter) override;
    bool render(GraphicsRenderer& renderer, const LayerTexture& input, double opacityFactor,
                LayerInterpreter& interpreter) override;
    bool writesDepth() const override;
    bool isVariableVisible(const qix::Object* variable) const override;
    // The plane (the unit square of the x-z plane about the origin) moved
    // so that the anchor lies at the origin, scaled to the picture's
    // physical size at the pitch and placed by the placement.
    glm::mat4 computeModelMatrix(const glm::vec2& resolution);

    const PlaneGeometry& getPlane() const noexcept { return plane; }
    const AlphaTestFragmentModifier& getAlphaTest() const noexcept { return alphaTest; }

    // The plane's buffers go back to the context with the renderer's other
    // resources; a later draw uploads them again.
    void onUnload() override;

private:
    PlaneGeometry plane;
    AlphaTestFragmentModifier alphaTest;

public:
    QIX_CLASS(Single3dLayerRenderer, LayerRenderer,
              .attributes = {{"friendlyName", "\"3D Renderer\""}, {"secondValue", "\"blendingMode\""}},
              .members = {
                  {QIX_MEMBER(pitch), .type = "Size2d(PositiveMillimeters)",
                   .attributes = {{"default", "{width=10.0, height=10.0, linked=True}"}}},
                  {QIX_MEMBER(placement), .attributes = {{"default", "=> 'PositionOrientationSize3dPlacement "
                                                                     "{orientation={x=1.5707963268, order=\"xzy\"}}"}}},
                  {QIX_MEMBER(anchor), .attributes = {{"default", "{x=0.5, y=0.5}"}}},
                  {QIX_MEMBER(modifiers)},
                  {QIX_MEMBER(blendingMode), .attributes = {{"default", "\"normal\""}}},
                  {QIX_MEMBER(depthBuffer)},
                  {QIX_MEMBER(wrapModes), .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(texturePlacement),
                   .attributes = {{"advanced", "True"},
                                  {"default", "=> 'Parametric2dPlacement { scale={stretch = True, size = "
                                              "{width=1.0,height=1.0,linked=True}} }"}}}})
};
} // namespace kavel
