// Recordings made on Mesa and read back: the identity recordings of a
// 100-triangle mesh (and of lines and points) drawn through a vertex
// modifier that moves it, the captured-triangles base, the computed
// geometry and its instanced variant, and the compute modifier, each
// compared with the input moved on the CPU.
//
// The downloadable points: 1,000 coloured points drawn in a shuffled index
// order through the same modifier, captured with the mask values of several
// masks and read back, against the same points, seeds and mask arithmetic on
// the CPU; inputs without points, a pass that drew nothing, a geometry
// without its output buffer and the list kept from one download to the next;
// the record layout the CPU and the capture share.

#include "Plugins/Node/Modifier/ModifierTestSupport.h"
#include "support/DialectRandom.h"

#include <Plugins/Node/Modifier/Operator/DownloadablePoints.h>
#include <Plugins/Node/Modifier/Operator/TrianglesRenderedGeometry.h>
#include <Plugins/Node/Modifier/Utility/ComputeNodeModifier.h>
#include <Plugins/Node/Modifier/Utility/ComputedGeometry.h>
#include <Plugins/Node/Modifier/Utility/IdentityRenderedGeometries.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/VertexMask.h>

#include <glm/common.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using modifiertest::instanceStep;
using modifiertest::makeTestMesh;
using modifiertest::shaderSourceLiteral;
using modifiertest::testPosition;
using modifiertest::testShift;

constexpr int numTriangles = 100;

// The red of the point's colour times `gain`.
class FakeRedDownloadMask : public kavel::VertexMask
{
public:
    qix::Real gain{1.0};

    QIX_CLASS(FakeRedDownloadMask, VertexMask, .attributes = {{"shaderSourceCode", shaderSourceLiteral(R"(
#include "VertexMask.kglsl"
struct FakeRedDownloadMask : VertexMask
{
    float gain;

    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        return vec3(gain * attributes.color.r, 0.0, 0.0);
    }
};
)")}},
              .members = {{QIX_MEMBER(gain), .attributes = {{"default", "1.0"}}}})
};

class DownloadTestClasses : public qix::Library
{
public:
    DownloadTestClasses() { declare<FakeRedDownloadMask>(); }
    ~DownloadTestClasses() override { removeEverything(); }
    juce::String getName() const override { return "DownloadablePointsTest"; }
};

// Claims points but draws none: a pass over it succeeds and writes nothing.
class FakeSilentPointsGeometry : public kavel::DummyGeometry
{
public:
    FakeSilentPointsGeometry() { addProperty(kavel::GeometryProperty::points); }

    bool render(kavel::GraphicsRenderer& /*renderer*/, int32_t /*geometryType*/, int /*instanceCount*/) override
    {
        return true;
    }
    uint64_t getNumPoints() override { return 10; }
};

// Counts the draws of captures that reach it.
class FakeCaptureDrawCounter : public kavel::DummyGraphicsRenderer
{
public:
    void drawTransformFeedback(graphics::TransformFeedback& /*captured*/, int32_t /*primitiveType*/,
                               int /*instanceCount*/) override
    {
        ++draws;
    }

    int draws = 0;
};

constexpr int numDownloadedPoints = 1000;

// The vertex the k-th index names: 7 and 1000 are coprime, so every vertex
// is drawn once, out of its order.
int drawnVertex(int k, int count)
{
    return (7 * k) % count;
}

glm::vec4 testColor(int v)
{
    return {static_cast<float>(v % 20) / 16.0f, static_cast<float>(v % 9) / 8.0f, static_cast<float>(v % 5) / 4.0f,
            0.5f + static_cast<float>(v % 3) * 0.25f};
}

// count points with their own colours, drawn in the order drawnVertex gives.
qix::Ref<kavel::OwnedBufferArrayGeometry> makeColouredPoints(int count)
{
    qix::Class* c = qix::findClass("OwnedBufferArrayGeometry");
    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh(
        c != nullptr ? dynamic_cast<kavel::OwnedBufferArrayGeometry*>(c->createObject()) : nullptr);
    if (!mesh)
        return mesh;
    for (int v = 0; v < count; ++v)
        mesh->addVertexWithColor(testPosition(v), modifiertest::testNormal(v), modifiertest::testTexCoord(v),
                                 glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f), testColor(v));
    mesh->addPrimitive("test", graphics::PrimitiveType::points, static_cast<uint64_t>(count));
    for (int k = 0; k < count; ++k)
        mesh->addIndex(static_cast<uint32_t>(drawnVertex(k, count)));
    mesh->endPrimitive();
    return mesh;
}

class CaptureOnMesa : public modifiertest::ModifierOnMesa
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        ModifierOnMesa::addLibraries(top);
        top.addSubLibrary(new DownloadTestClasses());
    }

    void SetUp() override
    {
        ModifierOnMesa::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        triangles = makeTestMesh(graphics::PrimitiveType::triangles, 3, numTriangles);
        lines = makeTestMesh(graphics::PrimitiveType::lines, 2, numTriangles);
        points = makeTestMesh(graphics::PrimitiveType::points, 1, numTriangles);
        ASSERT_TRUE(triangles && lines && points);
        ASSERT_EQ(triangles->getNumTriangles(), static_cast<uint64_t>(numTriangles));
        ASSERT_EQ(lines->getNumLines(), static_cast<uint64_t>(numTriangles));
        ASSERT_EQ(points->getNumPoints(), static_cast<uint64_t>(numTriangles));
    }

    void TearDown() override
    {
        release(downloadable);
        for (kavel::Geometry* g :
             {static_cast<kavel::Geometry*>(triangles.get()), static_cast<kavel::Geometry*>(lines.get()),
              static_cast<kavel::Geometry*>(points.get())})
            if (g != nullptr)
                release(*g);
        triangles = {};
        lines = {};
        points = {};
        ModifierOnMesa::TearDown();
    }

    // The mesh as the shift modifier moves it.
    kavel::VertexModifiedGeometry& shifted(kavel::Geometry& mesh)
    {
        moved.geometry.set(&mesh, false);
        moved.modifier.set(&shift, false);
        return moved;
    }

    bool captureInFrame(kavel::Geometry& input, kavel::VertexMask* mask, juce::String& message)
    {
        bool captured = false;
        inFrame([&](kavel::GraphicsRenderer& renderer) {
            captured = downloadable.capture(renderer, input, mask, message);
        });
        return captured;
    }

    // The records are those of the first count points moved by the test
    // modifier, in draw order, each with its mask value.
    static void expectPoints(const std::vector<kavel::DownloadablePoint>& records, int count,
                             float (*maskAt)(float red))
    {
        ASSERT_EQ(records.size(), static_cast<size_t>(count));
        for (int k = 0; k < count; ++k)
        {
            const int v = drawnVertex(k, count);
            const kavel::DownloadablePoint& r = records[static_cast<size_t>(k)];
            const glm::vec3 position = testPosition(v) + testShift;
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(r.position[c], position[c], 1e-6f) << "record " << k << " axis " << c;
            ASSERT_EQ(r.color, testColor(v)) << "record " << k;
            // A mesh has no seeds: the vertex stage draws one from the vertex number.
            ASSERT_EQ(r.seed, dialectrandom::random2(static_cast<float>(v), 0.0f)) << "record " << k;
            ASSERT_NEAR(r.mask, maskAt(testColor(v).r), 1e-6f) << "record " << k;
        }
    }

    // How often drawing the geometry draws its capture.
    int capturedDraws()
    {
        FakeCaptureDrawCounter counter;
        EXPECT_TRUE(downloadable.render(counter, graphics::GeometryType::points, 1));
        return counter.draws;
    }

    qix::Ref<kavel::OwnedBufferArrayGeometry> triangles, lines, points;
    modifiertest::ShiftTestVertexModifier shift;
    kavel::VertexModifiedGeometry moved;
    kavel::DownloadablePointsRenderedGeometry downloadable;
};

TEST_F(CaptureOnMesa, IdentityRecordingsCopyTheMovedPrimitivesInOrderAndWinding)
{
    kavel::IdentityTrianglesRenderedGeometry recordedTriangles;
    kavel::IdentityLinesRenderedGeometry recordedLines;
    kavel::IdentityPointsRenderedGeometry recordedPoints;
    juce::String trianglesMessage, linesMessage, pointsMessage;
    bool ok[3] = {false, false, false};
    inFrame([&](kavel::GraphicsRenderer& renderer) {
        ok[0] = recordedTriangles.record(renderer, shifted(*triangles), trianglesMessage);
        ok[1] = recordedLines.record(renderer, shifted(*lines), linesMessage);
        ok[2] = recordedPoints.record(renderer, shifted(*points), pointsMessage);
    });
    ASSERT_TRUE(ok[0]) << trianglesMessage;
    ASSERT_TRUE(ok[1]) << linesMessage;
    ASSERT_TRUE(ok[2]) << pointsMessage;
    EXPECT_EQ(recordedTriangles.getNumTriangles(), static_cast<uint64_t>(numTriangles));
    EXPECT_EQ(recordedLines.getNumLines(), static_cast<uint64_t>(numTriangles));
    EXPECT_EQ(recordedPoints.getNumPoints(), static_cast<uint64_t>(numTriangles));
    const struct
    {
        const char* name;
        kavel::RenderedGeometry& recording;
        int vertices;
    } cases[] = {{"triangles", recordedTriangles, 3 * numTriangles},
                 {"lines", recordedLines, 2 * numTriangles},
                 {"points", recordedPoints, numTriangles}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto records = download(c.recording);
        ASSERT_EQ(records.size(), static_cast<size_t>(c.vertices));
        expectMovedVertices(records, c.vertices, testShift);
        c.recording.releaseGraphicsResources(gpu());
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(CaptureOnMesa, EachIdentityRecordingTellsWhichCountsItKnows)
{
    kavel::IdentityTrianglesRenderedGeometry t;
    kavel::IdentityLinesRenderedGeometry l;
    kavel::IdentityPointsRenderedGeometry p;
    for (bool known : {true, false})
    {
        SCOPED_TRACE(known);
        t.numPrimitivesComputed = known;
        l.numPrimitivesComputed = known;
        p.numPrimitivesComputed = known;
        for (int32_t kind = graphics::GeometryType::points; kind <= graphics::GeometryType::trianglesAdjacency; ++kind)
        {
            SCOPED_TRACE(kind);
            EXPECT_EQ(t.isComputed(kind), kind == graphics::GeometryType::triangles ? known : true);
            EXPECT_EQ(l.isComputed(kind), kind == graphics::GeometryType::lines ? known : false);
            EXPECT_EQ(p.isComputed(kind), kind == graphics::GeometryType::points ? known : true);
        }
    }
}

TEST_F(CaptureOnMesa, AnInputWithoutTrianglesRecordsNothingAndDrawsNothing)
{
    kavel::IdentityTrianglesRenderedGeometry recording;
    qix::Ref<kavel::OwnedBufferArrayGeometry> empty = makeTestMesh(graphics::PrimitiveType::triangles, 3, 0);
    ASSERT_TRUE(empty);
    juce::String message;
    bool recorded = true;
    bool drawn = false;
    const auto pixels = inFrame([&](kavel::GraphicsRenderer& renderer) {
        recorded = recording.record(renderer, *empty, message);
        auto* white = renderer.getStandardResources()->getUniformColorShader(glm::vec4(1.0f));
        if (renderer.beginDraw(*white, nullptr))
        {
            drawn = recording.render(renderer, graphics::GeometryType::triangles, 1);
            renderer.endDraw();
        }
    });
    EXPECT_FALSE(recorded);
    EXPECT_EQ(message, "no triangles in input geometry!");
    EXPECT_EQ(recording.getNumTriangles(), 0u);
    EXPECT_TRUE(recording.isComputed(graphics::GeometryType::triangles));
    EXPECT_TRUE(drawn) << "nothing to draw is no failure";
    for (const glm::vec4& p : pixels)
        ASSERT_EQ(p.a, 0.0f);
    release(*empty);
}

// The captured-triangles base: its properties, the kinds it draws and the
// record it declares.
TEST_F(CaptureOnMesa, CapturedTrianglesClaimTrianglesAndTexCoordsAndDeclareTheSixEntries)
{
    kavel::IdentityTrianglesRenderedGeometry captured;
    for (int32_t property = kavel::GeometryProperty::points; property <= kavel::GeometryProperty::samplable; ++property)
        EXPECT_EQ(captured.hasProperty(property),
                  property == kavel::GeometryProperty::triangles || property == kavel::GeometryProperty::texCoords)
            << property;
    kavel::DummyGraphicsRenderer renderer;
    EXPECT_FALSE(captured.render(renderer, graphics::GeometryType::lines, 1));
    EXPECT_TRUE(captured.render(renderer, graphics::GeometryType::triangles, 1)) << "0 triangles: nothing drawn";
    EXPECT_EQ(captured.getNumPoints(), 0u);
    EXPECT_EQ(captured.getNumLines(), 0u);
    qix::BufferArray layout;
    captured.declareOutputBuffers(layout);
    const std::pair<const char*, uint64_t> entries[] = {{"position", 3}, {"texCoord", 2}, {"color", 4},
                                                        {"normal", 3},   {"tangent", 3},  {"bitangent", 3}};
    ASSERT_EQ(layout.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(layout[i]->layout.getName(), entries[i].first) << i;
        EXPECT_EQ(layout[i]->layout.numComponents.getValue(), entries[i].second) << i;
        EXPECT_EQ(layout[i]->layout.componentType.getValue(), qix::BufferComponentType::float32) << i;
    }
    EXPECT_EQ(layout.getElementSize(), 72u);
}

TEST_F(CaptureOnMesa, AComputedGeometryAnswersForItsRecordings)
{
    kavel::ComputedGeometry computed;
    computed.geometry.set(&shifted(*points), false);
    // Before any recording: texture coordinates only, counts 0, all known.
    EXPECT_TRUE(computed.hasProperty(kavel::GeometryProperty::texCoords));
    for (int32_t property : {kavel::GeometryProperty::points, kavel::GeometryProperty::lines,
                             kavel::GeometryProperty::triangles, kavel::GeometryProperty::samplable})
        EXPECT_FALSE(computed.hasProperty(property)) << property;
    EXPECT_TRUE(computed.isComputed(graphics::GeometryType::triangles));
    EXPECT_FALSE(computed.isComputed(graphics::GeometryType::linesAdjacency));
    computed.update(gpu());
    EXPECT_EQ(computed.geometryBufferNumVertices.getValue(), 0) << "no points recording, nothing published";
    EXPECT_EQ(computed.geometryBuffer.get(), nullptr);
    juce::String message;
    kavel::DummyGraphicsRenderer dummy;
    EXPECT_FALSE(computed.prepareRender(dummy, graphics::GeometryType::linesAdjacency, false, message));
    EXPECT_EQ(message, "Deprecated or unimplemented geometry type: linesAdjacency");
    EXPECT_FALSE(computed.prepareRender(dummy, graphics::GeometryType::points, false, message)) << "no recording yet";

    bool ok = false;
    inFrame([&](kavel::GraphicsRenderer& renderer) { ok = computed.computePoints(renderer, message); });
    ASSERT_TRUE(ok) << message;
    EXPECT_EQ(computed.getNumPoints(), static_cast<uint64_t>(numTriangles));
    EXPECT_TRUE(computed.hasProperty(kavel::GeometryProperty::points));
    EXPECT_FALSE(computed.hasProperty(kavel::GeometryProperty::samplable)) << "the mesh itself is not samplable";
    computed.update(gpu());
    EXPECT_EQ(computed.geometryBufferNumVertices.getValue(), numTriangles);
    ASSERT_NE(computed.geometryBuffer.get(), nullptr);
    EXPECT_EQ(computed.geometryBuffer.get(), computed.getPointsGeometry()->geometryBuffer.get());
    expectMovedVertices(download(*computed.getPointsGeometry()), numTriangles, testShift);
    // A failed recording leaves nothing to sample, though the buffer of the
    // one before is still there.
    EXPECT_FALSE(computed.computePoints(dummy, message));
    computed.update(gpu());
    EXPECT_EQ(computed.getNumPoints(), 0u);
    EXPECT_EQ(computed.geometryBufferNumVertices.getValue(), 0);

    // Decorating a samplable geometry: samplable with the points recording.
    kavel::IdentityPointsRenderedGeometry samplable;
    computed.geometry.set(&samplable, false);
    EXPECT_TRUE(computed.hasProperty(kavel::GeometryProperty::samplable));
    computed.geometry.set(nullptr, false);
    EXPECT_TRUE(computed.prepareRender(dummy, graphics::GeometryType::points, false, message)) << "nothing to prepare";
    EXPECT_FALSE(computed.render(dummy, graphics::GeometryType::points, 1));
    release(computed);
}

// Drawn once it is its decorated geometry; drawn four times it records once
// and instances the recording, until its owner resets it.
TEST_F(CaptureOnMesa, AComputeIfInstancedGeometryRecordsOnlyForInstancedDraws)
{
    modifiertest::CountingTestGeometry counted;
    counted.geometry.set(&shifted(*triangles), false);
    kavel::ComputeIfInstancedGeometry instanced;
    instanced.geometry.set(&counted, false);
    EXPECT_EQ(instanced.getNumTriangles(), static_cast<uint64_t>(numTriangles)) << "the decorated geometry's";
    EXPECT_TRUE(instanced.hasProperty(kavel::GeometryProperty::triangles));

    // Once: the input drawn directly, nothing recorded.
    kavel::IdentityTrianglesRenderedGeometry once;
    juce::String message;
    bool ok = false;
    inFrame([&](kavel::GraphicsRenderer& renderer) { ok = once.record(renderer, instanced, message); });
    ASSERT_TRUE(ok) << message;
    EXPECT_EQ(counted.draws, 1);
    EXPECT_EQ(instanced.getTrianglesGeometry(), nullptr);
    expectMovedVertices(download(once), 3 * numTriangles, testShift);

    // Four instances, each moved by its index: one recording drawn four times.
    modifiertest::InstanceStepTestVertexModifier step;
    kavel::VertexModifiedGeometry stepped(&instanced, &step);
    kavel::IdentityTrianglesRenderedGeometry four;
    inFrame([&](kavel::GraphicsRenderer& renderer) {
        ok = four.preRenderTriangles(renderer, stepped, 4, 4 * numTriangles, four.recordingShader, message);
    });
    ASSERT_TRUE(ok) << message;
    EXPECT_EQ(counted.draws, 2) << "one recording";
    EXPECT_EQ(counted.lastInstanceCount, 1);
    EXPECT_TRUE(instanced.trianglesComputed);
    const auto records = download(four);
    ASSERT_EQ(records.size(), static_cast<size_t>(4 * 3 * numTriangles));
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        expectMovedVertices(records, 3 * numTriangles,
                            testShift + glm::vec3(instanceStep * static_cast<float>(k), 0, 0), k * 3 * numTriangles);
    }

    // A second preparation records nothing until the owner resets the flags.
    kavel::DummyGraphicsRenderer dummy;
    EXPECT_TRUE(instanced.prepareRender(dummy, graphics::GeometryType::triangles, true, message));
    EXPECT_EQ(counted.draws, 2);
    inFrame([&](kavel::GraphicsRenderer& renderer) {
        instanced.resetComputed();
        ok = instanced.prepareRender(renderer, graphics::GeometryType::triangles, true, message);
    });
    EXPECT_TRUE(ok) << message;
    EXPECT_EQ(counted.draws, 3) << "recorded again after the reset";

    EXPECT_FALSE(instanced.prepareRender(dummy, graphics::GeometryType::trianglesAdjacency, true, message));
    EXPECT_EQ(message, "deprecated or unimplemented geometry type trianglesAdjacency");
    release(once);
    release(four);
    release(instanced);
}

TEST_F(CaptureOnMesa, AFailedInstancedRecordingDrawsNothingAndIsTriedAgain)
{
    kavel::DummyGeometry none;
    none.addProperty(kavel::GeometryProperty::triangles);
    kavel::ComputeIfInstancedGeometry instanced;
    kavel::DummyGraphicsRenderer dummy;
    juce::String message;
    EXPECT_FALSE(instanced.prepareRender(dummy, graphics::GeometryType::triangles, true, message))
        << "no decorated geometry, nothing to record";
    instanced.geometry.set(&none, false);
    bool ok = true;
    bool drawn = true;
    inFrame([&](kavel::GraphicsRenderer& renderer) {
        ok = instanced.prepareRender(renderer, graphics::GeometryType::triangles, true, message);
        drawn = instanced.render(renderer, graphics::GeometryType::triangles, 4);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(message, "no triangles in input geometry!");
    EXPECT_FALSE(drawn);
    EXPECT_FALSE(instanced.trianglesComputed);
    // The next instanced preparation tries again, here with triangles to record.
    instanced.geometry.set(&shifted(*triangles), false);
    inFrame([&](kavel::GraphicsRenderer& renderer) {
        ok = instanced.prepareRender(renderer, graphics::GeometryType::triangles, true, message);
    });
    EXPECT_TRUE(ok) << message;
    EXPECT_TRUE(instanced.trianglesComputed);
    ASSERT_NE(instanced.getTrianglesGeometry(), nullptr);
    EXPECT_EQ(instanced.getTrianglesGeometry()->getNumTriangles(), static_cast<uint64_t>(numTriangles));
    release(instanced);
}

// The compute modifier records at every application and hands on only the
// kinds its input has.
TEST_F(CaptureOnMesa, TheComputeModifierRecordsWhatItsInputHas)
{
    auto modifier = plugintest::makeByName<kavel::ComputeNodeModifier>("ComputeNodeModifier");
    ASSERT_NE(modifier.get(), nullptr);
    // A mesh has its vertices as points too: a lines recording has lines only.
    kavel::IdentityLinesRenderedGeometry linesOnly;
    kavel::Geometry* result = nullptr;
    juce::String message;
    inFrame([&](kavel::GraphicsRenderer& renderer) {
        ASSERT_TRUE(linesOnly.record(renderer, shifted(*lines), message)) << message;
        result = modifier->applyToGeometry(renderer, linesOnly, nullptr);
    });
    ASSERT_EQ(result, &modifier->getComputedGeometry());
    EXPECT_TRUE(modifier->getLastError().isEmpty()) << modifier->getLastError();
    EXPECT_TRUE(result->hasProperty(kavel::GeometryProperty::lines));
    EXPECT_TRUE(result->hasProperty(kavel::GeometryProperty::texCoords));
    EXPECT_FALSE(result->hasProperty(kavel::GeometryProperty::triangles));
    EXPECT_FALSE(result->hasProperty(kavel::GeometryProperty::points));
    EXPECT_FALSE(result->hasProperty(kavel::GeometryProperty::samplable));
    EXPECT_EQ(result->getNumTriangles(), 0u);
    EXPECT_EQ(result->getNumLines(), static_cast<uint64_t>(numTriangles));
    expectMovedVertices(download(*modifier->getComputedGeometry().getLinesGeometry()), 2 * numTriangles, testShift);

    // Every application records again: the input moved since, and has
    // points too now.
    inFrame([&](kavel::GraphicsRenderer& renderer) { result = modifier->applyToGeometry(renderer, *lines, nullptr); });
    expectMovedVertices(download(*modifier->getComputedGeometry().getLinesGeometry()), 2 * numTriangles,
                        glm::vec3(0.0f));
    EXPECT_TRUE(result->hasProperty(kavel::GeometryProperty::points));
    // Back to lines only: the points recorded before are not handed on.
    inFrame(
        [&](kavel::GraphicsRenderer& renderer) { result = modifier->applyToGeometry(renderer, linesOnly, nullptr); });
    EXPECT_FALSE(result->hasProperty(kavel::GeometryProperty::points));
    EXPECT_EQ(result->getNumPoints(), 0u);
    EXPECT_EQ(modifier->getComputedGeometry().geometryBufferNumVertices.getValue(), 0);
    qix::SuccessStatus status;
    EXPECT_TRUE(modifier->checkValidity(status));
    release(modifier->getComputedGeometry());
    release(linesOnly);
}

// An input whose triangle count only the card holds gives a recording
// whose count is not known either, so consumers read it back; a failed
// recording is empty and counted, its message the modifier's error until
// the next application.
TEST_F(CaptureOnMesa, TheComputeModifierPassesOnUnknownCountsAndReportsFailures)
{
    auto modifier = plugintest::makeByName<kavel::ComputeNodeModifier>("ComputeNodeModifier");
    ASSERT_NE(modifier.get(), nullptr);
    modifiertest::CountingTestGeometry uncounted;
    uncounted.geometry.set(triangles.get(), false);
    uncounted.countKnown = false;
    kavel::Geometry* result = nullptr;
    inFrame(
        [&](kavel::GraphicsRenderer& renderer) { result = modifier->applyToGeometry(renderer, uncounted, nullptr); });
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(modifier->getLastError().isEmpty()) << modifier->getLastError();
    EXPECT_FALSE(result->isComputed(graphics::GeometryType::triangles));
    EXPECT_EQ(modifier->getComputedGeometry().getTrianglesGeometry()->getNumRenderedVertices(gpu()),
              static_cast<uint64_t>(3 * numTriangles));

    kavel::DummyGraphicsRenderer dummy;
    result = modifier->applyToGeometry(dummy, *triangles, nullptr);
    ASSERT_NE(result, nullptr) << "handed on whatever the recordings gave";
    const juce::String failure =
        "Could not start transform feedback (try to update your graphics card drivers or free video memory)!";
    EXPECT_EQ(modifier->getLastError(), failure);
    EXPECT_EQ(result->getNumTriangles(), 0u);
    EXPECT_TRUE(result->isComputed(graphics::GeometryType::triangles));
    qix::SuccessStatus status;
    EXPECT_FALSE(modifier->checkValidity(status));
    EXPECT_EQ(status.getMessage(), failure);
    inFrame(
        [&](kavel::GraphicsRenderer& renderer) { result = modifier->applyToGeometry(renderer, *triangles, nullptr); });
    EXPECT_TRUE(modifier->getLastError().isEmpty()) << "cleared at the next application";
    EXPECT_EQ(result->getNumTriangles(), static_cast<uint64_t>(numTriangles));
    EXPECT_TRUE(modifier->checkValidity(status));
    release(modifier->getComputedGeometry());
}

TEST_F(CaptureOnMesa, DownloadedPointsComeInDrawOrderWithTheirMaskValues)
{
    qix::Ref<kavel::OwnedBufferArrayGeometry> coloured = makeColouredPoints(numDownloadedPoints);
    ASSERT_TRUE(coloured);
    kavel::VertexModifiedGeometry& input = shifted(*coloured);
    // The mask a node modifier without masks of its own acts through.
    auto modifier = plugintest::makeByName<kavel::NodeModifier>("TransformTrianglesNodeModifier");
    ASSERT_NE(modifier.get(), nullptr);
    FakeRedDownloadMask red;
    const struct
    {
        const char* name;
        double intensity;
        bool modifierMask;
        // 0: not the red mask.
        double gain;
        double opacity;
        bool inverse;
        float (*expected)(float red);
    } cases[] = {
        {"no mask", 1.0, false, 0.0, 0.0, false, [](float) { return 1.0f; }},
        {"a modifier without masks", 1.0, true, 0.0, 0.0, false, [](float) { return 1.0f; }},
        {"a modifier without masks at half intensity", 0.5, true, 0.0, 0.0, false, [](float) { return 0.5f; }},
        {"the red", 1.0, false, 1.0, 1.0, false, [](float r) { return glm::clamp(r, 0.0f, 1.0f); }},
        {"twice the red, clamped", 1.0, false, 2.0, 1.0, false,
         [](float r) { return glm::clamp(2.0f * r, 0.0f, 1.0f); }},
        {"twice the red, clamped and inverted", 1.0, false, 2.0, 1.0, true,
         [](float r) { return 1.0f - glm::clamp(2.0f * r, 0.0f, 1.0f); }},
        {"the red at half opacity", 1.0, false, 1.0, 0.5, false,
         [](float r) { return 0.5f * glm::clamp(r, 0.0f, 1.0f); }},
    };
    std::vector<kavel::DownloadablePoint> records;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::VertexMask* mask = nullptr;
        if (c.modifierMask)
        {
            modifier->intensity.setValue(c.intensity, false);
            mask = modifier->computeMask(input, nullptr);
        }
        else if (c.gain != 0.0)
        {
            red.gain.setValue(c.gain, false);
            red.opacity.setValue(c.opacity, false);
            red.inverse.setValue(c.inverse, false);
            mask = &red;
        }
        juce::String message;
        ASSERT_TRUE(captureInFrame(input, mask, message)) << message;
        EXPECT_EQ(downloadable.getNumPoints(), static_cast<uint64_t>(numDownloadedPoints)) << "the input's count";
        ASSERT_TRUE(downloadable.download(gpu(), records, message)) << message;
        EXPECT_EQ(downloadable.getNumPoints(), static_cast<uint64_t>(numDownloadedPoints)) << "the count written";
        expectPoints(records, numDownloadedPoints, c.expected);
        if (HasFatalFailure())
            break;
    }
    release(*coloured);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

// Failures leave their text and no point; a pass that wrote nothing and a
// geometry that lost its output buffer leave the list as it was; a smaller
// capture reuses the list's storage.
TEST_F(CaptureOnMesa, ADownloadKeepsTheListWhenNothingWasWrittenAndReusesIt)
{
    qix::Ref<kavel::OwnedBufferArrayGeometry> coloured = makeColouredPoints(numDownloadedPoints);
    ASSERT_TRUE(coloured);
    juce::String message;
    std::vector<kavel::DownloadablePoint> records;
    ASSERT_TRUE(captureInFrame(shifted(*coloured), nullptr, message)) << message;
    ASSERT_TRUE(downloadable.download(gpu(), records, message)) << message;
    ASSERT_EQ(records.size(), static_cast<size_t>(numDownloadedPoints));
    EXPECT_EQ(capturedDraws(), 1);
    const kavel::DownloadablePoint* storage = records.data();
    const std::vector<kavel::DownloadablePoint> first = records;
    const auto sameAsFirst = [&] {
        return records.size() == first.size()
               && std::memcmp(records.data(), first.data(), first.size() * sizeof(kavel::DownloadablePoint)) == 0;
    };

    // Inputs without points.
    qix::Ref<kavel::OwnedBufferArrayGeometry> none = makeColouredPoints(0);
    ASSERT_TRUE(none);
    kavel::DummyGeometry nothing;
    for (kavel::Geometry* input : {static_cast<kavel::Geometry*>(none.get()), static_cast<kavel::Geometry*>(&nothing)})
    {
        message = "earlier";
        EXPECT_FALSE(captureInFrame(*input, nullptr, message));
        EXPECT_EQ(message, "no points in input geometry!");
        EXPECT_EQ(downloadable.getNumPoints(), 0u);
        // The failed capture wrote nothing: a download does not bring back
        // the pass before's records or count.
        message = {};
        EXPECT_TRUE(downloadable.download(gpu(), records, message));
        EXPECT_TRUE(message.isEmpty()) << message;
        EXPECT_EQ(downloadable.getNumPoints(), 0u);
        EXPECT_TRUE(sameAsFirst()) << "the list as it was";
    }
    release(*none);

    // A pass that drew nothing wrote nothing: no count, nothing drawn, though
    // the capture object still holds what the pass before wrote.
    FakeSilentPointsGeometry silent;
    ASSERT_TRUE(captureInFrame(silent, nullptr, message)) << message;
    EXPECT_EQ(downloadable.getNumPoints(), 10u) << "what the input claims, until the download";
    EXPECT_EQ(capturedDraws(), 0);
    EXPECT_EQ(downloadable.getNumRenderedVertices(gpu()), 0u);
    message = {};
    EXPECT_TRUE(downloadable.download(gpu(), records, message));
    EXPECT_TRUE(message.isEmpty()) << message;
    EXPECT_EQ(downloadable.getNumPoints(), 0u);
    EXPECT_TRUE(sameAsFirst()) << "the list of the pass before";

    // A smaller capture: the list shrinks in its storage.
    qix::Ref<kavel::OwnedBufferArrayGeometry> fewer = makeColouredPoints(numDownloadedPoints / 2);
    ASSERT_TRUE(fewer);
    ASSERT_TRUE(captureInFrame(shifted(*fewer), nullptr, message)) << message;
    ASSERT_TRUE(downloadable.download(gpu(), records, message)) << message;
    expectPoints(records, numDownloadedPoints / 2, [](float) { return 1.0f; });
    EXPECT_EQ(records.data(), storage);
    EXPECT_EQ(downloadable.getNumPoints(), static_cast<uint64_t>(numDownloadedPoints / 2));

    // The count read, then the output buffer gone from under the geometry
    // (its context lost it): nothing to copy from.
    auto& buffers = const_cast<qix::BufferArray&>(downloadable.getOutputBuffers());
    ASSERT_EQ(buffers.size(), 4);
    gpu().releaseBuffer(buffers[0]->buffer.get());
    gpu().releaseBufferArray(&buffers);
    buffers.clear(true);
    const std::vector<kavel::DownloadablePoint> kept = records;
    EXPECT_FALSE(downloadable.download(gpu(), records, message));
    EXPECT_EQ(message, "Invalid number of buffers");
    ASSERT_EQ(records.size(), kept.size());
    EXPECT_EQ(std::memcmp(records.data(), kept.data(), kept.size() * sizeof(kavel::DownloadablePoint)), 0);
    release(*fewer);
    release(*coloured);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(CaptureOnMesa, TheDownloadedRecordIsNinePackedFloatsInTheDeclaredOrder)
{
    EXPECT_EQ(sizeof(kavel::DownloadablePoint), 36u);
    EXPECT_EQ(offsetof(kavel::DownloadablePoint, position), 0u);
    EXPECT_EQ(offsetof(kavel::DownloadablePoint, color), 12u);
    EXPECT_EQ(offsetof(kavel::DownloadablePoint, seed), 28u);
    EXPECT_EQ(offsetof(kavel::DownloadablePoint, mask), 32u);
    qix::BufferArray layout;
    downloadable.declareOutputBuffers(layout);
    const std::pair<const char*, uint64_t> entries[] = {{"position", 3}, {"color", 4}, {"seed", 1}, {"mask", 1}};
    ASSERT_EQ(layout.size(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(layout[i]->layout.getName(), entries[i].first) << i;
        EXPECT_EQ(layout[i]->layout.numComponents.getValue(), entries[i].second) << i;
        EXPECT_EQ(layout[i]->layout.componentType.getValue(), qix::BufferComponentType::float32) << i;
    }
    EXPECT_EQ(layout.getElementSize(), sizeof(kavel::DownloadablePoint));
    // Points it is, drawn and claimed as the captured points are.
    EXPECT_TRUE(downloadable.hasProperty(kavel::GeometryProperty::points));
    EXPECT_EQ(downloadable.getNumPoints(), 0u);
    EXPECT_EQ(downloadable.shader.getOwner(), &downloadable);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
