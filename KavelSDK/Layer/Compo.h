#pragma once

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Element/ElementBaker.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Node/Camera.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Renderable/RenderableVectorScene.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Color.h>

namespace kavel
{
// The rasterizer of a composition; its pictures keep their alpha unless
// told otherwise.
class CompoVideoRasterizer : public VideoRasterizer
{
public:
    CompoVideoRasterizer() { alphaLayer.setValue(true, false); }

    // The lights met inside the composition by this frame's pre-pass.
    LightShaderList lightShaders;

    bool isCompositionRasterizer() const override { return true; }
    // Nothing is drawn until compositions render.
    bool rasterize(VideoRasterizerInfoMap& /*map*/, GraphicsRenderer& /*renderer*/) override { return false; }

    // Its class object gives the inherited `alphaLayer` the default True.
    class CompoVideoRasterizerClass;
    static qix::Class* createCompoVideoRasterizerClass();

    QIX_CLASS(CompoVideoRasterizer, VideoRasterizer)
};

// Bakes a composition; nothing of the system starts a bake.
class CompoBaker : public ElementBaker
{
public:
    QIX_CLASS(CompoBaker, ElementBaker, .abstract = true)
};

// A composition: renderables drawn by its rasterizer over its background,
// seen through its current camera. As a canvas it is its rasterizer's picture.
class Compo : public LayerGenerator
{
public:
    Compo() { renderableScene.setOwner(this); }

    CompoVideoRasterizer processor;
    qix::ColorWithAlpha background{0.0, 0.0, 0.0, 0.0};
    qix::WeakPointer<Element> currentCamera;
    MainAnimationOwnedPointer mainAnimation;
    qix::OwnedVector<Camera> cameras;
    qix::OwnedVector<Renderable> renderables;
    qix::OwnedPointer<CompoBaker> baker;
    // Draws `renderables` with the composition's lights and cameras' helpers.
    RenderableVectorScene renderableScene;

    void accept(ElementVisitor& visitor) override { visitor.visitCompo(*this); }
    // No picture until compositions render.
    Texture* getTexture() override { return nullptr; }
    glm::vec2 getSize() const override { return processor.getSize(); }
    glm::vec2 getResolution() const override { return processor.getResolution(); }

    QIX_CLASS(Compo, LayerGenerator,
              .members = {{QIX_MEMBER(processor)},
                          {QIX_MEMBER(background), .attributes = {{"default", "{red = 0.0, green = 0.0, blue = 0.0, "
                                                                              "alpha = 0.0}"},
                                                                  {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(currentCamera),
                           .attributes = {{"textWhenEmpty", "\"< Inherited >\""},
                                          {"defaultValueWidget", "ElementWithMappingWeakPointerDefaultWidget"}}},
                          {QIX_MEMBER(mainAnimation)},
                          {QIX_MEMBER(cameras)},
                          {QIX_MEMBER(renderables)},
                          {QIX_MEMBER(baker), .attributes = {{"advanced", "True"}}}})
};
} // namespace kavel
