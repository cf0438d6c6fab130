// Recordings made on Mesa and read back: the identity recordings of a
// 100-triangle mesh (and of lines and points) drawn through a vertex
// modifier that moves it, the captured-triangles base, the computed
// geometry and its instanced variant, and the compute modifier, each
// compared with the input moved on the CPU.

#include "Plugins/Node/Modifier/ModifierTestSupport.h"

#include <Plugins/Node/Modifier/Operator/TrianglesRenderedGeometry.h>
#include <Plugins/Node/Modifier/Utility/ComputeNodeModifier.h>
#include <Plugins/Node/Modifier/Utility/ComputedGeometry.h>
#include <Plugins/Node/Modifier/Utility/IdentityRenderedGeometries.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using modifiertest::instanceStep;
using modifiertest::makeTestMesh;
using modifiertest::testShift;

constexpr int numTriangles = 100;

class CaptureOnMesa : public modifiertest::ModifierOnMesa
{
protected:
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

    qix::Ref<kavel::OwnedBufferArrayGeometry> triangles, lines, points;
    modifiertest::ShiftTestVertexModifier shift;
    kavel::VertexModifiedGeometry moved;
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
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
