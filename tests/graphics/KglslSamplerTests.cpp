// Samplers of dialect programs on a real Mesa context: each sampler member
// gets a texture unit of its own, bound with its texture at every draw (a new
// texture is read at the next draw, a deleted one reads as none); values of
// another class fill vector uniforms through their conversion; an empty
// buffer pointer is no error.

#include "GLContextTestSupport.h"

#include <graphics/GLFrameBuffer.h>
#include <graphics/KglslProgramInstance.h>
#include <graphics/Sampler.h>
#include <graphics/SamplingParameters.h>

#include <qix/containers/Buffer.h>
#include <qix/values/PixelGeometry.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using graphicstest::GLContextTest;

namespace
{
#define KGLSL_SAMPLER_TEST_TYPES                                                                                       \
    "\"struct KglslSamplerVertexIn { vec2 position; vec4 color; };\n"                                                  \
    "struct KglslSamplerVertexOut { vec4 position; vec2 uv; };\n"                                                      \
    "struct KglslSamplerOut { vec4 color; };\n\""

class KglslSamplerTypes : public qix::Object
{
    QIX_CLASS(KglslSamplerTypes, Object, .attributes = {{"shaderIncludeKglslSamplerTypes", KGLSL_SAMPLER_TEST_TYPES}})
};

class KglslSamplerVertex : public qix::Object
{
    QIX_CLASS(KglslSamplerVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslSamplerTypes.kglsl\\\"\n"
                              "struct KglslSamplerVertex { KglslSamplerVertexOut kglslMain(KglslSamplerVertexIn v) {\n"
                              "  KglslSamplerVertexOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "  o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

// Red from the first texture, green from the second, and the size in blue
// and alpha (in 255ths).
class KglslSamplerPair : public qix::Object
{
public:
    graphics::Sampler2d first;
    graphics::Sampler2d second;
    qix::PixelSize size;
    qix::WeakPointer<qix::Float32Buffer> values;

    QIX_CLASS(KglslSamplerPair, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslSamplerTypes.kglsl\\\"\n"
                              "struct KglslSamplerPair { sampler2D first; sampler2D second; ivec2 size;\n"
                              "  samplerBuffer values;\n"
                              "  KglslSamplerOut kglslMain(KglslSamplerVertexOut v) { KglslSamplerOut o;\n"
                              "    o.color = vec4(texture(first, v.uv).r, texture(second, v.uv).g,\n"
                              "                   float(size.x) / 255.0, float(size.y) / 255.0);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(first)}, {QIX_MEMBER(second)}, {QIX_MEMBER(size)}, {QIX_MEMBER(values)}})
};

// Red from a one-dimensional texture along x; opaque.
class KglslSamplerLine : public qix::Object
{
public:
    graphics::Sampler1d line;

    QIX_CLASS(KglslSamplerLine, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslSamplerTypes.kglsl\\\"\n"
                              "struct KglslSamplerLine { sampler1D line;\n"
                              "  KglslSamplerOut kglslMain(KglslSamplerVertexOut v) { KglslSamplerOut o;\n"
                              "    o.color = vec4(texture(line, v.uv.x).r, 0.0, 0.0, 1.0); return o; } };\n\""}},
              .members = {{QIX_MEMBER(line)}})
};

class KglslSamplerLibrary : public qix::Library
{
public:
    KglslSamplerLibrary()
    {
        declare<KglslSamplerTypes>();
        declare<KglslSamplerVertex>();
        declare<KglslSamplerPair>();
        declare<KglslSamplerLine>();
    }
    juce::String getName() const override { return "KglslSamplerTest"; }
};

class KglslSamplerTest : public GLContextTest
{
protected:
    void addLibraries() override { qix::TopLevelLibrary::getInstance().addSubLibrary(new KglslSamplerLibrary()); }

    void TearDown() override
    {
        textures.clear();
        colours.clear();
        GLContextTest::TearDown();
    }

    // A 4 x 4 texture of one colour (blue, green, red, alpha bytes).
    qix::Ref<graphics::Pixel2dBuffer> makeTexture(uint8_t red, uint8_t green)
    {
        auto* colour = new graphics::OwnedColor2dBuffer(graphics::PixelFormat::createStandard(true), 4, 4);
        colours.emplace_back(colour);
        uint8_t* bytes = colour->beginWrite();
        for (int i = 0; i < 16; ++i)
        {
            bytes[4 * i] = 0;
            bytes[4 * i + 1] = green;
            bytes[4 * i + 2] = red;
            bytes[4 * i + 3] = 255;
        }
        colour->endWrite(bytes);
        qix::Ref<graphics::Pixel2dBuffer> made = context->createColorPixel2dBuffer(colour, false);
        textures.push_back(made);
        return made;
    }

    // The pixel in the middle of a 4 x 4 target the pair is drawn over, as
    // red, green, blue, alpha; -1 everywhere when it could not be drawn.
    graphicstest::Pixel drawPair() { return drawRow(pair)[2]; }

    // The third row of a 4 x 4 target the fragment object is drawn over, as
    // red, green, blue, alpha; -1 everywhere when it could not be drawn.
    std::vector<graphicstest::Pixel> drawRow(qix::Object& fragment)
    {
        auto parameters = colorTarget(4, 4);
        graphics::GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(*parameters, nullptr, "target");
        graphics::OwnedColor2dBuffer pixels(graphics::PixelFormat::createStandard(true), 4, 4);
        std::vector<graphicstest::Pixel> row(4, graphicstest::Pixel{-1, -1, -1, -1});
        if (frameBuffer == nullptr || !frameBuffer->bind())
            return row;
        context->resetRenderState();
        context->clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});
        bool changed = false;
        if (context->bindShaderProgram(&vertex, nullptr, &fragment, nullptr, nullptr, changed))
        {
            std::vector<float> values;
            addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
            Geometry geometry(values);
            EXPECT_TRUE(context->drawArrays(&geometry.arrays, graphics::PrimitiveType::triangles, 0,
                                            geometry.getNumVertices()));
            context->releaseBufferArray(&geometry.arrays);
            context->releaseBuffer(geometry.buffer.get());
            frameBuffer->unbind();
            EXPECT_TRUE(frameBuffer->downloadTo(pixels));
            for (int x = 0; x < 4; ++x)
            {
                const auto bgra = pixelAt(pixels, x, 2);
                row[static_cast<size_t>(x)] = {bgra[2], bgra[1], bgra[0], bgra[3]};
            }
        }
        else
            frameBuffer->unbind();
        context->releaseManagedFrameBuffer(frameBuffer);
        return row;
    }

    KglslSamplerVertex vertex;
    KglslSamplerPair pair;
    std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>> colours;
    std::vector<qix::Ref<graphics::Pixel2dBuffer>> textures;
};
} // namespace

// A one-dimensional texture read with the sampling parameters' defaults
// (anisotropy 16 among them) gives its texels: anisotropy has no meaning
// along one dimension and is not asked of the driver there.
TEST_F(KglslSamplerTest, AOneDimensionalTextureReadsItsTexelsWithTheDefaultSampling)
{
    const graphics::SamplingParameters defaults;
    ASSERT_GT(defaults.anisotropy.getValue(), 1);
    qix::Float32Buffer values;
    for (int red : {40, 80, 160, 240})
        values.append(static_cast<float>(red) / 255.0f);
    qix::Ref<graphics::Pixel1dBuffer> texture = context->createFloat32Pixel1dBuffer({&values}, false);
    ASSERT_NE(texture.get(), nullptr);
    KglslSamplerLine line;
    line.line.setPixelBuffer(texture.get(), false);
    EXPECT_EQ(line.line.samplingParameters.anisotropy.getValue(), defaults.anisotropy.getValue());
    const std::vector<graphicstest::Pixel> expected{
        {40, 0, 0, 255}, {80, 0, 0, 255}, {160, 0, 0, 255}, {240, 0, 0, 255}};
    EXPECT_EQ(drawRow(line), expected) << reports.joinIntoString("\n");
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(KglslSamplerTest, EachSamplerReadsItsOwnTextureOnItsOwnUnit)
{
    pair.first.setPixelBuffer(makeTexture(200, 0).get(), false);
    pair.second.setPixelBuffer(makeTexture(0, 100).get(), false);
    pair.size.width.setValue(30, false);
    pair.size.height.setValue(60, false);
    EXPECT_EQ(drawPair(), (graphicstest::Pixel{200, 100, 30, 60})) << reports.joinIntoString("\n");

    const graphics::KglslProgramInstance* instance = context->getProgramManager().getBoundKglslProgram();
    ASSERT_NE(instance, nullptr);
    // One unit each, the buffer sampler's too.
    std::vector<int> units;
    for (const char* name : {"fragmentShader.first", "fragmentShader.second", "fragmentShader.values"})
    {
        const auto* sampler = instance->findUniform(name);
        ASSERT_NE(sampler, nullptr) << name;
        units.push_back(sampler->textureUnit);
    }
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(instance->getNumTextureUnits(), 3);
    const auto* size = instance->findUniform("fragmentShader.size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->type, static_cast<GLenum>(GL_INT_VEC2));

    // What changes between draws is read at the next one: another texture,
    // another size, and a texture that is gone (texture 0).
    pair.first.setPixelBuffer(makeTexture(50, 0).get(), false);
    pair.size.width.setValue(7, false);
    EXPECT_EQ(drawPair(), (graphicstest::Pixel{50, 100, 7, 60}));
    textures.clear();
    EXPECT_EQ(pair.first.getPixelBuffer(), nullptr);
    EXPECT_EQ(drawPair(), (graphicstest::Pixel{0, 0, 7, 60}));
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(context->getProgramManager().getNumKglslPrograms(), 1);

    juce::StringArray errors;
    for (const auto& line : reports)
        if (line.startsWith("error "))
            errors.add(line);
    EXPECT_TRUE(errors.isEmpty()) << errors.joinIntoString("\n");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
