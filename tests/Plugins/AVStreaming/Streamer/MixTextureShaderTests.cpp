// The mix texture on a Mesa context: its source compiles, its program
// validates, and drawn into a float target it gives the premultiplied mix of
// its two inputs computed here on the CPU from the same texels.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <Plugins/AVStreaming/Streamer/AVStreamingStreamerLibrary.h>
#include <Plugins/AVStreaming/Streamer/MixTexture.h>

#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

#include <graphics/ColorBuffer.h>
#include <graphics/PixelBuffer.h>
#include <graphics/Vector.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
#define MIX_TEXTURE_SHADER_TEST_TYPES                                                                                  \
    "\"struct MixTextureShaderTypesVertexIn { vec2 position; vec4 color; };\n"                                         \
    "struct MixTextureShaderTypesVertexOut { vec4 position; vec4 color; vec2 uv; };\n\""

class MixTextureShaderTypes : public qix::Object
{
    QIX_CLASS(MixTextureShaderTypes, Object,
              .attributes = {{"shaderIncludeMixTextureShaderTypes", MIX_TEXTURE_SHADER_TEST_TYPES}})
};

class MixTextureShaderVertex : public qix::Object
{
    QIX_CLASS(MixTextureShaderVertex, Object,
              .attributes = {{"shaderSourceCode", "\"#include \\\"MixTextureShaderTypes.kglsl\\\"\n"
                                                  "struct MixTextureShaderVertex { "
                                                  "MixTextureShaderTypesVertexOut "
                                                  "kglslMain(MixTextureShaderTypesVertexIn v) {\n"
                                                  "  MixTextureShaderTypesVertexOut o; o.position = "
                                                  "vec4(v.position, 0.0, 1.0);\n"
                                                  "  o.color = v.color; o.uv = v.position * 0.5 + 0.5; return "
                                                  "o; } };\n\""}})
};

// Looks its texture up at uv, with derivative columns of one texel.
class MixTextureShaderStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::Texture> texture;

    QIX_CLASS(MixTextureShaderStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"MixTextureShaderTypes.kglsl\\\"\n"
                              "#include \\\"Texture.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct MixTextureShaderStage { Texture texture;\n"
                              "  ColorFragmentOutputAttributes kglslMain(MixTextureShaderTypesVertexOut v) {\n"
                              "    mat3 c = mat3(vec3(0.125, 0.0, 0.0), vec3(0.0, 0.25, 0.0), vec3(v.uv, 1.0));\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = texture.compute(c);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(texture)}})
};

// The streamer's registry, then the test's stages.
class MixTextureShaderLibrary : public qix::Library
{
public:
    MixTextureShaderLibrary()
    {
        addSubLibrary(kavel::createAVStreamingStreamerLibrary());
        declare<MixTextureShaderTypes>();
        declare<MixTextureShaderVertex>();
        declare<MixTextureShaderStage>();
    }
    ~MixTextureShaderLibrary() override { removeEverything(); }
    juce::String getName() const override { return "MixTextureShaderTest"; }
};

constexpr int mixWidth = 8;
constexpr int mixHeight = 4;

// Texel (column, row) of image 1 or 2 as blue-green-red-alpha bytes. Where
// (column + row) % 4 is 0 both are transparent.
std::array<uint8_t, 4> mixTexel(int image, int column, int row)
{
    static const uint8_t alphas1[] = {0, 64, 128, 255};
    static const uint8_t alphas2[] = {0, 255, 96, 32};
    const int k = (column + row) % 4;
    if (image == 1)
        return {200, static_cast<uint8_t>(40 + 50 * row), static_cast<uint8_t>(16 + 28 * column), alphas1[k]};
    return {static_cast<uint8_t>(30 * column), 90, static_cast<uint8_t>(250 - 60 * row), alphas2[k]};
}

glm::vec4 mixTexelColor(int image, glm::vec2 p)
{
    const int column = std::clamp(static_cast<int>(std::floor(p.x * mixWidth)), 0, mixWidth - 1);
    const int row = std::clamp(static_cast<int>(std::floor(p.y * mixHeight)), 0, mixHeight - 1);
    const auto t = mixTexel(image, column, row);
    return glm::vec4(t[2], t[1], t[0], t[3]) / 255.0f;
}

// The premultiplied mix, given back with straight alpha; transparent black
// where the mixed alpha is 0.
glm::vec4 cpuMix(glm::vec4 a, glm::vec4 b, float factor)
{
    const glm::vec4 pa(glm::vec3(a) * a.a, a.a);
    const glm::vec4 pb(glm::vec3(b) * b.a, b.a);
    const glm::vec4 m = pa + (pb - pa) * factor;
    if (m.a <= 0.0f)
        return glm::vec4(0.0f);
    return glm::vec4(glm::vec3(m) / m.a, m.a);
}

class MixTextureShaderTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new MixTextureShaderLibrary(); }

    void TearDown() override
    {
        pixelBuffers.clear();
        SdkShaderTest::TearDown();
    }

    // The image uploaded top to bottom with straight alpha, read texel by
    // texel: nearest, and no anisotropy, so the driver reads each texel as
    // it is.
    void upload(kavel::Sampler2dTexture& texture, int image)
    {
        graphics::PixelFormat format = graphics::PixelFormat::createStandard(true);
        format.setFlag(graphics::PixelFormat::premultipliedFlag, false);
        format.setFlag(graphics::PixelFormat::bottomToTopFlag, false);
        graphics::OwnedColor2dBuffer buffer(format, mixWidth, mixHeight);
        uint8_t* bytes = buffer.beginWrite();
        ASSERT_NE(bytes, nullptr);
        for (int row = 0; row < mixHeight; ++row)
            for (int column = 0; column < mixWidth; ++column)
            {
                const auto t = mixTexel(image, column, row);
                std::copy(t.begin(), t.end(), bytes + row * buffer.getRowSize() + column * 4);
            }
        buffer.endWrite(bytes);
        qix::Ref<graphics::Pixel2dBuffer> made = context->createColorPixel2dBuffer(&buffer, false);
        ASSERT_TRUE(made);
        pixelBuffers.push_back(made);
        texture.setPixelBuffer(made.get());
        texture.sampler.samplingParameters.setFilters(false, false);
        texture.sampler.samplingParameters.anisotropy.setValue(1, false);
    }

    MixTextureShaderVertex vertex;
    std::vector<qix::Ref<graphics::Pixel2dBuffer>> pixelBuffers;
};
} // namespace

TEST_F(MixTextureShaderTest, TheSourceCompilesAndTheProgramValidates)
{
    EXPECT_EQ(registeredSource("MixTexture.kglsl"),
              qix::findClass("MixTexture")->getTextAttribute("shaderSourceCode").toStdString());
    EXPECT_NE(shaders().getCompiledUnit("MixTexture.kglsl"), nullptr);
    kavel::Sampler2dTexture first, second;
    upload(first, 1);
    upload(second, 2);
    kavel::MixTexture mix;
    mix.inputTexture1.set(&first, false);
    mix.inputTexture2.set(&second, false);
    MixTextureShaderStage stage;
    stage.texture.set(&mix, false);
    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    const juce::String fragmentText = generate(stage, kglsl::FragmentStage);
    ASSERT_TRUE(vertexText.isNotEmpty() && fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
    const auto validation =
        glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
    EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
}

// Factor 0 gives the first texture, 1 the second, 0.5 the premultiplied
// mean; where both inputs are transparent the mix is transparent black.
TEST_F(MixTextureShaderTest, TheMixIsThePremultipliedBlendOfItsInputs)
{
    kavel::Sampler2dTexture first, second;
    upload(first, 1);
    upload(second, 2);
    kavel::MixTexture mix;
    mix.inputTexture1.set(&first, false);
    mix.inputTexture2.set(&second, false);
    MixTextureShaderStage stage;
    stage.texture.set(&mix, false);
    for (const float factor : {0.0f, 1.0f, 0.5f, 0.25f})
    {
        SCOPED_TRACE(factor);
        mix.factor.setValue(factor, false);
        const std::vector<glm::vec4> pixels =
            drawFloatTarget(vertex, stage, mixWidth, mixHeight, {1.0f, 1.0f, 1.0f, 1.0f});
        sdkshadertest::expectPixels(
            pixels, mixWidth, mixHeight,
            [&](glm::vec2 p) { return cpuMix(mixTexelColor(1, p), mixTexelColor(2, p), factor); }, 2e-5f);
        // Where the chosen input is not transparent the mix is that input.
        if (factor == 0.0f || factor == 1.0f)
            sdkshadertest::expectPixels(
                pixels, mixWidth, mixHeight,
                [&](glm::vec2 p) {
                    const glm::vec4 chosen = mixTexelColor(factor == 0.0f ? 1 : 2, p);
                    return chosen.a > 0.0f ? chosen : glm::vec4(0.0f);
                },
                2e-5f);
        // Both transparent: (0, 0, 0, 0), not a division by 0.
        ASSERT_FALSE(pixels.empty());
        EXPECT_EQ(pixels[0], glm::vec4(0.0f));
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
