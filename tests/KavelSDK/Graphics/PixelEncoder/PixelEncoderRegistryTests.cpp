// The encoder module's registry: its rows in order, the encoders' members
// and class attributes, and each encoder's source generated through the
// dialect into GLSL that glslangValidator accepts, behind the full-target
// vertex stage.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/PixelEncoder/EncoderFragmentShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>

#include <graphics/KglslShader.h>

#include <kglsl/ShaderLibrary.h>

#include <glm/mat4x4.hpp>

#include <gtest/gtest.h>

#include <span>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
const char* const encoderClasses[] = {
    "EncoderFragmentShader",           "TextureToMuxedFragmentShader",      "TextureToPlanar3dFragmentShader",
    "TextureToPlanar4dFragmentShader", "TextureToMuxedYCoCgFragmentShader", "TextureToMuxedUYVY422FragmentShader"};

class PixelEncoderRegistryTest : public sdkshadertest::SdkShaderTest
{
protected:
    class NoTestClasses : public qix::Library
    {
    public:
        juce::String getName() const override { return "PixelEncoderRegistryTest"; }
    };
    qix::Library* createTestLibrary() override { return new NoTestClasses(); }

    static qix::Library* encoderLibrary()
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        for (int i = 0; i < top.getNumSubLibraries(); ++i)
            if (qix::Library* sdk = top.getSubLibrary(i); sdk->getName() == "KavelSDK")
                if (qix::Library* graphics = sdk->findSubLibrary("Graphics"))
                    return graphics->findSubLibrary("PixelEncoder");
        return nullptr;
    }
};

TEST_F(PixelEncoderRegistryTest, TheSevenRowsInOrderEachWithItsSourceAndNoOtherAttribute)
{
    const qix::Library* library = encoderLibrary();
    ASSERT_NE(library, nullptr);
    const sdktest::CatalogueRow rows[] = {
        {"EncoderVertexToFragmentAttributes", "Object"},
        {"EncoderFragmentShader", "FragmentShader"},
        {"TextureToMuxedFragmentShader", "EncoderFragmentShader"},
        {"TextureToPlanar3dFragmentShader", "EncoderFragmentShader"},
        {"TextureToPlanar4dFragmentShader", "EncoderFragmentShader"},
        {"TextureToMuxedYCoCgFragmentShader", "EncoderFragmentShader"},
        {"TextureToMuxedUYVY422FragmentShader", "EncoderFragmentShader"},
    };
    sdktest::expectCatalogueRows(*library, rows);
    for (const sdktest::CatalogueRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        const qix::Class* c = qix::findClass(row.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getVersion(), 0);
        EXPECT_EQ(c->getTextAttribute("shaderSourceCodeOrigin"),
                  "KavelSDK/Graphics/PixelEncoder/" + juce::String(row.name) + ".kglsl");
        EXPECT_EQ(registeredSource(std::string(row.name) + ".kglsl"),
                  c->getTextAttribute("shaderSourceCode").toStdString());
        EXPECT_NE(shaders().getCompiledUnit(std::string(row.name) + ".kglsl"), nullptr);
        juce::StringArray own;
        for (int i = 0; i < c->getAttributes().size(); ++i)
            own.add(c->getAttributes().getEntryName(i));
        own.sort(false);
        EXPECT_EQ(own.joinIntoString(" "), "shaderSourceCode shaderSourceCodeOrigin");
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(PixelEncoderRegistryTest, TheEncodersShareTheMembersOfTheBaseWithTheirInitialValues)
{
    const sdktest::MemberRow members[] = {
        {"inputTexture", "WeakPointer(Texture)"}, {"colorSpace", "Matrix4d"},      {"alphaScaleFactor", "Real"},
        {"blackOpaqueBackGround", "Boolean"},     {"premultiplyAlpha", "Boolean"}, {"verticalFlip", "Boolean"},
        {"outputResolution", "PixelSize"},
    };
    for (const char* name : encoderClasses)
    {
        SCOPED_TRACE(name);
        sdktest::expectMemberRows(qix::findClass(name), members);
        const qix::Ref<qix::Object> made(qix::findClass(name)->createObject());
        auto* shader = dynamic_cast<kavel::EncoderFragmentShader*>(made.get());
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->inputTexture.get(), nullptr);
        EXPECT_TRUE(shader->colorSpace.isIdentity());
        EXPECT_EQ(shader->alphaScaleFactor.getValue(), 0.0);
        EXPECT_FALSE(shader->blackOpaqueBackGround.getValue());
        EXPECT_FALSE(shader->premultiplyAlpha.getValue());
        EXPECT_FALSE(shader->verticalFlip.getValue());
        EXPECT_EQ(shader->outputResolution.width.getValue(), 0);
        EXPECT_EQ(shader->outputResolution.height.getValue(), 0);
    }
}

TEST_F(PixelEncoderRegistryTest, EachEncoderGeneratesGlslThatTheReferenceCompilerAccepts)
{
    kavel::GraphicsRendererGlobals globals;
    kavel::Simple2dVertexShader vertex;
    kavel::UniformTexture input;
    const auto signature = [&](qix::Object& object, int32_t stage) {
        const auto made = context->createProgramSignature(&object, stage, false, &globals);
        if (made == nullptr)
            return juce::String();
        graphics::KglslShader shader(stage);
        return shader.generate(shaders(), *made) ? shader.getSource() : juce::String();
    };
    const juce::String vertexText = signature(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    // The base has no entry function: only the concrete encoders make programs.
    for (const char* name : std::span(encoderClasses).subspan(1))
    {
        SCOPED_TRACE(name);
        const qix::Ref<qix::Object> made(qix::findClass(name)->createObject());
        auto* shader = dynamic_cast<kavel::EncoderFragmentShader*>(made.get());
        ASSERT_NE(shader, nullptr);
        shader->inputTexture.set(&input, false);
        const juce::String fragmentText = signature(*shader, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        EXPECT_TRUE(fragmentText.startsWith("#version 330")) << fragmentText.substring(0, 40);
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
        bool changed = false;
        EXPECT_TRUE(context->bindShaderProgram(&vertex, nullptr, shader, nullptr, &globals, changed))
            << reports.joinIntoString("\n");
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
