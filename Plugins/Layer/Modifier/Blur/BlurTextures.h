#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>

#include <Plugins/Layer/Modifier/Blur/FinalBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/Kernel1dStepBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/StepBlurTexture.kglsl.h>

#include <graphics/ShaderSourceCode.h>
#include <graphics/Vector.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Real.h>

// The textures a blur draws: one pass of samples over an input (the step
// textures, one class per sampling pattern) and the final mix of the
// blurred picture with the source.

namespace kavel
{
// One pass of a blur: `size` is the step between two samples in texture
// coordinates, `kernel` the weight of each sample. A pass costs a lookup of
// its input per kernel entry, plus the class's "costPerLookup" (0.1 when it
// declares none) per entry and its base cost.
class StepBlurTexture : public Texture
{
public:
    qix::WeakPointer<Texture> inputTexture;
    graphics::Vector2d size;
    qix::Float32Buffer kernel;

    void computeLookupInfo() override;
    double getLookupCost() override;

    QIX_CLASS(StepBlurTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Blur_StepBlurTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Blur/StepBlurTexture.kglsl\""}},
              .members = {{QIX_MEMBER(inputTexture)}, {QIX_MEMBER(size)}, {QIX_MEMBER(kernel)}})

private:
    double costPerLookup = 0.1;
    double ownLookupCost = 1.0;
    bool costRead = false;
    bool costing = false;
};

// The weighted samples on a line through the pixel, centred on it.
class Kernel1dStepBlurTexture : public StepBlurTexture
{
public:
    QIX_CLASS(Kernel1dStepBlurTexture, StepBlurTexture,
              .attributes = {
                  {"shaderSourceCode", shadersource::LayerModifier_Blur_Kernel1dStepBlurTexture},
                  {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Blur/Kernel1dStepBlurTexture.kglsl\""},
                  {"baseLookupCost", "0.3"},
                  {"costPerLookup", "0.3"}})
};

// The step textures of the other sampling patterns: registered with their
// costs, they can be made and stored; their sampling comes with their shapes.
#define KAVEL_DECLARED_STEP_BLUR_TEXTURE(Name, base, perLookup)                                                        \
    class Name : public StepBlurTexture                                                                                \
    {                                                                                                                  \
    public:                                                                                                            \
        QIX_CLASS(Name, StepBlurTexture, .attributes = {{"baseLookupCost", base}, {"costPerLookup", perLookup}})       \
    };

KAVEL_DECLARED_STEP_BLUR_TEXTURE(RadialStepBlurTexture, "0.3", "0.3")
KAVEL_DECLARED_STEP_BLUR_TEXTURE(SpinStepBlurTexture, "0.3", "0.8")
KAVEL_DECLARED_STEP_BLUR_TEXTURE(StarStepBlurTexture, "0.3", "8.0")
KAVEL_DECLARED_STEP_BLUR_TEXTURE(CircularStepBlurTexture, "0.3", "0.5")
KAVEL_DECLARED_STEP_BLUR_TEXTURE(CircularBokehStepBlurTexture, "0.3", "0.5")
KAVEL_DECLARED_STEP_BLUR_TEXTURE(RandomStepBlurTexture, "0.3", "0.5")
KAVEL_DECLARED_STEP_BLUR_TEXTURE(DiffuseStepBlurTexture, "0.7", "1.2")
KAVEL_DECLARED_STEP_BLUR_TEXTURE(SecondHexagonalStepBlurTexture, "0.6", "0.6")

#undef KAVEL_DECLARED_STEP_BLUR_TEXTURE

// The first pass of the hexagonal blur, which writes two pictures at once;
// registered so that it can be made, its shading comes with its shape.
class FirstHexagonalBlurPassFragmentShader : public graphics::FragmentShader
{
public:
    QIX_CLASS(FirstHexagonalBlurPassFragmentShader, FragmentShader)
};

// The blurred picture times its brightness gain, with the source added over
// it at the source level, mixed with the source by the mask's first channel.
// It has the source's resolution, whatever the blur's.
class FinalBlurTexture : public Texture
{
public:
    qix::WeakPointer<Texture> inputTexture;
    qix::WeakPointer<Texture> blurredTexture;
    qix::WeakPointer<Texture> maskTexture;
    qix::Percentage sourceLevel;
    qix::PositiveReal additionalBrightness;

    QIX_CLASS(FinalBlurTexture, Texture,
              .attributes = {{"shaderSourceCode", shadersource::LayerModifier_Blur_FinalBlurTexture},
                             {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Blur/FinalBlurTexture.kglsl\""},
                             {"baseLookupCost", "0.7"}},
              .members = {{QIX_MEMBER(inputTexture)},
                          {QIX_MEMBER(blurredTexture)},
                          {QIX_MEMBER(maskTexture)},
                          {QIX_MEMBER(sourceLevel)},
                          {QIX_MEMBER(additionalBrightness)}})
};
} // namespace kavel
