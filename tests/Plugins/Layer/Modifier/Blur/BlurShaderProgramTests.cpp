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
    expectSourcesRegistered({"StepBlurTexture", "Kernel1dStepBlurTexture", "RadialStepBlurTexture",
                             "SpinStepBlurTexture", "StarStepBlurTexture", "CircularStepBlurTexture",
                             "CircularBokehStepBlurTexture", "RandomStepBlurTexture", "DiffuseStepBlurTexture",
                             "FirstHexagonalBlurPassFragmentShader", "SecondHexagonalStepBlurTexture",
                             "FinalBlurTexture", "AntiAliasingModifiedTexture"});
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
// The step of each one-pass shape, the second hexagonal pass, and the
// first one's program of two targets on the full-target vertex stage.
TEST_F(BlurShaderProgram, EveryStepProgramAndTheTwoTargetFirstPassValidate)
{
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.5f, 0.5f, 1.0f}});
    qix::Float32Buffer kernel;
    kernel.resize(16, false);
    kavel::fillGaussianKernel(kernel);
    for (const char* name : {"RadialBlurShape", "SpinBlurShape", "StarBlurShape", "CircularBlurShape",
                             "CircularBokehBlurShape", "RandomBlurShape", "DiffuseBlurShape"})
    {
        const auto shape = layerplugintest::makeByName<kavel::BlurShape1d>(name);
        ASSERT_NE(shape.get(), nullptr) << name;
        kavel::StepBlurTexture* step = shape->getShader();
        ASSERT_NE(step, nullptr) << name;
        kavel::BlurShape::configureStepTexture(*step, &input.texture, kernel, {0.01f, 0.01f});
        validate(name, step);
    }
    kavel::HexagonalBlurShape hexagonal;
    kavel::BlurShape::configureStepTexture(hexagonal.getSecondPass(), &input.texture, kernel, {0.01f, 0.01f});
    hexagonal.getSecondPass().inputTexture2.set(&input.texture, false);
    validate("second hexagonal pass", &hexagonal.getSecondPass());

    kavel::FirstHexagonalBlurPassFragmentShader& first = hexagonal.getFirstPass();
    kernel.copyTo(first.kernel);
    first.inputTexture.set(&input.texture, false);
    kavel::Simple2dVertexShader fullTarget;
    const juce::String vertexText = generate(fullTarget, kglsl::VertexStage);
    const juce::String fragmentText = generate(first, kglsl::FragmentStage);
    ASSERT_TRUE(vertexText.isNotEmpty());
    ASSERT_TRUE(fragmentText.isNotEmpty())
        << juce::StringArray(reported.data(), int(reported.size())).joinIntoString("\n");
    const auto validation =
        glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    first.inputTexture.set(nullptr, false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
