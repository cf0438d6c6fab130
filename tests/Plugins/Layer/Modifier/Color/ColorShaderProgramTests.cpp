// The programs a renderer generates from the colour blocks pass the
// reference compiler, vertex and fragment stages linked.

#include "Plugins/Layer/Modifier/ModifierTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/BlendingMode/BlendFragmentShaders.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/KglslShader.h>

#include <kglsl/ProgramSignature.h>
#include <kglsl/ShaderLibrary.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class ColorShaderProgram : public modifiertest::ModifierDrawing
{
protected:
    juce::String generate(qix::Object& object, int32_t stage)
    {
        const auto signature = gpu().createProgramSignature(&object, stage, false, &globals);
        if (signature == nullptr)
            return {};
        graphics::KglslShader shader(stage);
        return shader.generate(*gpu().getShaderLibrary(), *signature) ? shader.getSource() : juce::String();
    }

    kavel::GraphicsRendererGlobals globals;
    kavel::GraphicsRendererWithoutGSVertexShader vertex;
    kavel::AlphaPremulBlendFragmentShader blend;
    kavel::TextureFragmentColorShader colour;
};

TEST_F(ColorShaderProgram, EverySourceIsRegisteredAndCompilesAsAUnit)
{
    kglsl::ShaderLibrary& shaders = *gpu().getShaderLibrary();
    for (const char* name : {"ColorModifier", "ModifyColorTexture", "ColorFragmentModifier", "TextureChannelFlags",
                             "ColorLevelCurve", "BrightnessContrastGammaColorModifier", "ExposureColorModifier",
                             "InvertColorModifier", "GrayscaleColorModifier", "RedGreenBlueColorModifier"})
    {
        SCOPED_TRACE(name);
        const std::string unit = std::string(name) + ".kglsl";
        const auto found = shaders.units.find(unit);
        ASSERT_NE(found, shaders.units.end());
        EXPECT_EQ(found->second->source, qix::findClass(name)->getTextAttribute("shaderSourceCode").toStdString());
        EXPECT_NE(shaders.getCompiledUnit(unit), nullptr);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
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
        const juce::String fragmentText = generate(blend, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty())
            << juce::StringArray(reported.data(), int(reported.size())).joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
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
