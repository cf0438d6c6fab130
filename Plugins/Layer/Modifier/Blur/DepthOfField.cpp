#include <Plugins/Layer/Modifier/Blur/DepthOfField.h>

#include <KavelSDK/Layer/Canvas.h>

#include <algorithm>

namespace kavel
{
DepthOfFieldLayerModifier::DepthOfFieldLayerModifier()
{
    decomposer.setOwner(this);
    recomposer.setOwner(this);
    // Every layer is read again within the frame.
    for (FrameBufferRenderer& target : targets)
        target.skipFlush = true;
}

const char* DepthOfFieldLayerModifier::getTargetSuffix(Target target)
{
    switch (target)
    {
        case nearLayer: return " Near";
        case focusLayer: return " Focus";
        case farLayer: return " Far";
        case blurredNearLayer: return " Near Blurred";
        case blurredFarLayer: return " Far Blurred";
        case numTargets: break;
    }
    return "";
}

bool DepthOfFieldLayerModifier::onPreload()
{
    // The frame buffers are made at the first draw, at the canvas's size.
    const juce::String path = getPath();
    for (int i = 0; i < numTargets; ++i)
        targets[i].initialize(getGraphicsContext(), this, path + getTargetSuffix(static_cast<Target>(i)), false);
    return PreRasterizableLayerModifier::onPreload();
}

void DepthOfFieldLayerModifier::onUnload()
{
    PreRasterizableLayerModifier::onUnload();
    for (FrameBufferRenderer& target : targets)
        target.release();
}

void DepthOfFieldLayerModifier::prepareTarget(FrameBufferRenderer& target, const glm::ivec2& resolution)
{
    target.setResolution(resolution.x, resolution.y);
    graphics::FrameBufferParameters& parameters = target.parameters;
    if (parameters.renderTargets.isEmpty())
        parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                        graphics::PixelComponents::colorWithAlpha, graphics::PixelType::clamped8Bits,
                                        false, true, graphics::CubeFace::positiveX);
}

Texture* DepthOfFieldLayerModifier::cut(Target target, double nearOffset, double nearSize, double farOffset,
                                        double farSize)
{
    decomposer.range.setValues(nearOffset, nearSize, farOffset, farSize);
    return targets[target].renderTexture(&decomposer);
}

Texture* DepthOfFieldLayerModifier::modify(const LayerTexture& input)
{
    Texture* source = preRasterizeIfNeeded(input);
    DepthMap* depth = input.depthMap;
    Texture* mask = applyMasks(input);
    if (source == nullptr || depth == nullptr)
        return nullptr;
    decomposer.inputTexture.set(source, true);
    decomposer.depthMap.set(depth, true);
    decomposer.maskTexture.set(mask, true);

    const glm::ivec2 resolution = input.canvas != nullptr ? getRenderResolution(*input.canvas) : glm::ivec2(1024);
    for (FrameBufferRenderer& target : targets)
        prepareTarget(target, resolution);

    const double d = focalDistance.getValue();
    const double h = focalRegion.getValue() * 0.5;
    const double n = std::max(nearTransition.getValue(), shortestTransition);
    const double f = std::max(farTransition.getValue(), shortestTransition);
    Texture* nearCut = cut(nearLayer, -1.0, 1.0, d - h - n, 1.0 / n);
    Texture* focusCut = cut(focusLayer, d - h - n, 1.0 / n, d + h, 1.0 / f);
    Texture* farCut = cut(farLayer, d + h, 1.0 / f, 1.0, -1.0);

    if (!visualizeLayers.getValue() || blurLayerVisualization.getValue())
    {
        // The same blur serves both layers, near first; each blurred layer
        // is drawn before the blur's passes run again.
        const auto blurInto = [&](Texture* layer, Target target) -> Texture* {
            if (layer == nullptr)
                return nullptr;
            Texture* blurred = callModify(blurModifier, {layer, input.depthMap, input.canvas});
            return blurred != nullptr ? targets[target].renderTexture(blurred) : nullptr;
        };
        nearCut = blurInto(nearCut, blurredNearLayer);
        farCut = blurInto(farCut, blurredFarLayer);
    }
    if (nearCut == nullptr || farCut == nullptr)
        return nullptr;

    recomposer.visualizeLayers.setValue(visualizeLayers.getValue(), true);
    recomposer.inputTexture.set(source, true);
    recomposer.maskTexture.set(applyMasks(input), true);
    recomposer.nearTexture.set(nearCut, true);
    recomposer.focusTexture.set(focusCut, true);
    recomposer.farTexture.set(farCut, true);
    return &recomposer;
}
} // namespace kavel
