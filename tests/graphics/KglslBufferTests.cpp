// Buffer samplers of dialect programs on a real Mesa context: a buffer member,
// or a weak pointer to one, is read through a buffer texture whose format
// follows its elements; a buffer changed between draws is read new, an
// unchanged one is not uploaded again; an empty pointer leaves the sampler
// without a buffer and is no error; elements a sampler cannot read are
// reported once.

#include "GLContextTestSupport.h"

#include <graphics/GLBuffer.h>
#include <graphics/GLBufferManager.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/GLSamplerBinding.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/Vector.h>

#include <qix/containers/Buffer.h>

#include <glm/vec4.hpp>

#include <memory>
#include <new>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using graphicstest::GLContextTest;

namespace
{
#define KGLSL_BUFFER_TEST_TYPES                                                                                        \
    "\"struct KglslBufferVertexIn { vec2 position; vec4 color; };\n"                                                   \
    "struct KglslBufferVertexOut { vec4 position; vec2 uv; };\n"                                                       \
    "struct KglslBufferOut { vec4 color; };\n\""

class KglslBufferTypes : public qix::Object
{
    QIX_CLASS(KglslBufferTypes, Object, .attributes = {{"shaderIncludeKglslBufferTypes", KGLSL_BUFFER_TEST_TYPES}})
};

class KglslBufferVertex : public qix::Object
{
    QIX_CLASS(KglslBufferVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslBufferTypes.kglsl\\\"\n"
                              "struct KglslBufferVertex { KglslBufferVertexOut kglslMain(KglslBufferVertexIn v) {\n"
                              "  KglslBufferVertexOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "  o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

// Column x of row 0: (floats[x], indices[x], pointed[x], the three sizes'
// sum); of row 1: (points[x], other[x].r).
class KglslBufferReader : public qix::Object
{
public:
    qix::Float32Buffer floats;
    graphics::Vector3Buffer points;
    qix::UInt32Buffer indices;
    qix::WeakPointer<qix::Float32Buffer> pointed;
    qix::WeakPointer<qix::Buffer> other;

    QIX_CLASS(KglslBufferReader, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslBufferTypes.kglsl\\\"\n"
                              "struct KglslBufferReader { samplerBuffer floats; samplerBuffer points;\n"
                              "  usamplerBuffer indices; samplerBuffer pointed; samplerBuffer other;\n"
                              "  KglslBufferOut kglslMain(KglslBufferVertexOut v) { KglslBufferOut o;\n"
                              "    int x = int(v.uv.x * 8.0);\n"
                              "    if (v.uv.y < 0.5)\n"
                              "      o.color = vec4(texelFetch(floats, x).r, float(texelFetch(indices, x).r),\n"
                              "                     texelFetch(pointed, x).r,\n"
                              "                     float(textureSize(floats) + textureSize(points) * 100\n"
                              "                           + textureSize(pointed) * 10000));\n"
                              "    else\n"
                              "      o.color = vec4(texelFetch(points, x).xyz, texelFetch(other, x).r);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(floats)},
                          {QIX_MEMBER(points)},
                          {QIX_MEMBER(indices)},
                          {QIX_MEMBER(pointed)},
                          {QIX_MEMBER(other)}})
};

class KglslBufferLibrary : public qix::Library
{
public:
    KglslBufferLibrary()
    {
        declare<KglslBufferTypes>();
        declare<KglslBufferVertex>();
        declare<KglslBufferReader>();
    }
    juce::String getName() const override { return "KglslBufferTest"; }
};

class KglslBufferTest : public GLContextTest
{
protected:
    void addLibraries() override { qix::TopLevelLibrary::getInstance().addSubLibrary(new KglslBufferLibrary()); }

    void fill()
    {
        for (const float f : {0.5f, -1.25f, 3.0e7f, 1.0f / 3.0f, 0.0f, 7.0f, -0.0625f, 1.0e-20f})
            reader.floats.append(f);
        reader.floats.changed();
        for (int i = 0; i < 8; ++i)
            reader.points.append(glm::vec3(i * 0.5f, -i * 2.0f, 1.0f / (i + 1)));
        reader.points.changed();
        for (const uint32_t u : {0u, 1u, 7u, 65535u, 16777216u, 4000000000u, 12345u, 42u})
            reader.indices.append(u);
        reader.indices.changed();
    }

    // Both rows of an 8 x 2 float target drawn with the reader; none when it
    // could not be drawn.
    std::vector<glm::vec4> draw()
    {
        std::vector<glm::vec4> pixels;
        auto parameters = std::make_unique<graphics::FrameBufferParameters>(8, 2, 1, false);
        parameters->addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                         graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr32Bits,
                                         true, true, 0);
        graphics::GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(*parameters, nullptr, "target");
        if (frameBuffer == nullptr || !frameBuffer->bind())
        {
            ADD_FAILURE() << "no float target";
            return pixels;
        }
        context->resetRenderState();
        context->clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});
        bool changed = false;
        if (context->bindShaderProgram(&vertex, nullptr, &reader, nullptr, nullptr, changed))
        {
            std::vector<float> values;
            addQuad(values, -1.0f, -1.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f});
            Geometry geometry(values);
            EXPECT_TRUE(context->drawArrays(&geometry.arrays, graphics::PrimitiveType::triangles, 0,
                                            geometry.getNumVertices()));
            std::vector<float> raw(8 * 2 * 4);
            gl->readPixels(0, 0, 8, 2, GL_RGBA, GL_FLOAT, raw.data());
            for (size_t k = 0; k + 3 < raw.size(); k += 4)
                pixels.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
            context->releaseBufferArray(&geometry.arrays);
            context->releaseBuffer(geometry.buffer.get());
        }
        else
            ADD_FAILURE() << "the program could not be bound: " << reports.joinIntoString("\n");
        frameBuffer->unbind();
        context->releaseManagedFrameBuffer(frameBuffer);
        return pixels;
    }

    juce::StringArray errors() const
    {
        juce::StringArray found;
        for (const auto& line : reports)
            if (line.startsWith("error "))
                found.add(line);
        return found;
    }

    KglslBufferVertex vertex;
    KglslBufferReader reader;
};
} // namespace

TEST_F(KglslBufferTest, FloatVectorAndUnsignedBuffersReadBackExactly)
{
    fill();
    qix::Float32Buffer pointedValues;
    for (int i = 0; i < 8; ++i)
        pointedValues.append(100.0f + static_cast<float>(i));
    reader.pointed.set(&pointedValues, false);
    const auto pixels = draw();
    ASSERT_EQ(pixels.size(), 16u);
    for (int x = 0; x < 8; ++x)
    {
        SCOPED_TRACE(x);
        const auto i = static_cast<size_t>(x);
        EXPECT_EQ(pixels[i].x, reader.floats[i]);
        EXPECT_EQ(pixels[i].y, static_cast<float>(reader.indices[i]));
        EXPECT_EQ(pixels[i].z, pointedValues[i]);
        EXPECT_EQ(pixels[i].w, 8.0f + 800.0f + 80000.0f) << "every buffer holds 8 texels";
        EXPECT_EQ(glm::vec3(pixels[8 + i]), reader.points[i]);
        EXPECT_EQ(pixels[8 + i].w, 0.0f) << "the empty pointer reads nothing";
    }
    EXPECT_EQ(gl->getError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(KglslBufferTest, AChangedBufferIsReadNewAndAnUnchangedOneIsNotUploadedAgain)
{
    fill();
    ASSERT_EQ(draw().at(0).x, 0.5f);

    // Overwritten on the GPU behind the CPU buffer's back: a draw that
    // uploaded the unchanged buffer again would read 0.5 once more.
    std::shared_ptr<graphics::GLBuffer> copy = context->getBufferManager().getBuffer(
        gl, &reader.floats, "samplerBuffer", graphics::BufferType::samplerBuffer, graphics::BufferUsage::staticDraw);
    ASSERT_NE(copy, nullptr);
    const float marker = 9.5f;
    const GLuint previous = copy->bind(*gl);
    gl->bufferSubData(GL_TEXTURE_BUFFER, 0, sizeof(float), &marker);
    copy->restoreBinding(*gl, previous);
    EXPECT_EQ(draw().at(0).x, marker);

    reader.floats[0] = -4.0f;
    reader.floats.changed();
    EXPECT_EQ(draw().at(0).x, -4.0f) << "changed on the CPU, read new";

    // Grown: the same view follows the larger storage.
    reader.floats.resize(64, false);
    reader.floats[7] = 77.0f;
    reader.floats.changed();
    const auto grown = draw();
    ASSERT_EQ(grown.size(), 16u);
    EXPECT_EQ(grown[7].x, 77.0f);
    EXPECT_EQ(grown[0].w, 64.0f + 800.0f);
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

// Two buffers of one size and change count, one after the other at one
// address, the first destroyed without being released: the second is read
// as itself, not as the copy the first left.
TEST_F(KglslBufferTest, ABufferMadeWhereADestroyedOneWasIsReadAsItself)
{
    fill();
    alignas(qix::Float32Buffer) unsigned char storage[sizeof(qix::Float32Buffer)];
    auto* first = new (storage) qix::Float32Buffer();
    for (int i = 0; i < 8; ++i)
        first->append(100.0f + static_cast<float>(i));
    reader.pointed.set(first, false);
    ASSERT_EQ(draw().at(0).z, 100.0f);
    reader.pointed.set(nullptr, false);
    const uint64_t firstChanges = first->getNumChanges();
    std::destroy_at(first);

    auto* second = new (storage) qix::Float32Buffer();
    for (int i = 0; i < 8; ++i)
        second->append(200.0f + static_cast<float>(i));
    ASSERT_EQ(second->getNumChanges(), firstChanges);
    reader.pointed.set(second, false);
    const auto pixels = draw();
    reader.pointed.set(nullptr, false);
    std::destroy_at(second);
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_EQ(pixels[0].z, 200.0f);
    EXPECT_EQ(pixels[7].z, 207.0f);
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(KglslBufferTest, ElementsASamplerCannotReadAreReportedOnceAndLeftUnbound)
{
    fill();
    qix::UInt32Buffer unsignedValues;
    unsignedValues.append(5u);
    reader.other.set(&unsignedValues, false);
    for (int draws = 0; draws < 2; ++draws)
    {
        const auto pixels = draw();
        ASSERT_EQ(pixels.size(), 16u);
        EXPECT_EQ(pixels[8].w, 0.0f);
        EXPECT_EQ(pixels[0].x, 0.5f) << "the other samplers are bound";
    }
    EXPECT_EQ(errors().size(), 1) << errors().joinIntoString("\n");

    // A buffer read again after the pointer was emptied would be stale.
    qix::Float32Buffer floatValues;
    floatValues.append(6.0f);
    reader.other.set(&floatValues, false);
    EXPECT_EQ(draw().at(8).w, 6.0f);
    reader.other.set(nullptr, false);
    EXPECT_EQ(draw().at(8).w, 0.0f);
}

TEST_F(KglslBufferTest, FormatsFollowTheElementsAndTheSamplerType)
{
    struct Case
    {
        const char* name;
        qix::Ref<qix::Buffer> buffer;
        GLenum samplerType;
        GLenum format;
    };
    const Case cases[] = {
        {"one float", new qix::Float32Buffer(), GL_SAMPLER_BUFFER, GL_R32F},
        {"two floats", new graphics::Vector2Buffer(), GL_SAMPLER_BUFFER, GL_RG32F},
        {"three floats", new graphics::Vector3Buffer(), GL_SAMPLER_BUFFER, GL_RGB32F},
        {"four floats", new graphics::Vector4Buffer(), GL_SAMPLER_BUFFER, GL_RGBA32F},
        {"one unsigned", new qix::UInt32Buffer(), GL_UNSIGNED_INT_SAMPLER_BUFFER, GL_R32UI},
        {"unsigned in a float sampler", new qix::UInt32Buffer(), GL_SAMPLER_BUFFER, 0},
        {"floats in an unsigned sampler", new qix::Float32Buffer(), GL_UNSIGNED_INT_SAMPLER_BUFFER, 0},
        {"doubles", new qix::Float64Buffer(), GL_SAMPLER_BUFFER, 0},
        {"bytes", new qix::UInt8Buffer(), GL_SAMPLER_BUFFER, 0},
        {"signed in an integer sampler", new qix::Int32Buffer(), GL_INT_SAMPLER_BUFFER, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graphics::getBufferTextureFormat(*c.buffer, c.samplerType), c.format) << c.name;
}
} // namespace KAVEL_TEST_UNIT
} // namespace
