#include <Plugins/Layer/Modifier/Blur/BlurLayerModifier.h>

#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Layer/Canvas.h>
#include <KavelSDK/Layer/DeclaredDefault.h>
#include <KavelSDK/Type/CanvasValue.h>

#include <qix/core/ClassDeclaration.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// A side of a canvas size as a fraction of the canvas: an amount still
// waiting in pixels is taken against the canvas's side in pixels.
float canvasFraction(CanvasValue* value, int pixels)
{
    if (value == nullptr)
        return 0.0f;
    if (value->isWaiting() && value->getPendingUnit() == CanvasUnit::pixels)
        return static_cast<float>(value->getPendingAmount() / static_cast<double>(std::max(pixels, 1)));
    return static_cast<float>(value->getResolvedValue());
}
} // namespace

BlurSamplesParameters::BlurSamplesParameters()
{
    loadDeclaredDefault(getStaticClass(), "distance", distance);
    downSampling.width.setValue(DownSamplingFactor::oneOverFour);
    downSampling.height.setValue(DownSamplingFactor::oneOverFour);
}

qix::Object* BlurSamplesParameters::getVariableByName(const juce::String& name) const
{
    if (name == "size")
        return const_cast<qix::PositiveInteger*>(&number);
    if (name == "baseSize")
        return const_cast<Canvas2dSize*>(&distance);
    return qix::Object::getVariableByName(name);
}

// The class object of the blur modifier: its `sourceLevel` is the member of
// its final texture.
class BlurLayerModifier::BlurLayerModifierClass : public qix::DeclaredClass<BlurLayerModifier>
{
public:
    void declareVariables(qix::ExecutionContext& context) override
    {
        qix::DeclaredClass<BlurLayerModifier>::declareVariables(context);
        sourceLevelIndex = findVariableIndex("sourceLevel");
    }

    qix::Object* getVariable(qix::Object* instance, int index) const override
    {
        if (instance != nullptr && index == sourceLevelIndex)
            return &static_cast<BlurLayerModifier*>(instance)->finalTexture.sourceLevel;
        return qix::DeclaredClass<BlurLayerModifier>::getVariable(instance, index);
    }

private:
    int sourceLevelIndex = -1;
};

qix::Class* BlurLayerModifier::createBlurLayerModifierClass()
{
    return new BlurLayerModifierClass();
}

BlurLayerModifier::BlurLayerModifier()
{
    shape.set(new GaussianBlurShape(), false);
    finalTexture.sourceLevel.setOwner(this);
    downSampler.skipFlush = true;
}

double BlurLayerModifier::computeGain(double brightness)
{
    return brightness < 0.0 ? brightness + 1.0 : std::exp(1.5 * brightness);
}

Texture* BlurLayerModifier::modify(const LayerTexture& input)
{
    BlurShape* blurShape = shape.get();
    if (blurShape == nullptr || input.texture == nullptr)
        return nullptr;
    const glm::ivec2 resolution = input.canvas != nullptr ? getRenderResolution(*input.canvas) : glm::ivec2(1024);
    const double fx = getDownSamplingRatio(samples.downSampling.width.getValue());
    const double fy = getDownSamplingRatio(samples.downSampling.height.getValue());
    downSampler.setResolution(std::max(1, roundedPixels(resolution.x * fx)),
                              std::max(1, roundedPixels(resolution.y * fy)));
    graphics::FrameBufferParameters& parameters = downSampler.parameters;
    if (parameters.renderTargets.isEmpty())
        parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                        graphics::PixelComponents::colorWithAlpha, pixelType.getValue(), false, true,
                                        graphics::CubeFace::positiveX);
    else if (auto* color = dynamic_cast<graphics::ColorRenderTargetParameters*>(parameters.renderTargets[0]))
        color->type.setValue(pixelType.getValue());

    // An image sampled directly needs no copy at its own resolution.
    Texture* source = input.texture;
    if (fx != 1.0 || fy != 1.0 || dynamic_cast<Sampler2dTexture*>(input.texture) == nullptr)
    {
        source = downSampler.renderTexture(input.texture);
        if (source == nullptr)
            return nullptr;
    }
    const int64_t number = std::min<int64_t>(samples.number.getValue(), BlurSamplesParameters::maxSteps);
    if (number <= 0)
        return source;

    if (kernelOutOfDate)
    {
        kernel.resize(static_cast<uint64_t>(number) + 1, true);
        if (!blurShape->computeKernel(kernel))
            return nullptr;
        kernelOutOfDate = false;
        kernel.changed();
    }

    const glm::vec2 distance(canvasFraction(samples.distance.getWidthValueObject(), resolution.x),
                             canvasFraction(samples.distance.getHeightValueObject(), resolution.y));
    blurring = true;
    Texture* blurred = blurShape->applyBlur(parameters, source, kernel, distance);
    blurring = false;
    if (blurred == nullptr)
        return nullptr;

    finalTexture.additionalBrightness.setValue(computeGain(additionalBrightness.getValue()), true);
    finalTexture.inputTexture.set(input.texture, true);
    finalTexture.blurredTexture.set(blurred, true);
    finalTexture.maskTexture.set(applyMasks(input), true);
    finalTexture.clearHelpers();
    return &finalTexture;
}

bool BlurLayerModifier::onPreload()
{
    downSampler.initialize(getGraphicsContext(), this, juce::String(), false);
    return LayerModifier::onPreload();
}

void BlurLayerModifier::onUnload()
{
    LayerModifier::onUnload();
    downSampler.release();
}

void BlurLayerModifier::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if ((variable == &shape && !blurring) || origin == &samples.number)
        kernelOutOfDate = true;
    LayerModifier::variableChanged(variable, origin);
}

qix::Object* BlurLayerModifier::getVariableByName(const juce::String& name) const
{
    if (name == "size")
        return const_cast<BlurSamplesParameters*>(&samples);
    if (name == "lightness")
        return const_cast<qix::SignedPercentage*>(&additionalBrightness);
    return LayerModifier::getVariableByName(name);
}
} // namespace kavel
