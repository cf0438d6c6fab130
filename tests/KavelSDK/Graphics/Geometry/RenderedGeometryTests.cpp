// Geometries computed on the graphics card: a pass shader moves 1,000 points
// (or 500 lines) by (1, 0, 0) through a transform-feedback capture on Mesa;
// the captured vertices are counted, read back, sampled by a shader through
// the published buffer, drawn whole or in an index order; the output buffer
// grows, shrinks and is made again after a release; failed passes say why,
// and neither they nor a pass over an input that draws nothing leave what
// the pass before wrote.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"
#include "KavelSDK/Graphics/Renderer/ConcreteRendererTestSupport.h"

#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>

#include <graphics/GLBufferManager.h>
#include <graphics/ShaderSourceCode.h>
#include <graphics/TransformFeedback.h>

#include <qix/core/Class.h>
#include <qix/core/Library.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using sdkshadertest::shaderSourceLiteral;

// Each point handed on, moved by (1, 0, 0), with its texture coordinates and
// normal and fixed colour, tangent and bitangent.
class MovePointsPass : public graphics::GeometryShader
{
    QIX_CLASS(MovePointsPass, GeometryShader,
              .attributes = {{"inputGeometryType", "\"points\""},
                             {"outputGeometryType", "\"points\""},
                             {"shaderSourceCode", shaderSourceLiteral(R"(
#include "BaseGeometryAttributes.kglsl"
layout(points) in;
layout(points, max_vertices = 1) out;
struct MovePointsPass
{
    BaseGeometryAttributes kglslMain(const VertexAttributes vertices[])
    {
        BaseGeometryAttributes o;
        o.position = vertices[0].position + vec3(1.0, 0.0, 0.0);
        o.texCoord = vertices[0].texCoord;
        o.color = vec4(0.25, 0.5, 0.75, 1.0);
        o.normal = vertices[0].normal;
        o.tangent = vec3(1.0, 0.0, 0.0);
        o.bitangent = vec3(0.0, 0.0, 1.0);
        emitVertex(o);
    }
};
)")}})
};

// The same for each line.
class MoveLinesPass : public graphics::GeometryShader
{
    QIX_CLASS(MoveLinesPass, GeometryShader,
              .attributes = {{"inputGeometryType", "\"lines\""},
                             {"outputGeometryType", "\"lines\""},
                             {"shaderSourceCode", shaderSourceLiteral(R"(
#include "BaseGeometryAttributes.kglsl"
layout(lines) in;
layout(line_strip, max_vertices = 2) out;
struct MoveLinesPass
{
    BaseGeometryAttributes kglslMain(const VertexAttributes vertices[])
    {
        for (int k = 0; k < 2; ++k)
        {
            BaseGeometryAttributes o;
            o.position = vertices[k].position + vec3(1.0, 0.0, 0.0);
            o.texCoord = vertices[k].texCoord;
            o.color = vec4(1.0);
            o.normal = vertices[k].normal;
            o.tangent = vec3(1.0, 0.0, 0.0);
            o.bitangent = vec3(0.0, 0.0, 1.0);
            emitVertex(o);
        }
    }
};
)")}})
};

// Reads the captured record of the fragment's pixel number (row by row from
// the bottom) through the published buffer: (position x, y, texCoord x, 1).
class CapturedRecordProbe : public kavel::FragmentColorShader
{
public:
    qix::WeakPointer<qix::Buffer> geometryBuffer;
    qix::PositiveInteger geometryBufferNumVertices;

    QIX_CLASS(CapturedRecordProbe, FragmentColorShader, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "FragmentColorShader.kglsl"
#include "BaseGeometryAttributes.kglsl"
struct CapturedRecordProbe : FragmentColorShader
{
    samplerBuffer geometryBuffer;
    int geometryBufferNumVertices;

    vec4 compute(FragmentAttributes attributes)
    {
        vec2 clip = attributes.windowPosition.xy / attributes.windowPosition.w;
        ivec2 pixel = ivec2(floor((clip * 0.5 + 0.5) * 64.0));
        int index = pixel.y * 64 + pixel.x;
        if (index >= geometryBufferNumVertices)
            return vec4(0.0);
        BaseGeometryAttributes record = fetchBaseGeometryAttributes(geometryBuffer, index);
        return vec4(record.position.xy, record.texCoord.x, 1.0);
    }
};
)")}},
              .members = {{QIX_MEMBER(geometryBuffer)}, {QIX_MEMBER(geometryBufferNumVertices)}})
};

// Passes that read what the test inputs lack; never bound.
class TrianglesPass : public graphics::GeometryShader
{
    QIX_CLASS(TrianglesPass, GeometryShader,
              .attributes = {{"inputGeometryType", "\"triangles\""}, {"outputGeometryType", "\"points\""}})
};

class TrianglesAdjacencyPass : public graphics::GeometryShader
{
    QIX_CLASS(TrianglesAdjacencyPass, GeometryShader,
              .attributes = {{"inputGeometryType", "\"trianglesAdjacency\""}, {"outputGeometryType", "\"points\""}})
};

// One point that cannot be prepared for drawing.
class UnpreparedPoint : public kavel::Geometry
{
public:
    bool hasProperty(int32_t property) override { return property == kavel::GeometryProperty::points; }
    bool prepareRender(kavel::GraphicsRenderer&, int32_t, bool, juce::String& message) override
    {
        message = "no buffers";
        return false;
    }
    bool render(kavel::GraphicsRenderer&, int32_t, int) override { return false; }
    uint64_t getNumPoints() override { return 1; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }

    QIX_CLASS(UnpreparedPoint, Geometry, .attributes = {{"friendlyName", "\"Unprepared point\""}})
};

// Points that draw nothing: a pass over them writes none.
class FakeSilentPoints : public kavel::Geometry
{
public:
    bool hasProperty(int32_t property) override { return property == kavel::GeometryProperty::points; }
    bool render(kavel::GraphicsRenderer&, int32_t, int) override { return true; }
    uint64_t getNumPoints() override { return 10; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }

    QIX_CLASS(FakeSilentPoints, Geometry)
};

class RenderedGeometryLibrary : public qix::Library
{
public:
    RenderedGeometryLibrary()
    {
        declare<MovePointsPass>();
        declare<MoveLinesPass>();
        declare<CapturedRecordProbe>();
        declare<TrianglesPass>();
        declare<TrianglesAdjacencyPass>();
        declare<UnpreparedPoint>();
        declare<FakeSilentPoints>();
    }
    juce::String getName() const override { return "RenderedGeometryTests"; }
};

constexpr int numInputPoints = 1000;

// Input point i lies left of the target, so that the move by (1, 0, 0) puts
// it on the centre of pixel (2 (i mod 32), 2 (i div 32)) of the 64 x 64
// target, y down.
glm::vec3 inputPosition(int i)
{
    return {(2.0f * static_cast<float>(i % 32) + 0.5f) / 64.0f - 1.0f,
            (2.0f * static_cast<float>(i / 32) + 0.5f) / 64.0f, 0.0f};
}

glm::vec2 inputTexCoord(int i)
{
    return {static_cast<float>(i) / numInputPoints, 0.5f};
}

class RenderedGeometryOnMesa : public renderertest::ConcreteRendererTest
{
protected:
    qix::Library* createTestLibrary() override { return new RenderedGeometryLibrary(); }

    void SetUp() override
    {
        renderertest::ConcreteRendererTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        input = geometrytest::makeMesh();
        ASSERT_TRUE(input);
        input->addPrimitive("points", graphics::PrimitiveType::points, numInputPoints);
        for (int i = 0; i < numInputPoints; ++i)
            input->addIndex(input->addVertex(inputPosition(i), {0.0f, 1.0f, 0.0f}, inputTexCoord(i)));
        input->endPrimitive();
        ASSERT_EQ(input->getNumPoints(), static_cast<uint64_t>(numInputPoints));
    }

    void TearDown() override
    {
        if (context != nullptr && input)
            input->releaseGraphicsResources(*context);
        input = {};
        renderertest::ConcreteRendererTest::TearDown();
    }

    // A pass of the move shader over the input for that many points. The
    // test releases what the geometry made on the card before it goes: the
    // context knows its objects by their CPU objects' addresses.
    bool pointsPass(kavel::PointsRenderedGeometry& points, uint64_t count, juce::String& message)
    {
        return points.preRenderPoints(*renderer, *input, 1, count, movePoints, message);
    }

    static uint64_t outputSize(const kavel::RenderedGeometry& g)
    {
        const qix::BufferArray& arrays = g.getOutputBuffers();
        return arrays.size() > 0 && arrays[0]->buffer.get() != nullptr ? arrays[0]->buffer.get()->getDataSize() : 0;
    }

    // The pixels lit (alpha not 0), as (x, y) with y down.
    std::set<std::pair<int, int>> litPixels()
    {
        std::set<std::pair<int, int>> lit;
        const auto pixels = readPixels();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(pixels, x, y)[3] != 0)
                    lit.emplace(x, y);
        return lit;
    }

    qix::Ref<kavel::OwnedBufferArrayGeometry> input;
    MovePointsPass movePoints;
};

class RenderedGeometryPass : public geometrytest::GeometryTest
{
protected:
    void SetUp() override
    {
        geometrytest::GeometryTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new RenderedGeometryLibrary());
    }
    void TearDown() override
    {
        qix::TopLevelLibrary::getInstance().removeSubLibrary("RenderedGeometryTests");
        geometrytest::GeometryTest::TearDown();
    }
};

// A pass that cannot run says why, and leaves no points behind; each of
// these fails before the graphics card is asked for anything.
TEST_F(RenderedGeometryPass, AFailedPassSaysWhyAndLeavesNoPoints)
{
    qix::Ref<kavel::OwnedBufferArrayGeometry> somePoints = geometrytest::makeMesh();
    somePoints->addPrimitive("points", graphics::PrimitiveType::points, 2);
    somePoints->addIndex(somePoints->addVertex({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f}));
    somePoints->addIndex(somePoints->addVertex({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f}));
    kavel::DummyGeometry noPoints;
    noPoints.addProperty(kavel::GeometryProperty::points);
    UnpreparedPoint unprepared;
    MovePointsPass movePoints;
    TrianglesPass triangles;
    TrianglesAdjacencyPass adjacency;
    const struct
    {
        const char* name;
        kavel::Geometry& input;
        graphics::GeometryShader& pass;
        const char* message;
    } cases[] = {
        {"a pass reading triangles over points", *somePoints, triangles, "no triangles in input geometry!"},
        {"a pass reading triangles with adjacency", *somePoints, adjacency, "no trianglesAdjacency in input geometry!"},
        {"points without any", noPoints, movePoints, "no points in input geometry!"},
        {"an input that cannot be prepared", unprepared, movePoints,
         "Cannot pre render geometry Unprepared point: no buffers"},
        {"a renderer without graphics context", *somePoints, movePoints,
         "Could not start transform feedback (try to update your graphics card drivers or free video memory)!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        geometrytest::DrawRecordingRenderer renderer;
        kavel::PointsRenderedGeometry points;
        juce::String message = "earlier";
        EXPECT_FALSE(points.preRenderPoints(renderer, c.input, 1, 10, c.pass, message));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(points.getNumPoints(), 0u);
        EXPECT_EQ(points.geometryBufferNumVertices.getValue(), 0);
        EXPECT_TRUE(renderer.calls.isEmpty());
        kavel::LinesRenderedGeometry lines;
        EXPECT_FALSE(lines.preRenderLines(renderer, c.input, 1, 10, c.pass, message));
        EXPECT_EQ(lines.getNumLines(), 0u);
    }
    // What the points and lines claim and answer without a pass.
    kavel::PointsRenderedGeometry points;
    kavel::LinesRenderedGeometry lines;
    for (int32_t p = kavel::GeometryProperty::points; p <= kavel::GeometryProperty::samplable; ++p)
    {
        EXPECT_EQ(points.hasProperty(p),
                  p == kavel::GeometryProperty::points || p == kavel::GeometryProperty::samplable)
            << p;
        EXPECT_EQ(lines.hasProperty(p), p == kavel::GeometryProperty::lines || p == kavel::GeometryProperty::texCoords)
            << p;
    }
    glm::vec3 hit(0.0f);
    EXPECT_FALSE(points.rayHitTest({}, hit));
    EXPECT_TRUE(points.getBoundingBox().min == glm::vec3(0.0f) && points.getBoundingBox().max == glm::vec3(0.0f));
    // Both stay abstract for documents: plug-in classes embed them.
    for (const char* name : {"RenderedGeometry", "PointsRenderedGeometry", "LinesRenderedGeometry"})
    {
        const qix::Class* c = qix::findClass(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->isAbstract()) << name;
    }
}

TEST_F(RenderedGeometryOnMesa, MovedPointsAreCountedReadBackSampledAndDrawn)
{
    kavel::PointsRenderedGeometry points;
    juce::String message;
    ASSERT_TRUE(pointsPass(points, numInputPoints, message)) << message << reports.joinIntoString("\n");
    EXPECT_EQ(points.getNumPoints(), static_cast<uint64_t>(numInputPoints));
    EXPECT_EQ(points.geometryBufferNumVertices.getValue(), numInputPoints) << "the expected count, until the update";
    points.update(*context);
    EXPECT_EQ(points.getNumRenderedVertices(*context), static_cast<uint64_t>(numInputPoints));
    EXPECT_EQ(points.geometryBufferNumVertices.getValue(), numInputPoints) << "the written count";
    ASSERT_NE(points.geometryBuffer.get(), nullptr);
    EXPECT_EQ(points.geometryBuffer.get(), points.getOutputBuffers()[0]->buffer.get());

    std::vector<kavel::RenderedVertex> records(3);
    ASSERT_TRUE(points.downloadVertices(*context, records, message)) << message;
    ASSERT_EQ(records.size(), static_cast<size_t>(numInputPoints));
    for (int i = 0; i < numInputPoints; ++i)
    {
        const kavel::RenderedVertex& r = records[static_cast<size_t>(i)];
        const glm::vec3 moved = inputPosition(i) + glm::vec3(1.0f, 0.0f, 0.0f);
        ASSERT_EQ(r.position, moved) << i;
        ASSERT_EQ(r.texCoord, inputTexCoord(i)) << i;
        ASSERT_EQ(r.color, glm::vec4(0.25f, 0.5f, 0.75f, 1.0f)) << i;
        ASSERT_EQ(r.normal, glm::vec3(0.0f, 1.0f, 0.0f)) << i;
        ASSERT_EQ(r.tangent, glm::vec3(1.0f, 0.0f, 0.0f)) << i;
        ASSERT_EQ(r.bitangent, glm::vec3(0.0f, 0.0f, 1.0f)) << i;
    }

    // A shader reading the published buffer finds the same records.
    CapturedRecordProbe probe;
    probe.geometryBuffer.set(points.geometryBuffer.get(), false);
    probe.geometryBufferNumVertices.setValue(points.geometryBufferNumVertices.getValue(), false);
    ASSERT_TRUE(renderer->beginDraw(probe, nullptr));
    renderer->drawQuad();
    renderer->endDraw();
    std::vector<unsigned char> raw(static_cast<size_t>(4 * width * height));
    gl->readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    for (int i = 0; i < numInputPoints; ++i)
    {
        const glm::vec3 moved = inputPosition(i) + glm::vec3(1.0f, 0.0f, 0.0f);
        const float expected[3] = {moved.x, moved.y, inputTexCoord(i).x};
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(raw[static_cast<size_t>(4 * i + k)] / 255.0f, expected[k], 0.6f / 255.0f) << i << " " << k;
    }

    // Drawn as points, they light the pixels the CPU puts them on.
    clear();
    std::set<std::pair<int, int>> expected;
    for (int i = 0; i < numInputPoints; ++i)
        expected.emplace(2 * (i % 32), 2 * (i / 32));
    ASSERT_TRUE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
    EXPECT_TRUE(points.render(*renderer, graphics::GeometryType::points, 1));
    EXPECT_FALSE(points.render(*renderer, graphics::GeometryType::lines, 1)) << "points only";
    renderer->endDraw();
    EXPECT_EQ(litPixels(), expected);
    points.releaseGraphicsResources(*context);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
    EXPECT_TRUE(serviceReports.isEmpty()) << serviceReports.joinIntoString("\n");
}

// The captured points drawn in a given order of indices: a capture of what
// is drawn sees them in that order.
TEST_F(RenderedGeometryOnMesa, IndexedPointsAreDrawnInTheOrderOfTheIndices)
{
    kavel::PointsRenderedGeometry points;
    juce::String message;
    ASSERT_TRUE(pointsPass(points, numInputPoints, message)) << message;
    points.update(*context);

    qix::BufferArray drawnArrays;
    qix::BufferLayout clip(4, qix::BufferComponentType::float32, 0, 0);
    clip.setName("position", false);
    drawnArrays.addBuffer(clip, true);
    qix::Ref<qix::Float32Buffer> drawnBuffer(new qix::Float32Buffer());
    drawnBuffer->resize(4 * 8, false);
    drawnBuffer->changed();
    ASSERT_TRUE(drawnArrays.setBuffer(drawnBuffer.get()));
    graphics::TransformFeedback drawn;
    drawn.bufferArray.set(&drawnArrays, false);

    const std::vector<uint32_t> order = {999, 5, 0, 500};
    qix::UInt32Buffer indices;
    for (const uint32_t i : order)
        indices.append(i);
    indices.changed();
    ASSERT_TRUE(renderer->pushTransformFeedback(drawn, graphics::GeometryType::points));
    ASSERT_TRUE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
    EXPECT_TRUE(points.drawIndexedPoints(*renderer, indices));
    renderer->endDraw();
    renderer->popTransformFeedback();

    uint64_t generated = 0, written = 0;
    ASSERT_TRUE(context->getTransformFeedbackPrimitiveCounts(&drawn, generated, written));
    ASSERT_EQ(written, order.size());
    auto gpu = context->getBufferManager().getBuffer(drawnBuffer.get(), "<TransformFeedback>",
                                                     graphics::BufferType::transformFeedback,
                                                     graphics::BufferUsage::dynamicCopy);
    ASSERT_NE(gpu, nullptr);
    std::vector<glm::vec4> clipPositions(order.size());
    gl->bindBuffer(GL_COPY_READ_BUFFER, gpu->getGLName());
    const auto bytes = static_cast<GLsizeiptr>(clipPositions.size() * sizeof(glm::vec4));
    if (const void* mapped = gl->mapBufferRange(GL_COPY_READ_BUFFER, 0, bytes, GL_MAP_READ_BIT))
    {
        std::memcpy(clipPositions.data(), mapped, static_cast<size_t>(bytes));
        gl->unmapBuffer(GL_COPY_READ_BUFFER);
    }
    gl->bindBuffer(GL_COPY_READ_BUFFER, 0);
    const glm::mat4 window = kavel::ConcreteGraphicsRenderer::getDefaultWindowMatrix();
    for (size_t k = 0; k < order.size(); ++k)
    {
        const glm::vec3 moved = inputPosition(static_cast<int>(order[k])) + glm::vec3(1.0f, 0.0f, 0.0f);
        const glm::vec4 expected = window * glm::vec4(moved, 1.0f);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(clipPositions[k][c], expected[c], 1e-5f) << "draw " << k << " component " << c;
    }
    context->releaseBuffer(drawnBuffer.get());
    context->releaseBufferArray(&drawnArrays);
    points.releaseGraphicsResources(*context);
}

// 72 bytes a vertex: kept from 1 to 3 times the need, doubled while that is
// enough, otherwise made to the need; made again after a release.
TEST_F(RenderedGeometryOnMesa, TheOutputBufferGrowsShrinksAndIsMadeAgain)
{
    const struct
    {
        uint64_t vertices;
        uint64_t bytes;
    } cases[] = {{334, 72000}, {1000, 72000}, {1001, 144000}, {3000, 216000}, {333, 23976}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        kavel::PointsRenderedGeometry points;
        juce::String message;
        ASSERT_TRUE(pointsPass(points, numInputPoints, message)) << message;
        ASSERT_EQ(outputSize(points), 72000u);
        ASSERT_TRUE(pointsPass(points, c.vertices, message)) << message;
        EXPECT_EQ(outputSize(points), c.bytes);
        EXPECT_EQ(points.geometryBuffer.get(), points.getOutputBuffers()[0]->buffer.get());
        // Every entry reads the one buffer.
        for (int i = 1; i < points.getOutputBuffers().size(); ++i)
            EXPECT_EQ(points.getOutputBuffers()[i]->buffer.get(), points.geometryBuffer.get());
        // The captures go to the buffer in use: the written vertices are
        // there, as many as the buffer holds.
        points.update(*context);
        std::vector<kavel::RenderedVertex> records;
        ASSERT_TRUE(points.downloadVertices(*context, records, message)) << message;
        const uint64_t held = std::min<uint64_t>(c.bytes / 72, numInputPoints);
        ASSERT_EQ(records.size(), held);
        EXPECT_EQ(records[held - 1].position, inputPosition(static_cast<int>(held) - 1) + glm::vec3(1.0f, 0.0f, 0.0f));
        points.releaseGraphicsResources(*context);
    }

    kavel::PointsRenderedGeometry points;
    std::vector<kavel::RenderedVertex> records(2);
    juce::String message;
    ASSERT_TRUE(points.downloadVertices(*context, records, message));
    EXPECT_TRUE(records.empty()) << "no pass, no record";
    ASSERT_TRUE(pointsPass(points, numInputPoints, message)) << message;
    points.update(*context);
    points.releaseGraphicsResources(*context);
    EXPECT_EQ(points.getOutputBuffers().size(), 0);
    EXPECT_EQ(points.geometryBufferNumVertices.getValue(), 0);
    EXPECT_EQ(points.getNumRenderedVertices(*context), 0u);
    records.resize(5);
    ASSERT_TRUE(points.downloadVertices(*context, records, message));
    EXPECT_TRUE(records.empty()) << "records of an earlier pass are not passed off as current";
    ASSERT_TRUE(pointsPass(points, 500, message)) << message;
    EXPECT_EQ(outputSize(points), 36000u) << "made again for the new need";
    points.releaseGraphicsResources(*context);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(RenderedGeometryOnMesa, NoPointsDrawNothingAndLinesAreCapturedAlike)
{
    kavel::PointsRenderedGeometry none;
    juce::String message;
    ASSERT_TRUE(pointsPass(none, 0, message)) << message;
    EXPECT_EQ(none.getNumPoints(), 0u);
    ASSERT_TRUE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
    EXPECT_TRUE(none.render(*renderer, graphics::GeometryType::points, 1));
    renderer->endDraw();
    EXPECT_TRUE(litPixels().empty());

    // The capture begins at the input's first draw: an input that draws
    // nothing leaves the capture object as the pass before left it, which
    // this pass neither counts nor draws.
    kavel::PointsRenderedGeometry points;
    ASSERT_TRUE(pointsPass(points, numInputPoints, message)) << message;
    EXPECT_EQ(points.getNumRenderedVertices(*context), static_cast<uint64_t>(numInputPoints));
    FakeSilentPoints silent;
    ASSERT_TRUE(points.preRenderPoints(*renderer, silent, 1, 10, movePoints, message)) << message;
    EXPECT_EQ(points.getNumRenderedVertices(*context), 0u);
    points.update(*context);
    EXPECT_EQ(points.geometryBufferNumVertices.getValue(), 0);
    std::vector<kavel::RenderedVertex> recorded(3);
    ASSERT_TRUE(points.downloadVertices(*context, recorded, message)) << message;
    EXPECT_TRUE(recorded.empty());
    ASSERT_TRUE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
    EXPECT_TRUE(points.render(*renderer, graphics::GeometryType::points, 1));
    renderer->endDraw();
    EXPECT_TRUE(litPixels().empty());

    // Nor does a pass that fails count or draw what the pass before wrote.
    ASSERT_TRUE(pointsPass(points, numInputPoints, message)) << message;
    EXPECT_EQ(points.getNumRenderedVertices(*context), static_cast<uint64_t>(numInputPoints));
    kavel::DummyGeometry noPoints;
    noPoints.addProperty(kavel::GeometryProperty::points);
    EXPECT_FALSE(points.preRenderPoints(*renderer, noPoints, 1, 10, movePoints, message));
    EXPECT_EQ(points.getNumRenderedVertices(*context), 0u);
    ASSERT_TRUE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
    EXPECT_TRUE(points.render(*renderer, graphics::GeometryType::points, 1));
    renderer->endDraw();
    EXPECT_TRUE(litPixels().empty());
    points.releaseGraphicsResources(*context);

    // 500 lines from the points taken two by two.
    qix::Ref<kavel::OwnedBufferArrayGeometry> lines = geometrytest::makeMesh();
    lines->addPrimitive("lines", graphics::PrimitiveType::lines, numInputPoints);
    for (int i = 0; i < numInputPoints; ++i)
        lines->addIndex(lines->addVertex(inputPosition(i), {0.0f, 1.0f, 0.0f}, inputTexCoord(i)));
    lines->endPrimitive();
    ASSERT_EQ(lines->getNumLines(), static_cast<uint64_t>(numInputPoints / 2));
    kavel::LinesRenderedGeometry moved;
    MoveLinesPass moveLines;
    ASSERT_TRUE(moved.preRenderLines(*renderer, *lines, 1, numInputPoints / 2, moveLines, message)) << message;
    EXPECT_EQ(moved.getNumLines(), static_cast<uint64_t>(numInputPoints / 2));
    EXPECT_TRUE(moved.hasProperty(kavel::GeometryProperty::lines));
    EXPECT_TRUE(moved.hasProperty(kavel::GeometryProperty::texCoords));
    moved.update(*context);
    EXPECT_EQ(moved.geometryBufferNumVertices.getValue(), numInputPoints);
    std::vector<kavel::RenderedVertex> records;
    ASSERT_TRUE(moved.downloadVertices(*context, records, message)) << message;
    ASSERT_EQ(records.size(), static_cast<size_t>(numInputPoints));
    for (int i = 0; i < numInputPoints; ++i)
        ASSERT_EQ(records[static_cast<size_t>(i)].position, inputPosition(i) + glm::vec3(1.0f, 0.0f, 0.0f)) << i;

    clear();
    ASSERT_TRUE(renderer->beginDraw(*resources().getUniformColorShader(glm::vec4(1.0f)), nullptr));
    EXPECT_FALSE(moved.render(*renderer, graphics::GeometryType::points, 1)) << "lines only";
    EXPECT_TRUE(litPixels().empty());
    EXPECT_TRUE(moved.render(*renderer, graphics::GeometryType::lines, 1));
    renderer->endDraw();
    // Each line runs from point 2k to point 2k + 1, two pixels apart on a row.
    const auto lit = litPixels();
    for (int k = 0; k < numInputPoints / 2; ++k)
        EXPECT_TRUE(lit.count({2 * ((2 * k) % 32), 2 * ((2 * k) / 32)}) != 0) << k;
    none.releaseGraphicsResources(*context);
    moved.releaseGraphicsResources(*context);
    lines->releaseGraphicsResources(*context);
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
