#pragma once

#include <Plugins/Layer/Modifier/Blur/BlurShapes.h>
#include <Plugins/Layer/Modifier/Blur/BlurTextures.h>

#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/LayerModifier.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Font.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <glm/vec2.hpp>

namespace kavel
{
// How many steps a blur takes, how far apart and at which resolution: the
// kernel has `number` + 1 entries, and 0 turns the blur off.
class BlurSamplesParameters : public qix::Object
{
public:
    BlurSamplesParameters();

    // The most steps a blur takes: its kernel then just fits the smallest
    // texture buffer every OpenGL 3.3 driver offers (65536 entries). A larger
    // number (up to "+oo") blurs as this one, rather than asking for
    // gigabytes of kernel.
    static constexpr int64_t maxSteps = 65535;

    qix::PositiveInteger number{15};
    Canvas2dSize distance;
    DownSamplingFactors downSampling;

    // Older documents name the number "size" and the distance "baseSize".
    qix::Object* getVariableByName(const juce::String& name) const override;

    QIX_CLASS(BlurSamplesParameters, Object,
              .members = {{QIX_MEMBER(number), .attributes = {{"default", "15"}}},
                          {QIX_MEMBER(distance),
                           .attributes = {{"default", "{width=4.0, height=4.0, linked=True, unit=\"pixels\"}"}}},
                          {QIX_MEMBER(downSampling),
                           .attributes = {{"default", "{width=\"oneOverFour\", height=\"oneOverFour\"}"}}}})
};

// The blur of a layer's picture: the picture drawn at a reduced resolution,
// blurred there by the shape's passes with the kernel the shape computes,
// then mixed with the full-resolution picture by mask and intensity after a
// brightness gain and an optional copy of the source added over it. The
// kernel is computed again only after a change of the shape or of the
// number of samples.
class BlurLayerModifier : public LayerModifier
{
public:
    BlurLayerModifier();

    qix::OwnedPointer<BlurShape> shape;
    BlurSamplesParameters samples;
    qix::SignedPercentage additionalBrightness;
    // The `sourceLevel` member is the final texture's.
    graphics::PixelType pixelType;

    Texture* modify(const LayerTexture& input) override;
    bool onPreload() override;
    void onUnload() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // Older documents name the samples "size" and the brightness "lightness".
    qix::Object* getVariableByName(const juce::String& name) const override;

    FrameBufferRenderer& getDownSampler() noexcept { return downSampler; }
    FinalBlurTexture& getFinalTexture() noexcept { return finalTexture; }
    const qix::Float32Buffer& getKernel() const noexcept { return kernel; }
    bool isKernelOutOfDate() const noexcept { return kernelOutOfDate; }

    // The gain of the blurred picture for a brightness change b: b + 1 below
    // 0, e^(1.5 b) from 0 on.
    static double computeGain(double brightness);

    class BlurLayerModifierClass;
    static qix::Class* createBlurLayerModifierClass();

    QIX_CLASS(BlurLayerModifier, LayerModifier,
              .members = {{QIX_MEMBER(shape), .attributes = {{"default", "=> 'GaussianBlurShape void"}}},
                          {QIX_MEMBER(samples)},
                          {QIX_MEMBER(additionalBrightness), .attributes = {{"default", "0.0"}}},
                          {.name = "sourceLevel", .type = "Percentage"},
                          {QIX_MEMBER(pixelType)}})

private:
    FrameBufferRenderer downSampler;
    FinalBlurTexture finalTexture;
    qix::Float32Buffer kernel;
    bool kernelOutOfDate = true;
    // The shape's passes reconfigure its step textures: no change of the
    // shape's that the kernel depends on.
    bool blurring = false;
};
} // namespace kavel
