#pragma once

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Real.h>

namespace kavel
{
// A renderable drawn through a stack of layer modifiers, with an opacity and
// a blending mode.
class ModifiableRenderable : public Renderable
{
public:
    ModifiableRenderable() = default;

    qix::OwnedVector<LayerModifier> modifiers;
    qix::Percentage opacity{1.0};
    BlendingMode blendingMode{BlendingMode::normal};
    // What gets drawn: the picture the modifier stack made, with the helpers
    // of its input and of the modifiers.
    HelpersTexture outputTexture;

    // Under pass-through blending the modifiers do nothing, and the opacity
    // only drives the animations launched by intensity.
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(ModifiableRenderable, Renderable, .abstract = true,
              .attributes = {{"mainValue", "\"opacity\""}, {"secondValue", "\"blendingMode\""}},
              .members = {{QIX_MEMBER(modifiers), .attributes = {{"showAtBottom", "True"}}},
                          {QIX_MEMBER(opacity), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                          {QIX_MEMBER(blendingMode), .attributes = {{"default", "\"normal\""}}}})

protected:
    explicit ModifiableRenderable(int64_t initialBlendingMode) : blendingMode(initialBlendingMode) {}

    // The content through the modifier stack, measured against the canvas,
    // into `outputTexture` with the content's helpers and the modifiers'
    // masks; none when a modifier gives none.
    Texture* modifyContent(Texture* content, DepthMap* depthMap, const Canvas* canvas);
    // `outputTexture` drawn at the opacity under the blending mode.
    void drawOutput(GraphicsRenderer& renderer);
    // The texture draw of a modifiable renderable: the content through the
    // modifiers, then over the whole target at the opacity under the
    // blending mode; nothing, and false, when the modifiers give none.
    bool drawThroughModifiers(GraphicsRenderer& renderer, Texture* content, DepthMap* depthMap, const Canvas* canvas);

private:
    // Whether an animation of the element's animation banks, or its main
    // animation, is launched by its intensity.
    bool isOpacityDrivingAnAnimation(qix::VariableDependenciesDeclarator& declarator) const;
};

// A modifiable renderable that holds others: by default it passes its
// children's blending through rather than compositing them as one picture.
class RenderableModifiableRenderable : public ModifiableRenderable
{
public:
    RenderableModifiableRenderable();
    ~RenderableModifiableRenderable() override;

    // The intermediate frame buffers, one per rasterizer that draws this
    // element; its content renderable draws the children.
    VideoRasterizerInfoMap rasterizerInfos;

    // The content straight into the current target, or through a frame
    // buffer of its own, then modified and blended at the opacity.
    void render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter) override;
    bool writesDepth() const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    bool onPreload() override;
    void onUnload() override;

    // Its blendingMode declaration differs from the inherited one.
    class RenderableModifiableRenderableClass;
    static qix::Class* createRenderableModifiableRenderableClass();

    QIX_CLASS(RenderableModifiableRenderable, ModifiableRenderable, .abstract = true)
};
} // namespace kavel
