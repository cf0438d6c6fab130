#include <Plugins/Layer/Modifier/Blur/MotionBlurLayerModifier.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Layer/Canvas.h>

#include <algorithm>
#include <cstdint>

namespace kavel
{
MotionBlurLayerModifier::MotionBlurLayerModifier()
{
    maskTexture.setOwner(this);
    overlay.setOwner(this);
}

void MotionBlurLayerModifier::update(const FrameInformation& frame)
{
    quality.updateFromCanvas();
    PreRasterizableLayerModifier::update(frame);
}

bool MotionBlurLayerModifier::onPreload()
{
    // The frame buffers are made at the first draw, at the canvas's size.
    for (FrameBufferRenderer& target : accumulation)
        target.initialize(getGraphicsContext(), this, juce::String(), false);
    currentIndex = 0;
    return PreRasterizableLayerModifier::onPreload();
}

void MotionBlurLayerModifier::onUnload()
{
    PreRasterizableLayerModifier::onUnload();
    for (FrameBufferRenderer& target : accumulation)
        target.release();
}

void MotionBlurLayerModifier::onDeactivate()
{
    for (FrameBufferRenderer& target : accumulation)
        if (!target.outputTextures.empty() && target.bindFrameBuffer())
        {
            target.beginRender(glm::vec4(0.0f), false);
            target.endRender(-1);
        }
}

void MotionBlurLayerModifier::acceptMaskVisitor(HelpersHost& visitor)
{
    PreRasterizableLayerModifier::acceptMaskVisitor(visitor);
    for (int i = 0; i < modifiers.size(); ++i)
        if (LayerModifier* modifier = modifiers[i])
            modifier->acceptMaskVisitor(visitor);
}

Texture* MotionBlurLayerModifier::modify(const LayerTexture& input)
{
    const glm::ivec2 resolution = input.canvas != nullptr ? getRenderResolution(*input.canvas) : glm::ivec2(0);
    for (FrameBufferRenderer& target : accumulation)
        target.configure(quality, glm::vec2(resolution), true, false);

    const unsigned written = currentIndex;
    currentIndex = 1u - written;
    FrameBufferRenderer& target = accumulation[written];
    FrameBufferRenderer& previous = accumulation[1u - written];

    Texture* source = preRasterizeIfNeeded(input);
    Texture* mask = applyMasks(input);
    maskTexture.inputTexture.set(source, true);
    maskTexture.maskTexture.set(mask, true);

    Texture* feedback = nullptr;
    if (!previous.outputTextures.empty())
        feedback = applyLayerModifiers(modifiers, {previous.outputTextures[0].get(), input.depthMap, input.canvas});

    if (!target.bindFrameBuffer())
        return nullptr;
    target.beginRender(glm::vec4(0.0f), false);
    GraphicsRenderer& renderer = *target.renderer;
    if (feedback != nullptr)
    {
        renderer.pushBlendingMode(BlendingMode::normal);
        renderer.drawTexture(feedback, feedbackLevel.getValue());
        renderer.popBlendingMode();
    }
    // The period in 64 bits: the largest count still makes a whole period.
    const int64_t period = static_cast<int64_t>(std::max(skipFrames.getValue(), 0)) + 1;
    if (source != nullptr && getCurrentFrameNumber() % period == 0)
    {
        renderer.pushBlendingMode(static_cast<int32_t>(blendingMode.getValue()));
        renderer.drawTexture(&maskTexture, sourceLevel.getValue());
        renderer.popBlendingMode();
    }
    renderer.clearHelpers();
    target.endRender(-1);

    GraphicsStandardResources* resources = renderer.getStandardResources();
    const double level = intensity.getValue();
    overlay.blendingMode.set(resources != nullptr ? resources->getBlendingModeTechnique(BlendingMode::normal) : nullptr,
                             true);
    overlay.maskTexture.set(resources != nullptr ? &resources->fullMaskTexture : nullptr, true);
    overlay.inputTexture.set(source, true);
    overlay.inputLevel.setValue(std::clamp(2.0 - 2.0 * level, 0.0, 1.0), true);
    overlay.modifiedTexture.set(!target.outputTextures.empty() ? target.outputTextures[0].get() : nullptr, true);
    overlay.modifiedLevel.setValue(std::clamp(2.0 * level, 0.0, 1.0), true);
    return &overlay;
}
} // namespace kavel
