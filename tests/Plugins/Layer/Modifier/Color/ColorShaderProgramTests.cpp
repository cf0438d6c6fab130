// The programs a renderer generates from the colour blocks pass the
// reference compiler, vertex and fragment stages linked.

#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using ColorShaderProgram = modifiertest::ModifierShaderProgram;

TEST_F(ColorShaderProgram, EverySourceIsRegisteredAndCompilesAsAUnit)
{
    expectSourcesRegistered({"ColorModifier", "ModifyColorTexture", "ColorFragmentModifier", "TextureChannelFlags",
                             "ColorLevelCurve", "BrightnessContrastGammaColorModifier", "ExposureColorModifier",
                             "InvertColorModifier", "GrayscaleColorModifier", "RedGreenBlueColorModifier"});
}

TEST_F(ColorShaderProgram, EveryProgramOfTheBlocksValidates)
{
    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty());
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.5f, 0.5f, 1.0f}});
    kavel::SimpleCanvas canvas;
    canvas.resolution = {1.0f, 1.0f};
    blend.colorShader.set(&colour, false);

    auto validate = [&](const char* what) {
        SCOPED_TRACE(what);
        validateBlend(vertexText);
    };

    for (const char* className :
         {"BrightnessContrastGammaLayerModifier", "ExposureLayerModifier", "InvertLayerModifier",
          "GrayscaleLayerModifier", "RedGreenBlueLayerModifier", "LevelCurveProbeLayerModifier"})
    {
        qix::OwnedVector<kavel::LayerModifier> modifiers;
        append(modifiers, className);
        colour.texture.set(kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}), false);
        validate(className);
    }

    // Three chained, and a fragment modifier beside them.
    qix::OwnedVector<kavel::LayerModifier> chained;
    for (const char* className :
         {"BrightnessContrastGammaLayerModifier", "InvertLayerModifier", "GrayscaleLayerModifier"})
        append(chained, className);
    colour.texture.set(kavel::applyLayerModifiers(chained, {&input.texture, nullptr, &canvas}), false);
    auto fragment = layerplugintest::makeByName<kavel::ColorFragmentModifier>("ExposureFragmentModifier");
    ASSERT_NE(fragment.get(), nullptr);
    ASSERT_TRUE(fragment->onPreload());
    blend.fragmentModifiers.add(fragment.get(), false, true);
    validate("three chained modifiers and an exposure fragment modifier");
    blend.fragmentModifiers.clear(false);
    colour.texture.set(nullptr, false);
    blend.colorShader.set(nullptr, false);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
