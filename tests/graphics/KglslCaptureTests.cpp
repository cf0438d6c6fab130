// Dialect programs bound with a transform feedback on a real Mesa context:
// the outputs of the last vertex-processing stage named like the feedback's
// buffer array entries are captured, interleaved and in entry order, across
// a pause; a chain with capture is another program than without; and a
// dialect geometry stage between the vertex and fragment stages draws.

#include "GLContextTestSupport.h"

#include <graphics/ColorBuffer.h>
#include <graphics/GLBufferManager.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/ShaderSourceCode.h>
#include <graphics/TransformFeedback.h>

#include <qix/containers/Buffer.h>
#include <qix/values/Real.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
#define KGLSL_CAPTURE_TYPES                                                                                            \
    "\"struct KglslCaptureIn { vec2 position; vec4 color; };\n"                                                        \
    "struct KglslCaptureOut { vec4 position; vec4 color; vec4 doubled; };\n"                                           \
    "struct KglslCaptureColor { vec4 color; };\n\""

class KglslCaptureIncludes : public qix::Object
{
    QIX_CLASS(KglslCaptureIncludes, Object, .attributes = {{"shaderIncludeKglslCaptureTypes", KGLSL_CAPTURE_TYPES}})
};

// Passes the position through and writes it doubled, plus an offset.
class KglslCaptureVertex : public qix::Object
{
public:
    qix::Real offset;

    QIX_CLASS(KglslCaptureVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslCaptureTypes.kglsl\\\"\n"
                              "struct KglslCaptureVertex { float offset;\n"
                              "  KglslCaptureOut kglslMain(KglslCaptureIn v) { KglslCaptureOut o;\n"
                              "    o.position = vec4(v.position, 0.0, 1.0); o.color = v.color;\n"
                              "    o.doubled = vec4(v.position * 2.0, offset, 1.0); return o; } };\n\""}},
              .members = {{QIX_MEMBER(offset)}})
};

class KglslCaptureFragment : public qix::Object
{
    QIX_CLASS(KglslCaptureFragment, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"KglslCaptureTypes.kglsl\\\"\n"
                              "struct KglslCaptureFragment {\n"
                              "  KglslCaptureColor kglslMain(KglslCaptureOut v) { KglslCaptureColor o;\n"
                              "    o.color = v.color; return o; } };\n\""}})
};

// Emits its input triangle unchanged, except that `doubled` becomes minus
// itself (what a capture through it sees).
class KglslCaptureReemit : public graphics::GeometryShader
{
    QIX_CLASS(KglslCaptureReemit, GeometryShader,
              .attributes = {{"inputGeometryType", "\"triangles\""},
                             {"outputGeometryType", "\"triangles\""},
                             {"shaderSourceCode", "\"#include \\\"KglslCaptureTypes.kglsl\\\"\n"
                                                  "layout(triangles) in;\n"
                                                  "layout(triangle_strip, max_vertices = 3) out;\n"
                                                  "struct KglslCaptureReemit {\n"
                                                  "  KglslCaptureOut kglslMain(const KglslCaptureOut vertices[]) {\n"
                                                  "    for (int k = 0; k < 3; ++k) { KglslCaptureOut o = vertices[k];\n"
                                                  "      o.doubled = -o.doubled; emitVertex(o); } } };\n\""}})
};

class KglslCaptureLibrary : public qix::Library
{
public:
    KglslCaptureLibrary()
    {
        declare<KglslCaptureIncludes>();
        declare<KglslCaptureVertex>();
        declare<KglslCaptureFragment>();
        declare<KglslCaptureReemit>();
    }
    juce::String getName() const override { return "KglslCaptureTest"; }
};

// What one captured vertex holds: its position, then its doubled position.
using KglslCaptured = std::array<float, 8>;

class KglslCaptureTest : public graphicstest::GLContextTest
{
protected:
    void addLibraries() override { qix::TopLevelLibrary::getInstance().addSubLibrary(new KglslCaptureLibrary()); }

    void SetUp() override
    {
        GLContextTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Two entries of four floats over one buffer, room for 18 vertices.
        qix::BufferLayout position(4, qix::BufferComponentType::float32, 0, 0);
        position.setName("position", false);
        qix::BufferLayout doubled(4, qix::BufferComponentType::float32, 0, 0);
        doubled.setName("doubled", false);
        captureArrays.addBuffer(position, true);
        captureArrays.addBuffer(doubled, true);
        captureBuffer->resize(18 * 8, false);
        captureBuffer->changed();
        ASSERT_TRUE(captureArrays.setBuffer(captureBuffer.get()));
        feedback.bufferArray.set(&captureArrays, false);
    }

    void TearDown() override
    {
        if (context != nullptr)
        {
            context->releaseBuffer(captureBuffer.get());
            for (auto& geometry : geometries)
            {
                context->releaseBufferArray(&geometry->arrays);
                context->releaseBuffer(geometry->buffer.get());
            }
        }
        geometries.clear();
        GLContextTest::TearDown();
    }

    Geometry& quad(float x0, float y0, float x1, float y1, const std::array<float, 4>& rgba)
    {
        std::vector<float> values;
        addQuad(values, x0, y0, x1, y1, rgba);
        geometries.push_back(std::make_unique<Geometry>(values));
        return *geometries.back();
    }

    bool drawQuad(Geometry& geometry)
    {
        return context->drawArrays(&geometry.arrays, graphics::PrimitiveType::triangles, 0, geometry.getNumVertices());
    }

    // The first `count` vertices the GPU copy of the capture buffer holds.
    std::vector<KglslCaptured> captured(size_t count)
    {
        std::vector<KglslCaptured> vertices(count);
        auto gpu = context->getBufferManager().getBuffer(captureBuffer.get(), "<TransformFeedback>",
                                                         graphics::BufferType::transformFeedback,
                                                         graphics::BufferUsage::dynamicCopy);
        if (gpu == nullptr)
        {
            ADD_FAILURE() << "no GPU copy of the capture buffer";
            return vertices;
        }
        gl->bindBuffer(GL_COPY_READ_BUFFER, gpu->getGLName());
        const auto bytes = static_cast<GLsizeiptr>(count * sizeof(KglslCaptured));
        if (const void* mapped = gl->mapBufferRange(GL_COPY_READ_BUFFER, 0, bytes, GL_MAP_READ_BIT))
        {
            std::memcpy(vertices.data(), mapped, static_cast<size_t>(bytes));
            gl->unmapBuffer(GL_COPY_READ_BUFFER);
        }
        else
            ADD_FAILURE() << "the capture buffer could not be mapped";
        gl->bindBuffer(GL_COPY_READ_BUFFER, 0);
        return vertices;
    }

    // The six vertices of a quad as the vertex stage captures them: the
    // position with z 0 and w 1, then doubled x and y, the offset and 1
    // (negated by the re-emitting stage).
    static std::vector<KglslCaptured> expectedQuad(float x0, float y0, float x1, float y1, float offset,
                                                   float sign = 1.0f)
    {
        const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
        std::vector<KglslCaptured> vertices;
        for (const auto& c : corners)
            vertices.push_back({c[0], c[1], 0.0f, 1.0f, sign * 2.0f * c[0], sign * 2.0f * c[1], sign * offset, sign});
        return vertices;
    }

    std::unique_ptr<graphics::OwnedColor2dBuffer> drawInto8x8(qix::Object* second)
    {
        auto parameters = colorTarget(8, 8);
        graphics::GLFrameBuffer* frameBuffer = context->createManagedFrameBuffer(*parameters, nullptr, "target");
        auto pixels = std::make_unique<graphics::OwnedColor2dBuffer>(graphics::PixelFormat::createStandard(true), 8, 8);
        if (frameBuffer == nullptr || !frameBuffer->bind())
        {
            ADD_FAILURE() << "no target";
            return pixels;
        }
        context->resetRenderState();
        context->clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});
        bool changed = false;
        EXPECT_TRUE(context->bindShaderProgram(&vertex, second, &fragment, nullptr, nullptr, changed))
            << reports.joinIntoString("\n");
        // Two quads of different colours, one of them half over the target.
        EXPECT_TRUE(drawQuad(quad(-1.0f, -1.0f, 0.5f, 0.25f, {1.0f, 0.0f, 0.0f, 1.0f})));
        EXPECT_TRUE(drawQuad(quad(-0.25f, -0.5f, 1.5f, 1.0f, {0.0f, 0.5f, 1.0f, 1.0f})));
        frameBuffer->unbind();
        EXPECT_TRUE(frameBuffer->downloadTo(*pixels));
        context->releaseManagedFrameBuffer(frameBuffer);
        return pixels;
    }

    KglslCaptureVertex vertex;
    KglslCaptureFragment fragment;
    KglslCaptureReemit reemit;
    qix::BufferArray captureArrays;
    qix::Ref<qix::Float32Buffer> captureBuffer{new qix::Float32Buffer()};
    graphics::TransformFeedback feedback;
    std::vector<std::unique_ptr<Geometry>> geometries;
};

void expectKglslCaptured(const std::vector<KglslCaptured>& actual, const std::vector<KglslCaptured>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t v = 0; v < actual.size(); ++v)
        for (size_t k = 0; k < 8; ++k)
            EXPECT_FLOAT_EQ(actual[v][k], expected[v][k]) << "vertex " << v << " component " << k;
}

TEST_F(KglslCaptureTest, AChainBoundWithAFeedbackCapturesItsNamedOutputsInEntryOrder)
{
    struct Case
    {
        const char* chain;
        qix::Object* second;
        float sign;
    };
    const Case cases[] = {{"vertex stage", nullptr, 1.0f}, {"geometry stage", &reemit, -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chain);
        vertex.offset.setValue(0.5, false);
        bool changed = false;
        ASSERT_TRUE(context->bindShaderProgram(&vertex, c.second, nullptr, &feedback, nullptr, changed))
            << reports.joinIntoString("\n");
        ASSERT_TRUE(context->beginTransformFeedback(&feedback, graphics::GeometryType::triangles, false));
        EXPECT_TRUE(drawQuad(quad(-0.5f, -0.25f, 0.75f, 0.5f, {1.0f, 1.0f, 1.0f, 1.0f})));
        ASSERT_TRUE(context->endTransformFeedback(&feedback));
        uint64_t generated = 0, written = 0;
        ASSERT_TRUE(context->getTransformFeedbackPrimitiveCounts(&feedback, generated, written));
        EXPECT_EQ(written, 6u);
        EXPECT_EQ(generated, 6u);
        expectKglslCaptured(captured(static_cast<size_t>(written)),
                            expectedQuad(-0.5f, -0.25f, 0.75f, 0.5f, 0.5f, c.sign));
    }
    EXPECT_FALSE(gl->isEnabled(graphics::GLFunctions::Capability::rasterizerDiscard));
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(KglslCaptureTest, APauseLeavesOutTheDrawsBetweenItAndTheResume)
{
    bool changed = false;
    ASSERT_TRUE(context->bindShaderProgram(&vertex, nullptr, nullptr, &feedback, nullptr, changed))
        << reports.joinIntoString("\n");
    ASSERT_TRUE(context->beginTransformFeedback(&feedback, graphics::GeometryType::triangles, false));
    EXPECT_TRUE(drawQuad(quad(0.0f, 0.0f, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f})));
    ASSERT_TRUE(context->pauseTransformFeedback(&feedback));
    EXPECT_TRUE(drawQuad(quad(-1.0f, -1.0f, -0.5f, -0.5f, {1.0f, 1.0f, 1.0f, 1.0f})));
    ASSERT_TRUE(context->resumeTransformFeedback(&feedback));
    EXPECT_TRUE(drawQuad(quad(0.25f, -0.75f, 0.5f, -0.25f, {1.0f, 1.0f, 1.0f, 1.0f})));
    ASSERT_TRUE(context->endTransformFeedback(&feedback));
    uint64_t generated = 0, written = 0;
    ASSERT_TRUE(context->getTransformFeedbackPrimitiveCounts(&feedback, generated, written));
    EXPECT_EQ(written, 12u);
    auto expected = expectedQuad(0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    const auto second = expectedQuad(0.25f, -0.75f, 0.5f, -0.25f, 0.0f);
    expected.insert(expected.end(), second.begin(), second.end());
    expectKglslCaptured(captured(static_cast<size_t>(written)), expected);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(KglslCaptureTest, TheChainWithoutCaptureIsAnotherProgramAndDraws)
{
    bool changed = false;
    ASSERT_TRUE(context->bindShaderProgram(&vertex, nullptr, nullptr, &feedback, nullptr, changed));
    const int withCapture = context->getProgramManager().getNumKglslPrograms();
    ASSERT_TRUE(context->bindShaderProgram(&vertex, nullptr, nullptr, nullptr, nullptr, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(context->getProgramManager().getNumKglslPrograms(), withCapture + 1);
    ASSERT_TRUE(context->bindShaderProgram(&vertex, nullptr, nullptr, &feedback, nullptr, changed));
    EXPECT_TRUE(changed) << "back to the capturing program";
    EXPECT_EQ(context->getProgramManager().getNumKglslPrograms(), withCapture + 1);

    const auto pixels = drawInto8x8(nullptr);
    EXPECT_EQ(pixelAt(*pixels, 0, 0), graphicstest::bgra(255, 0, 0, 255));
    EXPECT_EQ(pixelAt(*pixels, 7, 7), graphicstest::bgra(0, 128, 255, 255));
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(KglslCaptureTest, AGeometryStageThatReemitsItsTriangleDrawsTheSamePixels)
{
    EXPECT_EQ(reemit.getInputGeometryType(), graphics::GeometryType::triangles);
    EXPECT_EQ(reemit.getOutputGeometryType(), graphics::GeometryType::triangles);
    const auto without = drawInto8x8(nullptr);
    const auto with = drawInto8x8(&reemit);
    int colored = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            EXPECT_EQ(pixelAt(*with, x, y), pixelAt(*without, x, y)) << x << "," << y;
            colored += pixelAt(*without, x, y)[3] != 0 ? 1 : 0;
        }
    EXPECT_GT(colored, 32) << "both quads drew";
    EXPECT_LT(colored, 64) << "one corner stays clear";
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
