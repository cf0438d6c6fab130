#pragma once

#include <Plugins/Layer/Modifier/Blur/MotionBlurMaskTexture.kglsl.h>
#include <Plugins/Layer/Modifier/ModifiedTextureModifier.h>
#include <Plugins/Layer/Modifier/Utility/PixelUtilityModifiers.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <array>

namespace kavel
{
// The input with its alpha scaled by the red channel of the mask; its
// colour channels are left as they are.
class MotionBlurMaskTexture : public Texture
{
public:
    qix::WeakPointer<Texture> inputTexture;
    qix::WeakPointer<Texture> maskTexture;

    QIX_CLASS(MotionBlurMaskTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Blur_MotionBlurMaskTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Blur/MotionBlurMaskTexture.kglsl\""},
                             {"baseLookupCost", "0.3"}},
              .members = {{QIX_MEMBER(inputTexture)}, {QIX_MEMBER(maskTexture)}})
};

// Feedback trails: each frame the previous result, run through `modifiers`
// and faded to `feedbackLevel`, is drawn into the other of two targets and
// the masked source is added on top with `blendingMode` (on one frame out
// of skipFrames + 1); the accumulation is then laid over the input by the
// intensity. Rendering thread only.
class MotionBlurLayerModifier : public PreRasterizableLayerModifier
{
public:
    MotionBlurLayerModifier();

    qix::OwnedVector<LayerModifier> modifiers;
    RenderingQuality quality;
    BlendingMode blendingMode{BlendingMode::normal};
    qix::Percentage sourceLevel{1.0};
    qix::Percentage feedbackLevel{0.8};
    qix::PositiveInteger skipFrames;

    void update(const FrameInformation& frame) override;
    bool onPreload() override;
    void onUnload() override;
    // Both trails start again from transparent black.
    void onDeactivate() override;
    // The masks, the modifier, then every feedback modifier.
    void acceptMaskVisitor(HelpersHost& visitor) override;
    // None when the target of this frame cannot be bound; the targets swap
    // roles all the same.
    Texture* modify(const LayerTexture& input) override;

    // Which target the next frame is drawn into.
    unsigned getCurrentIndex() const noexcept { return currentIndex; }
    FrameBufferRenderer& getAccumulation(unsigned index) noexcept { return accumulation[index & 1u]; }
    MotionBlurMaskTexture& getMaskTexture() noexcept { return maskTexture; }
    OverlayModifiedTexture& getOverlay() noexcept { return overlay; }

    QIX_CLASS(MotionBlurLayerModifier, PreRasterizableLayerModifier,
              .members = {{QIX_MEMBER(modifiers)},
                          {QIX_MEMBER(quality), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(blendingMode), .attributes = {{"default", "\"screen\""}}},
                          {QIX_MEMBER(sourceLevel), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(feedbackLevel), .attributes = {{"default", "0.8"}}},
                          {QIX_MEMBER(skipFrames), .attributes = {{"default", "0"}}}})

private:
    unsigned currentIndex = 0;
    MotionBlurMaskTexture maskTexture;
    OverlayModifiedTexture overlay;
    std::array<FrameBufferRenderer, 2> accumulation;
};
} // namespace kavel
