// The textures' dialect sources on a real Mesa context: each compiles, the
// program of each concrete struct passes glslangValidator, and drawn into a
// 32-bit float target each lookup gives what its formula says, computed here
// on the CPU from the same bytes and positions. Chains that cannot be made
// (empty pointers, cycles) are reported.

#include "KavelSDK/Graphics/SdkShaderTestSupport.h"
#include "support/GlslangValidation.h"

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLPixelBuffer.h>
#include <graphics/JuceImageColor2dBuffer.h>
#include <graphics/Matrix.h>
#include <graphics/PixelBuffer.h>
#include <graphics/Vector.h>

#include <qix/values/Integer.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
#define TEXTURE_SHADER_TEST_TYPES                                                                                      \
    "\"struct TextureShaderTestVertexIn { vec2 position; vec4 color; };\n"                                             \
    "struct TextureShaderTestVertexOut { vec4 position; vec4 color; vec2 uv; };\n\""

class TextureShaderTestTypes : public qix::Object
{
    QIX_CLASS(TextureShaderTestTypes, Object,
              .attributes = {{"shaderIncludeTextureShaderTestTypes", TEXTURE_SHADER_TEST_TYPES}})
};

class TextureShaderTestVertex : public qix::Object
{
    QIX_CLASS(TextureShaderTestVertex, Object,
              .attributes = {{"shaderSourceCode", "\"#include \\\"TextureShaderTestTypes.kglsl\\\"\n"
                                                  "struct TextureShaderTestVertex { TextureShaderTestVertexOut "
                                                  "kglslMain(TextureShaderTestVertexIn v) {\n"
                                                  "  TextureShaderTestVertexOut o; o.position = "
                                                  "vec4(v.position, 0.0, 1.0);\n"
                                                  "  o.color = v.color; o.uv = v.position * 0.5 + 0.5; return "
                                                  "o; } };\n\""}})
};

// Looks its texture up at p = frame.xy + uv * frame.zw, with the derivative
// columns (derivatives.x, 0, 0) and (0, derivatives.y, 0): plainly, through
// the wrap modes or through the convolution.
class TextureShaderTestStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::Texture> texture;
    graphics::Vector4d frame;
    graphics::Vector2d derivatives;
    qix::Integer lookup;
    graphics::IVector4d wrapModes;
    graphics::Matrix3d kernel;
    graphics::Vector2d step;

    QIX_CLASS(TextureShaderTestStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"TextureShaderTestTypes.kglsl\\\"\n"
                              "#include \\\"Texture.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct TextureShaderTestStage { Texture texture; vec4 frame; vec2 derivatives;\n"
                              "  int lookup; ivec4 wrapModes; mat3 kernel; vec2 step;\n"
                              "  ColorFragmentOutputAttributes kglslMain(TextureShaderTestVertexOut v) {\n"
                              "    mat3 c = mat3(vec3(derivatives.x, 0.0, 0.0), vec3(0.0, derivatives.y, 0.0),\n"
                              "                  vec3(frame.xy + v.uv * frame.zw, 1.0));\n"
                              "    ColorFragmentOutputAttributes o;\n"
                              "    if (lookup == 1) o.color0 = texture.computeWithWrapModes(c, wrapModes);\n"
                              "    else if (lookup == 2) o.color0 = texture.computeConvolution(c, kernel, step);\n"
                              "    else o.color0 = texture.compute(c);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(texture)},
                          {QIX_MEMBER(frame)},
                          {QIX_MEMBER(derivatives)},
                          {QIX_MEMBER(lookup)},
                          {QIX_MEMBER(wrapModes)},
                          {QIX_MEMBER(kernel)},
                          {QIX_MEMBER(step)}})
};

// A fragment colour shader given the attributes of a plain read at uv.
class TextureShaderTestColorStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::FragmentColorShader> colorShader;

    QIX_CLASS(TextureShaderTestColorStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"TextureShaderTestTypes.kglsl\\\"\n"
                              "#include \\\"FragmentColorShader.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct TextureShaderTestColorStage { FragmentColorShader colorShader;\n"
                              "  ColorFragmentOutputAttributes kglslMain(TextureShaderTestVertexOut v) {\n"
                              "    FragmentAttributes a; a.color = v.color; a.windowPosition = vec4(0.0);\n"
                              "    a.orientation = mat3(1.0); a.seed = 0.0; a.age = 0.0;\n"
                              "    a.coordinates = mat3(vec3(0.0), vec3(0.0), vec3(v.uv, 1.0));\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = colorShader.compute(a);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(colorShader)}})
};

// Answers its coordinates: (x / w, y / w, the vertical derivative's y, the
// horizontal derivative's x).
class TextureShaderTestProbe : public kavel::Texture
{
    QIX_CLASS(TextureShaderTestProbe, Texture,
              .attributes = {{"shaderSourceCode", "\"#include \\\"Texture.kglsl\\\"\n"
                                                  "struct TextureShaderTestProbe : Texture { vec4 compute(mat3 c) {\n"
                                                  "  return vec4(c[2].x / c[2].z, c[2].y / c[2].z, c[1].y, c[0].x); "
                                                  "} };\n\""}})
};

class TextureShaderTestLibrary : public qix::Library
{
public:
    TextureShaderTestLibrary()
    {
        declare<TextureShaderTestTypes>();
        declare<TextureShaderTestVertex>();
        declare<TextureShaderTestStage>();
        declare<TextureShaderTestColorStage>();
        declare<TextureShaderTestProbe>();
    }
    juce::String getName() const override { return "TextureBaseShaderTest"; }
};

// The image every sampler case reads: 8 x 4 texels, blue-green-red-alpha
// bytes, alpha cycling through 0, 64, 128 and 255.
constexpr int textureShaderWidth = 8;
constexpr int textureShaderHeight = 4;

std::array<uint8_t, 4> textureShaderTexel(int column, int row)
{
    static const uint8_t alphas[] = {0, 64, 128, 255};
    return {200, static_cast<uint8_t>(40 + 50 * row), static_cast<uint8_t>(16 + 28 * column),
            alphas[(column + row) % 4]};
}

// Memory row `row`, as straight red, green, blue, alpha.
glm::vec4 textureShaderTexelColor(int column, int row)
{
    const auto t = textureShaderTexel(column, row);
    return glm::vec4(t[2], t[1], t[0], t[3]) / 255.0f;
}

graphics::PixelFormat textureShaderFormat(bool premultiplied, bool bottomToTop)
{
    graphics::PixelFormat format = graphics::PixelFormat::createStandard(true);
    format.setFlag(graphics::PixelFormat::premultipliedFlag, premultiplied);
    format.setFlag(graphics::PixelFormat::bottomToTopFlag, bottomToTop);
    return format;
}

void textureShaderFill(graphics::Color2dBuffer& buffer)
{
    uint8_t* bytes = buffer.beginWrite();
    ASSERT_NE(bytes, nullptr);
    for (int row = 0; row < buffer.getHeight(); ++row)
        for (int column = 0; column < buffer.getWidth(); ++column)
        {
            const auto t = textureShaderTexel(column, row);
            std::copy(t.begin(), t.end(), bytes + row * buffer.getRowSize() + column * 4);
        }
    buffer.endWrite(bytes);
}

glm::vec4 textureShaderPremultipliedDecode(glm::vec4 c, glm::vec3 matte)
{
    if (c.a == 0.0f)
        return glm::vec4(0.0f);
    return glm::vec4(matte + (glm::vec3(c) - matte) / c.a, c.a);
}

class TextureBaseShaderTest : public sdkshadertest::SdkShaderTest
{
protected:
    qix::Library* createTestLibrary() override { return new TextureShaderTestLibrary(); }

    void TearDown() override
    {
        buffers.clear();
        pixelBuffers.clear();
        SdkShaderTest::TearDown();
    }

    // The image uploaded in the format, without mip-maps unless asked.
    graphics::Pixel2dBuffer* upload(const graphics::PixelFormat& format, bool mipMaps = false)
    {
        auto* buffer = new graphics::OwnedColor2dBuffer(format, textureShaderWidth, textureShaderHeight);
        buffers.emplace_back(buffer);
        textureShaderFill(*buffer);
        qix::Ref<graphics::Pixel2dBuffer> made = context->createColorPixel2dBuffer(buffer, mipMaps);
        pixelBuffers.push_back(made);
        return made.get();
    }

    // Draws the stage over a target of the image's size.
    std::vector<glm::vec4> draw(qix::Object& stage)
    {
        return drawFloatTarget(vertex, stage, textureShaderWidth, textureShaderHeight, {1.0f, 1.0f, 1.0f, 1.0f});
    }

    // Each pixel against the reference at its position p (as the stage
    // computes it with an identity frame).
    void expectPixels(const std::vector<glm::vec4>& pixels, const std::function<glm::vec4(glm::vec2)>& reference,
                      float tolerance)
    {
        sdkshadertest::expectPixels(pixels, textureShaderWidth, textureShaderHeight, reference, tolerance);
    }

    // The texel a plain read at p lands on, flipped when bottom to top.
    static glm::vec4 texelAt(glm::vec2 p, bool bottomToTop)
    {
        const float v = bottomToTop ? 1.0f - p.y : p.y;
        const int column =
            std::clamp(static_cast<int>(std::floor(p.x * textureShaderWidth)), 0, textureShaderWidth - 1);
        const int row = std::clamp(static_cast<int>(std::floor(v * textureShaderHeight)), 0, textureShaderHeight - 1);
        return textureShaderTexelColor(column, row);
    }

    // Nearest texels and no anisotropy: the driver's footprint filtering then
    // reads each texel as it is, which the references assume.
    static void sampleTexels(graphics::SamplingParameters& parameters)
    {
        parameters.setFilters(false, false);
        parameters.anisotropy.setValue(1, false);
    }

    void identityFrame(TextureShaderTestStage& stage, float dx, float dy)
    {
        stage.frame.setValues(0.0, 0.0, 1.0, 1.0);
        stage.derivatives.x.setValue(dx, false);
        stage.derivatives.y.setValue(dy, false);
    }

    TextureShaderTestVertex vertex;
    std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>> buffers;
    std::vector<qix::Ref<graphics::Pixel2dBuffer>> pixelBuffers;
};
} // namespace

TEST_F(TextureBaseShaderTest, EverySourceCompilesAndEachConcreteProgramValidates)
{
    for (const char* name :
         {"AlphaInterpreter", "IgnoreAlphaInterpreter", "StraightAlphaInterpreter", "PremultipliedAlphaInterpreter",
          "Texture", "LeafTexture", "DecoratorTexture", "HelpersTexture", "Sampler2dTexture", "SamplerRectangleTexture",
          "HelpersTextureWithOpacity", "TextureFragmentColorShader"})
    {
        SCOPED_TRACE(name);
        const std::string unit = std::string(name) + ".kglsl";
        EXPECT_EQ(registeredSource(unit), qix::findClass(name)->getTextAttribute("shaderSourceCode").toStdString());
        EXPECT_NE(shaders().getCompiledUnit(unit), nullptr);
    }

    const juce::String vertexText = generate(vertex, kglsl::VertexStage);
    ASSERT_TRUE(vertexText.isNotEmpty()) << reports.joinIntoString("\n");
    auto validate = [&](qix::Object& fragment, const char* what) {
        SCOPED_TRACE(what);
        const juce::String fragmentText = generate(fragment, kglsl::FragmentStage);
        ASSERT_TRUE(fragmentText.isNotEmpty()) << reports.joinIntoString("\n");
        const auto validation =
            glslangtest::validateGlsl({{vertexText.toStdString(), "vert"}, {fragmentText.toStdString(), "frag"}});
        EXPECT_TRUE(validation.passed) << validation.output << "\n" << fragmentText;
    };

    kavel::Sampler2dTexture sampler2d;
    kavel::SamplerRectangleTexture rectangle;
    kavel::HelpersTexture helpers;
    helpers.texture.set(&sampler2d, false);
    kavel::HelpersTextureWithOpacity withOpacity;
    withOpacity.texture.set(&rectangle, false);
    TextureShaderTestStage stage;
    for (qix::Class* interpreter :
         {kavel::IgnoreAlphaInterpreter::getStaticClass(), kavel::StraightAlphaInterpreter::getStaticClass(),
          kavel::PremultipliedAlphaInterpreter::getStaticClass()})
    {
        kavel::setAlphaInterpreterClass(sampler2d.alphaInterpreter, interpreter);
        kavel::setAlphaInterpreterClass(rectangle.alphaInterpreter, interpreter);
        for (kavel::Texture* texture :
             std::initializer_list<kavel::Texture*>{&sampler2d, &rectangle, &helpers, &withOpacity})
        {
            stage.texture.set(texture, false);
            for (int lookup = 0; lookup < 3; ++lookup)
            {
                stage.lookup.setValue(lookup, false);
                validate(stage,
                         (texture->getClassName() + " " + interpreter->getName() + " lookup " + juce::String(lookup))
                             .toRawUTF8());
            }
        }
    }
    kavel::TextureFragmentColorShader colorShader;
    colorShader.texture.set(&helpers, false);
    TextureShaderTestColorStage colorStage;
    colorStage.colorShader.set(&colorShader, false);
    validate(colorStage, "TextureFragmentColorShader");
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(TextureBaseShaderTest, SamplerTexturesReadAsTheirFormulaSays)
{
    const float dx = 1.0f / textureShaderWidth, dy = 1.0f / textureShaderHeight;
    kavel::Sampler2dTexture straight;
    straight.setPixelBuffer(upload(textureShaderFormat(false, false)));
    kavel::Sampler2dTexture flipped;
    flipped.setPixelBuffer(upload(textureShaderFormat(false, true)));
    kavel::Sampler2dTexture premultiplied;
    premultiplied.setPixelBuffer(upload(textureShaderFormat(true, false)));
    kavel::Sampler2dTexture mattedRed;
    mattedRed.setPixelBuffer(upload(textureShaderFormat(true, false)));
    ASSERT_NE(mattedRed.alphaInterpreter.get(), nullptr);
    static_cast<kavel::PremultipliedAlphaInterpreter*>(mattedRed.alphaInterpreter.get())
        ->mattedWithColor.setRGB(1.0, 0.0, 0.0);
    kavel::Sampler2dTexture ignoring;
    ignoring.setPixelBuffer(upload(textureShaderFormat(false, false)));
    kavel::setAlphaInterpreterClass(ignoring.alphaInterpreter, kavel::IgnoreAlphaInterpreter::getStaticClass());
    kavel::Sampler2dTexture mipMapped;
    mipMapped.setPixelBuffer(upload(textureShaderFormat(false, false), true));
    ASSERT_TRUE(mipMapped.sampler.getPixelBuffer()->hasMipMaps());

    for (kavel::Sampler2dTexture* texture : {&straight, &flipped, &premultiplied, &mattedRed, &ignoring, &mipMapped})
        sampleTexels(texture->sampler.samplingParameters);
    kavel::HelpersTexture helpers;
    helpers.setDecoratedTexture(&straight, false);
    kavel::HelpersTextureWithOpacity withOpacity;
    withOpacity.setDecoratedTextureWithOpacity(&flipped, 0.25, false);

    // The whole image, averaged: what the coarsest level holds.
    glm::vec4 average(0.0f);
    for (int row = 0; row < textureShaderHeight; ++row)
        for (int column = 0; column < textureShaderWidth; ++column)
            average += textureShaderTexelColor(column, row) / float(textureShaderWidth * textureShaderHeight);

    struct Case
    {
        const char* what;
        kavel::Texture& texture;
        glm::vec2 derivatives;
        std::function<glm::vec4(glm::vec2)> reference;
        float tolerance;
    };
    const Case cases[] = {
        {"top to bottom, straight", straight, {dx, dy}, [](glm::vec2 p) { return texelAt(p, false); }, 1e-6f},
        {"bottom to top: flipped", flipped, {dx, dy}, [](glm::vec2 p) { return texelAt(p, true); }, 1e-6f},
        {"premultiplied over black",
         premultiplied,
         {dx, dy},
         [](glm::vec2 p) { return textureShaderPremultipliedDecode(texelAt(p, false), glm::vec3(0.0f)); },
         1e-5f},
        {"premultiplied over red",
         mattedRed,
         {dx, dy},
         [](glm::vec2 p) { return textureShaderPremultipliedDecode(texelAt(p, false), glm::vec3(1.0f, 0, 0)); },
         1e-5f},
        {"alpha ignored",
         ignoring,
         {dx, dy},
         [](glm::vec2 p) {
             glm::vec4 c = texelAt(p, false);
             c.a = 1.0f;
             return c;
         },
         1e-6f},
        {"no derivatives: the plain read",
         mipMapped,
         {0.0f, 0.0f},
         [](glm::vec2 p) { return texelAt(p, false); },
         1e-6f},
        {"one derivative only: the plain read",
         mipMapped,
         {0.0f, 64.0f},
         [](glm::vec2 p) { return texelAt(p, false); },
         1e-6f},
        {"wide derivatives: the coarsest level",
         mipMapped,
         {64.0f, 64.0f},
         [&](glm::vec2) { return average; },
         2.0f / 255.0f},
        {"helpers: the wrapped texture", helpers, {dx, dy}, [](glm::vec2 p) { return texelAt(p, false); }, 1e-6f},
        {"opacity: alpha scaled",
         withOpacity,
         {dx, dy},
         [](glm::vec2 p) {
             glm::vec4 c = texelAt(p, true);
             c.a *= 0.25f;
             return c;
         },
         1e-6f},
    };
    TextureShaderTestStage stage;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        stage.texture.set(&c.texture, false);
        identityFrame(stage, c.derivatives.x, c.derivatives.y);
        expectPixels(draw(stage), c.reference, c.tolerance);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(TextureBaseShaderTest, TheColourShaderScalesTheTexturesAlpha)
{
    kavel::Sampler2dTexture straight;
    straight.setPixelBuffer(upload(textureShaderFormat(false, false)));
    sampleTexels(straight.sampler.samplingParameters);
    kavel::TextureFragmentColorShader colorShader;
    colorShader.texture.set(&straight, false);
    colorShader.opacity.setValue(0.5, false);
    TextureShaderTestColorStage stage;
    stage.colorShader.set(&colorShader, false);
    expectPixels(
        drawFloatTarget(vertex, stage, textureShaderWidth, textureShaderHeight, {1.0f, 1.0f, 1.0f, 1.0f}),
        [](glm::vec2 p) {
            glm::vec4 c = texelAt(p, false);
            c.a *= 0.5f;
            return c;
        },
        1e-6f);
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(TextureBaseShaderTest, ARectangleTextureIsReadInTexels)
{
    // A rectangle texture of the image, made here and handed over by name.
    const GLuint name = [&] {
        GLuint made = 0;
        gl->genTextures(1, &made);
        auto& bindings = gl->getTextureBindings(graphics::GLPixelBuffer::getCacheTarget(GL_TEXTURE_RECTANGLE));
        bindings.bindTexture(made);
        std::vector<uint8_t> bytes;
        for (int row = 0; row < textureShaderHeight; ++row)
            for (int column = 0; column < textureShaderWidth; ++column)
            {
                const auto t = textureShaderTexel(column, row);
                bytes.insert(bytes.end(), t.begin(), t.end());
            }
        gl->texImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, textureShaderWidth, textureShaderHeight, 0, GL_BGRA,
                       GL_UNSIGNED_BYTE, bytes.data());
        bindings.bindTexture(0);
        return made;
    }();
    qix::Ref<graphics::PixelRectangleBuffer> buffer(context->createReferencePixelRectangleBuffer(
        static_cast<int>(name), "rectangle", textureShaderFormat(false, false), textureShaderWidth,
        textureShaderHeight));
    ASSERT_NE(buffer.get(), nullptr);
    kavel::SamplerRectangleTexture rectangle;
    rectangle.setPixelBuffer(buffer.get());
    sampleTexels(rectangle.sampler.samplingParameters);
    EXPECT_EQ(rectangle.resolution.width.getValue(), textureShaderWidth);
    TextureShaderTestStage stage;
    stage.texture.set(&rectangle, false);
    for (const float d : {0.0f, 1.0f / textureShaderWidth})
    {
        SCOPED_TRACE(d);
        identityFrame(stage, d, d);
        expectPixels(
            draw(stage), [](glm::vec2 p) { return texelAt(p, false); }, 1e-6f);
    }
    rectangle.setPixelBuffer(nullptr);
    buffer = nullptr;
    gl->deleteTextures(1, &name);
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(TextureBaseShaderTest, WrapModesAndConvolutionLookAtTheRightPositions)
{
    TextureShaderTestProbe probe;
    TextureShaderTestStage stage;
    stage.texture.set(&probe, false);

    // Each case looks at one position everywhere (a frame of scale 0), with
    // derivative columns (0.5, 0, 0) and (0, 0.25, 0); the probe answers the
    // position and the two derivatives.
    struct Case
    {
        const char* what;
        glm::vec2 position;
        glm::ivec4 modes; // top, bottom, left, right
        glm::vec4 expected;
    };
    const Case cases[] = {
        {"inside: as it is", {0.3f, 0.6f}, {0, 0, 0, 0}, {0.3f, 0.6f, 0.25f, 0.5f}},
        {"above, edge", {0.5f, -0.25f}, {5, 0, 0, 0}, {0.5f, 0.0f, 0.25f, 0.5f}},
        {"above, mirrored repeat", {0.5f, -0.25f}, {4, 0, 0, 0}, {0.5f, 0.25f, 0.25f, 0.5f}},
        {"above, repeat", {0.5f, -0.25f}, {3, 0, 0, 0}, {0.5f, 0.75f, 0.25f, 0.5f}},
        {"above, black", {0.5f, -0.25f}, {1, 0, 0, 0}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"above, white", {0.5f, -0.25f}, {2, 0, 0, 0}, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"above, transparent", {0.5f, -0.25f}, {0, 5, 5, 5}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"below, transparent", {0.5f, 1.5f}, {5, 0, 5, 5}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"left, transparent", {-0.5f, 0.5f}, {5, 5, 0, 5}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"right, transparent", {1.5f, 0.5f}, {5, 5, 5, 0}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"right and below, repeat", {1.25f, 1.75f}, {0, 3, 0, 3}, {0.25f, 0.75f, 0.25f, 0.5f}},
        {"on the far edges: inside, not folded", {1.0f, 1.0f}, {3, 3, 3, 3}, {1.0f, 1.0f, 0.25f, 0.5f}},
        // Far enough out that a blurred edge's scale would overflow: the
        // other modes leave the derivatives alone.
        {"far below, repeat", {0.5f, 200.25f}, {0, 3, 0, 0}, {0.5f, 0.25f, 0.25f, 0.5f}},
        {"far left, mirrored repeat", {-201.25f, 0.5f}, {0, 0, 4, 0}, {0.75f, 0.5f, 0.25f, 0.5f}},
        {"left, mirrored repeat", {-1.25f, 0.5f}, {0, 0, 4, 0}, {0.75f, 0.5f, 0.25f, 0.5f}},
        {"below, blurred edge: derivatives scaled by 10^2", {0.5f, 1.25f}, {0, 6, 0, 0}, {0.5f, 1.0f, 25.0f, 0.5f}},
        {"right, blurred edge", {1.25f, 0.5f}, {0, 0, 0, 6}, {1.0f, 0.5f, 0.25f, 50.0f}},
        {"above, blurred edge", {0.5f, -0.25f}, {6, 0, 0, 0}, {0.5f, 0.0f, 25.0f, 0.5f}},
        {"left, blurred edge", {-0.25f, 0.5f}, {0, 0, 6, 0}, {0.0f, 0.5f, 0.25f, 50.0f}},
        // Outside on both axes: each axis folds by its own side, and a
        // constant side answers its colour whichever axis it is on.
        {"above and left, repeat", {-0.25f, -0.75f}, {3, 0, 3, 0}, {0.75f, 0.25f, 0.25f, 0.5f}},
        {"below black, right repeat", {1.25f, 1.5f}, {3, 1, 3, 3}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {"above repeat, right white", {1.25f, -0.25f}, {3, 3, 3, 2}, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    stage.lookup.setValue(1, false);
    stage.derivatives.x.setValue(0.5, false);
    stage.derivatives.y.setValue(0.25, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        stage.frame.setValues(c.position.x, c.position.y, 0.0, 0.0);
        stage.wrapModes.x.setValue(c.modes.x, false);
        stage.wrapModes.y.setValue(c.modes.y, false);
        stage.wrapModes.z.setValue(c.modes.z, false);
        stage.wrapModes.w.setValue(c.modes.w, false);
        expectPixels(
            draw(stage), [&](glm::vec2) { return c.expected; }, 1e-4f);
    }

    // The convolution of the centre alone is the lookup; off-centre weights
    // take the neighbours at undivided offsets, with w = 1.
    stage.lookup.setValue(2, false);
    stage.frame.setValues(0.0, 0.0, 1.0, 1.0);
    stage.step.x.setValue(0.125, false);
    stage.step.y.setValue(0.25, false);
    glm::mat3 centre(0.0f);
    centre[1][1] = 1.0f;
    stage.kernel.setMatrix(centre);
    expectPixels(
        draw(stage), [](glm::vec2 p) { return glm::vec4(p, 0.25f, 0.5f); }, 1e-5f);
    // Matrices reach the shader transposed: the shader's kernel[a][b] is
    // this matrix's [b][a].
    glm::mat3 neighbours(0.0f);
    neighbours[0][1] = 1.0f; // a = 1, b = 0: one step up
    neighbours[2][2] = 2.0f; // a = 2, b = 2: one step right and down, twice
    stage.kernel.setMatrix(neighbours);
    expectPixels(
        draw(stage),
        [](glm::vec2 p) {
            return glm::vec4(p.x, p.y - 0.25f, 0.25f, 0.5f) + 2.0f * glm::vec4(p.x + 0.125f, p.y + 0.25f, 0.25f, 0.5f);
        },
        1e-5f);
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(TextureBaseShaderTest, ChainsWithEmptyPointersOrCyclesAreReported)
{
    kavel::Sampler2dTexture noInterpreter;
    kavel::HelpersTexture emptyDecorator;
    kavel::HelpersTexture self;
    self.texture.set(&self, false);
    kavel::HelpersTextureWithOpacity first;
    kavel::HelpersTexture second;
    first.texture.set(&second, false);
    second.texture.set(&first, false);
    kavel::Sampler2dTexture noBuffer;
    kavel::setAlphaInterpreterClass(noBuffer.alphaInterpreter, kavel::StraightAlphaInterpreter::getStaticClass());

    struct Case
    {
        const char* what;
        kavel::Texture& texture;
        const char* error; // none: it draws
    };
    const Case cases[] = {
        {"no interpreter", noInterpreter, "Null pointer Sampler2dTexture::alphaInterpreter"},
        {"empty decorator", emptyDecorator, "Null pointer HelpersTexture::texture"},
        {"a decorator on itself", self, "Cannot create chain: cycle at HelpersTexture::texture"},
        {"two textures on each other", first, "Cannot create chain: cycle at HelpersTexture::texture"},
        {"no buffer: an empty sampler, no error", noBuffer, nullptr},
    };
    TextureShaderTestStage stage;
    identityFrame(stage, 0.0f, 0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        reports.clear();
        stage.texture.set(&c.texture, false);
        bool changed = false;
        const bool bound = context->bindShaderProgram(&vertex, nullptr, &stage, nullptr, nullptr, changed);
        EXPECT_EQ(bound, c.error == nullptr);
        if (c.error != nullptr)
            EXPECT_EQ(errors(), juce::StringArray({c.error, "Could not create shader signature"}));
        else
            EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
    }
    gl->useProgram(0);
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
}

class OwnedImageTextureTest : public TextureBaseShaderTest
{
};

TEST_F(OwnedImageTextureTest, AnImageIsUploadedWithMipMapsAndReleasedWithTheTexture)
{
    juce::Image image(juce::Image::ARGB, 16, 8, true);
    image.setPixelAt(3, 2, juce::Colour::fromRGBA(255, 0, 0, 255));
    {
        kavel::OwnedImageTexture texture;
        EXPECT_EQ(texture.getImageSize(), std::make_pair(0, 0));
        texture.setImage(*context, image);
        EXPECT_EQ(texture.getImageSize(), std::make_pair(16, 8));
        graphics::Pixel2dBuffer* uploaded = texture.getOwnedPixelBuffer();
        ASSERT_NE(uploaded, nullptr);
        EXPECT_EQ(texture.sampler.getPixelBuffer(), uploaded);
        EXPECT_TRUE(uploaded->hasMipMaps());
        EXPECT_EQ(texture.resolution.width.getValue(), 16);
        EXPECT_EQ(texture.resolution.height.getValue(), 8);
        ASSERT_NE(texture.alphaInterpreter.get(), nullptr);
        EXPECT_TRUE(kavel::isAlphaInterpreterSuitedToPixelFormat(texture.alphaInterpreter,
                                                                 texture.getImage()->getPixelFormat()));
        // It is compiled as the class it presents itself as.
        TextureShaderTestStage stage;
        stage.texture.set(&texture, false);
        const auto signature = context->createProgramSignature(&stage, kglsl::FragmentStage);
        ASSERT_NE(signature, nullptr) << reports.joinIntoString("\n");
        EXPECT_TRUE(juce::String(signature->toString()).contains("texture = Sampler2dTexture<"))
            << signature->toString();

        // Another image replaces both.
        texture.setImage(*context, juce::Image(juce::Image::ARGB, 4, 2, true));
        EXPECT_EQ(texture.getImageSize(), std::make_pair(4, 2));
        EXPECT_NE(texture.getOwnedPixelBuffer(), nullptr);
        EXPECT_EQ(texture.resolution.width.getValue(), 4);

        // A null image leaves no buffer.
        texture.setImage(*context, juce::Image());
        EXPECT_EQ(texture.getImage(), nullptr);
        EXPECT_EQ(texture.getOwnedPixelBuffer(), nullptr);
        EXPECT_EQ(texture.sampler.getPixelBuffer(), nullptr);
        EXPECT_EQ(texture.getImageSize(), std::make_pair(0, 0));

        texture.setImage(*context, image);
        texture.releaseImage();
        EXPECT_EQ(texture.getImage(), nullptr);
        EXPECT_EQ(texture.getOwnedPixelBuffer(), nullptr);
        EXPECT_EQ(texture.sampler.getPixelBuffer(), nullptr);
        EXPECT_EQ(texture.resolution.width.getValue(), 16) << "the other members stay";

        // The destructor lets go of the last one (the leak check sees it).
        texture.setImage(*context, image);
    }
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
