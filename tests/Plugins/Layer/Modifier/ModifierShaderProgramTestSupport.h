#pragma once

// The programs a renderer generates from the modifier module's textures,
// checked with the reference compiler: the renderer's vertex stage and the
// fragment stage that draws a texture, linked.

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

#include <initializer_list>
#include <string>

namespace modifiertest
{
class ModifierShaderProgram : public ModifierDrawing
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

    // The program of the blend shader as it stands validates.
    void validateBlend(const juce::String& vertexText)
    {
        const juce::String fragmentText = generate(blend, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty())
            << juce::StringArray(reported.data(), int(reported.size())).joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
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
        validateBlend(vertexText);
        colour.texture.set(nullptr, false);
        blend.colorShader.set(nullptr, false);
    }

    // Each class's source is the shader library's unit of its name, and
    // compiles on its own.
    void expectSourcesRegistered(std::initializer_list<const char*> classNames)
    {
        kglsl::ShaderLibrary& shaders = *gpu().getShaderLibrary();
        for (const char* name : classNames)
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

    kavel::GraphicsRendererGlobals globals;
    kavel::GraphicsRendererWithoutGSVertexShader vertex;
    kavel::AlphaPremulBlendFragmentShader blend;
    kavel::TextureFragmentColorShader colour;
};
} // namespace modifiertest
