#pragma once

#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>

#include <KavelSDK/Element/ElementReferencer.h>
#include <KavelSDK/Element/ReferenceElement.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/Number.h>

// The modifiers that change no pixel by a formula of their own but decide
// how a layer's picture is made: by a modifier found elsewhere, by a chain
// of modifiers, by the layer's masks, by a composition that sees the layer
// as its input, or by drawing the input into a texture every frame or once.

namespace kavel
{
// Ends a modifier that made `produced` from the input: none without it,
// else the mixed texture over the input, by the mask.
Texture* mixOverInput(MaskMixedTexture& mixed, Texture* input, Texture* produced, Texture* mask);

// Runs the modifier the referencer stands for on the input, mixed back by
// the reference's own intensity and masks; the input itself without a
// target or inside a reference cycle.
Texture* modifyThroughReference(LayerModifier& reference, ElementReferencer& referencer, MaskMixedTexture& mixed,
                                const LayerTexture& input);

// A reference to a modifier of this document or another one, on a
// referencer of the C++ class R. The referencer works on its private copy
// of the target: these references are never shared.
template <class R>
class ReferenceLayerModifierOn : public ReferenceElement<LayerModifier, LayerModifier, R>
{
public:
    MaskMixedTexture mixedTexture;

    Texture* modify(const LayerTexture& input) override
    {
        return modifyThroughReference(*this, this->referencer, mixedTexture, input);
    }
    // The modifier's own resources go before its target's copy.
    void onUnload() override
    {
        LayerModifier::onUnload();
        this->referencer.unload();
    }
};

class ReferenceLayerModifier : public ReferenceLayerModifierOn<Referencer<LayerModifier>>
{
public:
    QIX_CLASS(ReferenceLayerModifier, LayerModifier,
              .attributes = {{"creatableInteractively", "False"}, {"canShareReferences", "False"}},
              .members = {{.name = "referencer",
                           .member = static_cast<Referencer<LayerModifier> ReferenceLayerModifier::*>(
                               &ReferenceLayerModifier::referencer),
                           .type = "Referencer(LayerModifier)"}})
};

// Its active modifiers in list order, each on the previous one's picture,
// all on the group's depth map and canvas; mixed back by the group's
// intensity and masks. None as soon as one of them answers none.
class GroupLayerModifier : public LayerModifier
{
public:
    qix::OwnedVector<LayerModifier> modifiers;
    MaskMixedTexture mixedTexture;

    Texture* modify(const LayerTexture& input) override;

    QIX_CLASS(GroupLayerModifier, LayerModifier, .attributes = {{"creatableInteractively", "False"}},
              .members = {{QIX_MEMBER(modifiers)}})
};

// Cuts the layer by its masks: the input's alpha times the combined masks,
// as strongly as the intensity says.
class MaskLayerModifier : public LayerModifier
{
public:
    ApplyMaskTexture applyMaskTexture;

    Texture* modify(const LayerTexture& input) override;

    QIX_CLASS(MaskLayerModifier, LayerModifier)
};

using MaskToLayerModifierBase = qix::OwnedPointerConverter<Mask, LayerModifier>;

// Turns a mask into a new mask modifier that holds it: the mask itself
// moves into the modifier's masks.
class MaskToLayerModifier : public MaskToLayerModifierBase
{
public:
    LayerModifier* convertPointee(qix::ExecutionContext& context, const Mask& pointee,
                                  qix::ObjectOwnedPointer& targetPointer) const override;

    QIX_CLASS(MaskToLayerModifier, MaskToLayerModifierBase)
};

// The shared ending of the modifiers that produce a whole new picture: the
// picture itself at full intensity without active masks, else mixed over
// the input by the mask; without an input the picture itself (a frozen
// frame whose input went away still shows).
Texture* mixProducedWithMask(LayerModifier& modifier, MaskMixedTexture& mixed, const LayerTexture& input,
                             Texture* produced);

// Shows its composition `compo`, whose parent-input layers show the
// modifier's input, mixed over the input by the intensity and masks.
class CompoBasedLayerModifier : public LayerModifier
{
public:
    CompoBasedLayerModifier();

    Compo compo;
    MaskMixedTexture mixedTexture;

    Texture* modify(const LayerTexture& input) override;
    // The content of a document of its own has no scene above it to run the
    // pre-pass over its composition: it runs it itself.
    void update(const FrameInformation& frame) override;

    QIX_CLASS(CompoBasedLayerModifier, LayerModifier,
              .members = {
                  {QIX_MEMBER(compo), .attributes = {{"default", "{renderables = {=> 'Layer {generator = => "
                                                                 "'ParentInputLayerGenerator void, renderers = {=> "
                                                                 "'SingleLayerRenderer void}}}}"},
                                                     {"displayInElementTree", "True"}}}})
};

// Draws its input into a render target of its own, sized by the input's
// canvas and its quality; the base of Rasterize and Freeze. Its quality
// follows the canvas's while automatic.
class RenderLayerModifier : public LayerModifier
{
public:
    FrameBufferRenderer renderer;
    MaskMixedTexture mixedTexture;
    RenderingQuality quality;

    void update(const FrameInformation& frame) override;
    bool onPreload() override;
    void onUnload() override;

    Texture* mixWithMask(const LayerTexture& input, Texture* produced)
    {
        return mixProducedWithMask(*this, mixedTexture, input, produced);
    }
    // The render target's picture; none before a draw or after one failed.
    Texture* getRenderedTexture() const
    {
        return renderer.outputTextures.empty() ? nullptr : renderer.outputTextures.front().get();
    }
};

// The input drawn into a texture every frame, so that what follows reads
// pixels instead of evaluating its shading again.
class RasterizeLayerModifier : public RenderLayerModifier
{
public:
    qix::Boolean alpha{true};

    Texture* modify(const LayerTexture& input) override;

    QIX_CLASS(RasterizeLayerModifier, LayerModifier,
              .members = {
                  {.name = "quality",
                   .member = static_cast<RenderingQuality RasterizeLayerModifier::*>(&RasterizeLayerModifier::quality),
                   .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(alpha), .attributes = {{"default", "True"}}}})
};

// The first picture it receives, kept until it is deactivated, unloaded or
// its target is lost; then the next one.
class FreezeLayerModifier : public RenderLayerModifier
{
public:
    Texture* modify(const LayerTexture& input) override;
    void onDeactivate() override;

    QIX_CLASS(FreezeLayerModifier, LayerModifier,
              .members = {
                  {.name = "quality",
                   .member = static_cast<RenderingQuality FreezeLayerModifier::*>(&FreezeLayerModifier::quality),
                   .attributes = {{"advanced", "True"}}}})
};
} // namespace kavel
