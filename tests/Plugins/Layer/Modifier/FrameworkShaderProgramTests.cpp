// The programs a renderer generates from the framework's textures, the
// position and modified-texture modifiers and the "2D Transform" modifier
// pass the reference compiler, vertex and fragment stages linked.

#include "Plugins/Layer/Modifier/ModifierTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/Layer/Modifier/Distort/Transform2dLayerModifier.h>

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
class FrameworkShaderProgram : public modifiertest::ModifierDrawing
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

    // The program drawing the texture full-frame validates.
    void validate(const char* what, kavel::Texture* texture)
    {
        SCOPED_TRACE(what);
        ASSERT_NE(texture, nullptr);
        const juce::String vertexText = generate(vertex, kglsl::VertexStage);
        ASSERT_TRUE(vertexText.isNotEmpty());
        blend.colorShader.set(&colour, false);
        colour.texture.set(texture, false);
        const juce::String fragmentText = generate(blend, kglsl::FragmentStage);
        colour.texture.set(nullptr, false);
        blend.colorShader.set(nullptr, false);
        ASSERT_TRUE(fragmentText.isNotEmpty())
            << juce::StringArray(reported.data(), int(reported.size())).joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    }

    kavel::GraphicsRendererGlobals globals;
    kavel::GraphicsRendererWithoutGSVertexShader vertex;
    kavel::AlphaPremulBlendFragmentShader blend;
    kavel::TextureFragmentColorShader colour;
};

TEST_F(FrameworkShaderProgram, EverySourceIsRegisteredAndCompilesAsAUnit)
{
    kglsl::ShaderLibrary& shaders = *gpu().getShaderLibrary();
    for (const char* name : {"MaskMixedTexture", "ModifiedTexture", "SimpleModifiedTexture"})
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

TEST_F(FrameworkShaderProgram, EveryProgramOfTheFrameworksTexturesAndModifiersValidates)
{
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.5f, 0.5f, 1.0f}});
    kavel::UniformTexture other, mask;
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 9.0f};

    kavel::MaskMixedTexture mixed;
    mixed.inputTexture1.set(&input.texture, false);
    mixed.inputTexture2.set(&other, false);
    mixed.maskTexture.set(&mask, false);
    validate("mask-mixed texture", &mixed);

    kavel::SimpleModifiedTexture simple;
    simple.inputTexture.set(&input.texture, false);
    simple.modifiedTexture.set(&other, false);
    simple.maskTexture.set(&mask, false);
    validate("simple modified texture", &simple);

    for (const char* className :
         {"ModifiedTextureLayerModifier(MarkerModifiedTexture)", "ModifiedTextureLayerModifier(NineTapModifiedTexture)",
          "ShaderPositionLayerModifier(ShiftTestTransform)", "Transform2dLayerModifier"})
    {
        qix::OwnedVector<kavel::LayerModifier> modifiers;
        kavel::LayerModifier* modifier = append(modifiers, className);
        ASSERT_NE(modifier, nullptr);
        if (auto* position = dynamic_cast<kavel::ShaderPositionLayerModifier*>(modifier))
        {
            ASSERT_NE(position->getShader(), nullptr);
        }
        validate(className, kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas}));
    }

    // A turned "2D Transform" over a nine-lookup block over a shift: one chain.
    qix::OwnedVector<kavel::LayerModifier> chained;
    auto* shift =
        append<kavel::ShaderPositionLayerModifier>(chained, "ShaderPositionLayerModifier(ShiftTestTransform)");
    ASSERT_NE(shift, nullptr);
    ASSERT_NE(shift->getShader(), nullptr);
    append(chained, "ModifiedTextureLayerModifier(NineTapModifiedTexture)");
    auto* turned = append<kavel::Transform2dLayerModifier>(chained, "Transform2dLayerModifier");
    ASSERT_NE(turned, nullptr);
    ASSERT_TRUE(layerplugintest::loadText(*turned, "{frame = => 'Parametric2dPlacement {rotation = 0.5}}"));
    validate("three chained modifiers", kavel::applyLayerModifiers(chained, {&input.texture, nullptr, &canvas}));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
