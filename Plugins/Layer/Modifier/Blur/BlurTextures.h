#pragma once

#include <KavelSDK/Graphics/Texture/Texture.h>

#include <Plugins/Layer/Modifier/Blur/CircularBokehStepBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/CircularStepBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/DiffuseStepBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/FinalBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/FirstHexagonalBlurPassFragmentShader.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/Kernel1dStepBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/RadialStepBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/RandomStepBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/SecondHexagonalStepBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/SpinStepBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/StarStepBlurTexture.kglsl.h>
#include <Plugins/Layer/Modifier/Blur/StepBlurTexture.kglsl.h>

#include <KavelSDK/Type/Canvas2d.h>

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
// coordinates, `kernel` the weight of each sample; the programs are made for
// the kernel's length. A pass costs a lookup of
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
              .members = {{QIX_MEMBER(inputTexture)},
                          {QIX_MEMBER(size)},
                          {QIX_MEMBER(kernel), .attributes = {{"lengthField", "\"kernelLength\""}}}})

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

// The source, its origin and the costs of a step texture.
#define KAVEL_STEP_BLUR_SOURCE(Name, base, perLookup)                                                                  \
    {"shaderSourceCode", shadersource::LayerModifier_Blur_##Name},                                                     \
        {"shaderSourceCodeOrigin", "\"Plugins/Layer/Modifier/Blur/" #Name ".kglsl\""}, {"baseLookupCost", base},       \
    {                                                                                                                  \
        "costPerLookup", perLookup                                                                                     \
    }

// The weighted samples on the line from `center` through the pixel, the step
// growing with the distance from it: `centering` 0 on both sides of the
// pixel, +1 all towards the centre, -1 all away from it.
class RadialStepBlurTexture : public StepBlurTexture
{
public:
    RadialStepBlurTexture();

    qix::SignedPercentage centering;
    Canvas2dPosition center;

    QIX_CLASS(RadialStepBlurTexture, StepBlurTexture,
              .attributes = {KAVEL_STEP_BLUR_SOURCE(RadialStepBlurTexture, "0.3", "0.3")},
              .members = {{QIX_MEMBER(centering), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(center), .attributes = {{"default", "{x=0.5, y=0.5}"}}}})
};

// The weighted samples on the arc through the pixel around `center`,
// `baseAngle` apart, placed by `centering` as the radial ones.
class SpinStepBlurTexture : public StepBlurTexture
{
public:
    SpinStepBlurTexture();

    qix::PositiveAngle baseAngle{0.008726646};
    qix::SignedPercentage centering;
    Canvas2dPosition center;

    QIX_CLASS(SpinStepBlurTexture, StepBlurTexture,
              .attributes = {KAVEL_STEP_BLUR_SOURCE(SpinStepBlurTexture, "0.3", "0.8")},
              .members = {{QIX_MEMBER(baseAngle), .attributes = {{"default", "0.008726646"}}},
                          {QIX_MEMBER(centering), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(center), .attributes = {{"default", "{x=0.5, y=0.5}"}}}})
};

// Streaks in eight directions, each branch as long as its weight, fading
// along it; `highlights` and `amount` favour bright samples.
class StarStepBlurTexture : public StepBlurTexture
{
public:
    qix::PositiveReal scale{1.0};
    qix::PositiveAngle rotation;
    qix::PositiveReal highlights{5.0};
    qix::Percentage amount{0.95};
    qix::PositiveReal top{1.0};
    qix::PositiveReal topRight{1.0};
    qix::PositiveReal right{1.0};
    qix::PositiveReal bottomRight{1.0};
    qix::PositiveReal bottom{1.0};
    qix::PositiveReal bottomLeft{1.0};
    qix::PositiveReal left{1.0};
    qix::PositiveReal topLeft{1.0};

    QIX_CLASS(StarStepBlurTexture, StepBlurTexture,
              .attributes = {KAVEL_STEP_BLUR_SOURCE(StarStepBlurTexture, "0.3", "8.0")},
              .members = {{QIX_MEMBER(scale), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(rotation), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(highlights), .attributes = {{"default", "5.0"}, {"maximum", "15.0"}}},
                          {QIX_MEMBER(amount), .attributes = {{"default", "0.95"}}},
                          {QIX_MEMBER(top), .attributes = {{"default", "1.0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(topRight), .attributes = {{"default", "1.0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(right), .attributes = {{"default", "1.0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(bottomRight), .attributes = {{"default", "1.0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(bottom), .attributes = {{"default", "1.0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(bottomLeft), .attributes = {{"default", "1.0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(left), .attributes = {{"default", "1.0"}, {"advanced", "True"}}},
                          {QIX_MEMBER(topLeft), .attributes = {{"default", "1.0"}, {"advanced", "True"}}}})
};

// The weighted samples on a ring `radius` steps around the pixel, which is
// itself not read.
class CircularStepBlurTexture : public StepBlurTexture
{
public:
    qix::PositiveReal radius{10.0};

    QIX_CLASS(CircularStepBlurTexture, StepBlurTexture,
              .attributes = {KAVEL_STEP_BLUR_SOURCE(CircularStepBlurTexture, "0.3", "0.5")},
              .members = {{QIX_MEMBER(radius), .attributes = {{"default", "10.0"}}}})
};

// The mean of samples on a golden-angle spiral, bright ones weighing more.
// `radius` reaches the shader only through the step its shape computes.
class CircularBokehStepBlurTexture : public StepBlurTexture
{
public:
    qix::PositiveReal radius{10.0};
    qix::Boolean randomSampling;
    qix::PositiveReal highlights{5.0};
    qix::Percentage amount{0.95};

    QIX_CLASS(CircularBokehStepBlurTexture, StepBlurTexture,
              .attributes = {KAVEL_STEP_BLUR_SOURCE(CircularBokehStepBlurTexture, "0.3", "0.5")},
              .members = {{QIX_MEMBER(radius), .attributes = {{"default", "10.0"}}},
                          {QIX_MEMBER(randomSampling), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(highlights), .attributes = {{"default", "5.0"}, {"maximum", "15.0"}}},
                          {QIX_MEMBER(amount), .attributes = {{"default", "0.95"}}}})
};

// The weighted samples at points drawn in a disc of n steps around the
// pixel, the same from frame to frame.
class RandomStepBlurTexture : public StepBlurTexture
{
public:
    QIX_CLASS(RandomStepBlurTexture, StepBlurTexture,
              .attributes = {KAVEL_STEP_BLUR_SOURCE(RandomStepBlurTexture, "0.3", "0.5")})
};

// The weighted samples along a walk up the luminance gradient, turned by
// `direction`.
class DiffuseStepBlurTexture : public StepBlurTexture
{
public:
    qix::Angle direction;

    QIX_CLASS(DiffuseStepBlurTexture, StepBlurTexture,
              .attributes = {KAVEL_STEP_BLUR_SOURCE(DiffuseStepBlurTexture, "0.7", "1.2")},
              .members = {{QIX_MEMBER(direction)}})
};

// The second hexagonal pass: the first pass's two pictures blurred one-sided
// in two more directions, weighed 1 to 2.
class SecondHexagonalStepBlurTexture : public StepBlurTexture
{
public:
    qix::WeakPointer<Texture> inputTexture2;

    QIX_CLASS(SecondHexagonalStepBlurTexture, StepBlurTexture,
              .attributes = {KAVEL_STEP_BLUR_SOURCE(SecondHexagonalStepBlurTexture, "0.6", "0.6")},
              .members = {{QIX_MEMBER(inputTexture2)}})
};

#undef KAVEL_STEP_BLUR_SOURCE

// The first pass of the hexagonal blur, which writes two pictures in one
// draw: the one-sided blur along the step's y in the first target, its mean
// with the one-sided blur along the second direction in the second.
class FirstHexagonalBlurPassFragmentShader : public graphics::FragmentShader
{
public:
    qix::WeakPointer<Texture> inputTexture;
    graphics::Vector2d size;
    qix::Float32Buffer kernel;

    QIX_CLASS(FirstHexagonalBlurPassFragmentShader, FragmentShader,
              .attributes = {{"shaderSourceCode",
                              shadersource::LayerModifier_Blur_FirstHexagonalBlurPassFragmentShader},
                             {"shaderSourceCodeOrigin",
                              "\"Plugins/Layer/Modifier/Blur/FirstHexagonalBlurPassFragmentShader.kglsl\""}},
              .members = {{QIX_MEMBER(inputTexture)},
                          {QIX_MEMBER(size)},
                          {QIX_MEMBER(kernel), .attributes = {{"lengthField", "\"kernelLength\""}}}})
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
