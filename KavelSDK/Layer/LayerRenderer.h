#pragma once

#include <KavelSDK/Element/AnnotatedElement.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Graphics/WrapModes.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/LayerModifier.h>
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

// How a layer's picture reaches its target: with an opacity, placed in 2D
// or in 3D.
class LayerRenderer : public DefaultCanvasProvider<AnnotatedElement>
{
public:
    qix::Percentage opacity{1.0};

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

    const Canvas* getCanvas(const qix::Object* child) const override;
    void invalidateCanvas() override;
    bool isInvalidatingCanvas() const override { return invalidatingCanvas; }
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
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
