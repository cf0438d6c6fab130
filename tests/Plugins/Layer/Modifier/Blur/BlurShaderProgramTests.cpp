// The programs a renderer generates from the blur family's passes, its final
// mix and the anti-aliasing pass the reference compiler, vertex and fragment
// stages linked.

#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"

#include <Plugins/Layer/Modifier/Blur/AntiAliasing.h>
#include <Plugins/Layer/Modifier/Blur/BlurLayerModifier.h>
#include <Plugins/Layer/Modifier/Blur/BlurShapes.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using BlurShaderProgram = modifiertest::ModifierShaderProgram;

TEST_F(BlurShaderProgram, EverySourceIsRegisteredAndCompilesAsAUnit)
{
    expectSourcesRegistered(
        {"StepBlurTexture", "Kernel1dStepBlurTexture", "FinalBlurTexture", "AntiAliasingModifiedTexture"});
}

TEST_F(BlurShaderProgram, EveryPassOfTheSeparableAndDirectionalShapesTheFinalMixAndTheAntiAliasingValidates)
{
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.5f, 0.5f, 1.0f}});
    kavel::UniformTexture mask;
    qix::Float32Buffer kernel;
    kernel.resize(16, false);
    kavel::fillGaussianKernel(kernel);

    kavel::GaussianBlurShape gaussian;
    kavel::BlurShape::configureStepTexture(gaussian.getHorizontalPass(), &input.texture, kernel, {0.01f, 0.0f});
    validate("horizontal pass", &gaussian.getHorizontalPass());
    kavel::BlurShape::configureStepTexture(gaussian.getVerticalPass(), &gaussian.getHorizontalPass(), kernel,
                                           {0.0f, 0.01f});
    validate("vertical pass over the horizontal one", &gaussian.getVerticalPass());

    const auto directional = layerplugintest::makeByName<kavel::DirectionalBlurShape>("DirectionalBlurShape");
    ASSERT_NE(directional.get(), nullptr);
    kavel::StepBlurTexture* step = directional->getShader();
    ASSERT_NE(step, nullptr);
    kavel::BlurShape::configureStepTexture(*step, &input.texture, kernel, {0.01f, 0.01f});
    validate("directional pass", step);

    kavel::FinalBlurTexture mixed;
    mixed.inputTexture.set(&input.texture, false);
    mixed.blurredTexture.set(&gaussian.getVerticalPass(), false);
    mixed.maskTexture.set(&mask, false);
    validate("final mix", &mixed);

    qix::OwnedVector<kavel::LayerModifier> modifiers;
    ASSERT_NE(append(modifiers, "AntiAliasingLayerModifier"), nullptr);
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 9.0f};
    validate("anti-aliasing", kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
