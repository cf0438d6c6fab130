// Meshes as the builder makes them: polylines with their adjacency
// companions, strips and restarts, base primitives and counts, the
// properties a mesh offers, its draws, appending one mesh to another, grids,
// clearing, and a saved mesh loaded back.

#include "KavelSDK/Graphics/Geometry/GeometryTestSupport.h"

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using geometrytest::addIndices;
using geometrytest::addPositions;
using geometrytest::DrawRecordingRenderer;
using geometrytest::indicesOf;
using geometrytest::makeMesh;
using geometrytest::restart;
using kavel::GeometryProperty;
using P = graphics::PrimitiveType;
using BufferArrayGeometryBuilder = geometrytest::GeometryTest;

std::vector<uint32_t> primitiveIndices(kavel::BufferArrayGeometry& mesh, int index)
{
    const kavel::GeometryPrimitive* primitive = mesh.getPrimitives()[index];
    return primitive != nullptr ? indicesOf(*primitive) : std::vector<uint32_t>{99999};
}

glm::vec3 positionOf(kavel::BufferArrayGeometry& mesh, uint32_t vertex)
{
    return (*mesh.getPositions())[vertex];
}

TEST_F(BufferArrayGeometryBuilder, PolylineEndsContinueTheStripOutwards)
{
    const struct
    {
        const char* name;
        std::vector<glm::vec3> points;
        glm::vec3 startEnd;
        glm::vec3 lastEnd;
    } cases[] = {
        {"one vertex", {{1, 2, 3}}, {1, 2, 3}, {1, 2, 3}},
        {"two vertices", {{0, 0, 0}, {1, 0, 0}}, {-1, 0, 0}, {2, 0, 0}},
        {"three vertices", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, {-1, 1, 0}, {3, 3, 0}},
        {"four vertices", {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 2, 0}}, {-1, 1, 0}, {1, 3, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto mesh = makeMesh();
        const auto n = static_cast<uint32_t>(c.points.size());
        for (uint32_t i = 0; i < n; ++i)
            mesh->addVertex(c.points[i], {0, 1, 0}, {static_cast<float>(i), 0.5f});
        mesh->beginLineStrip("Line", n);
        for (uint32_t i = 0; i < n; ++i)
            mesh->addIndex(i);
        mesh->endPrimitive();
        EXPECT_FALSE(mesh->isInsidePolyline());
        ASSERT_EQ(mesh->getPrimitives().size(), 2);
        EXPECT_EQ(mesh->getPrimitives()[0]->type.getValue(), P::lineStripAdjacency);
        EXPECT_EQ(mesh->getPrimitives()[1]->type.getValue(), P::lineStrip);
        EXPECT_EQ(mesh->getPrimitives()[0]->getName(), "Line");
        EXPECT_EQ(mesh->getPrimitives()[1]->getName(), "Line");
        std::vector<uint32_t> strip(n);
        for (uint32_t i = 0; i < n; ++i)
            strip[i] = i;
        EXPECT_EQ(primitiveIndices(*mesh, 1), strip);
        std::vector<uint32_t> adjacency = strip;
        adjacency.insert(adjacency.begin(), n);
        adjacency.push_back(n + 1);
        EXPECT_EQ(primitiveIndices(*mesh, 0), adjacency);
        ASSERT_EQ(mesh->getNumVertices(), n + 2);
        EXPECT_EQ(positionOf(*mesh, n), c.startEnd);
        EXPECT_EQ(positionOf(*mesh, n + 1), c.lastEnd);
        // Every other attribute is the end vertex's own.
        EXPECT_EQ((*mesh->getTexCoords())[n], glm::vec2(0.0f, 0.5f));
        EXPECT_EQ((*mesh->getTexCoords())[n + 1], glm::vec2(static_cast<float>(n - 1), 0.5f));
        EXPECT_EQ(mesh->getNormals()->getNumElements(), n + 2);
    }
}

TEST_F(BufferArrayGeometryBuilder, PolylineCompletionsOfEveryKind)
{
    const struct
    {
        const char* name;
        int32_t stripType;
        std::vector<uint32_t> indices;
        bool closed;
        std::vector<uint32_t> strip;
        std::vector<uint32_t> adjacency;
    } cases[] = {
        {"nothing added", P::lineStrip, {}, false, {}, {}},
        {"closed of 2 leaves the adjacency", P::lineStrip, {0, 1}, true, {0, 1}, {}},
        {"closed of 4", P::lineStrip, {0, 1, 2, 0}, true, {0, 1, 2, 0}, {2, 0, 1, 2, 0, 1}},
        {"loop of 3", P::lineLoop, {0, 1, 2}, false, {0, 1, 2}, {2, 0, 1, 2, 0, 1}},
        {"loop of 1 unchanged", P::lineLoop, {0}, false, {0}, {restart, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto mesh = makeMesh();
        addPositions(*mesh, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
        mesh->beginLineStrip("Line", c.indices.size());
        const_cast<kavel::GeometryPrimitive*>(mesh->getPrimitives()[1])->type.setValue(c.stripType);
        for (const uint32_t i : c.indices)
            mesh->addIndex(i);
        if (c.closed)
            mesh->endClosedLineStrip();
        else
            mesh->endPrimitive();
        EXPECT_EQ(primitiveIndices(*mesh, 1), c.strip);
        EXPECT_EQ(primitiveIndices(*mesh, 0), c.adjacency);
        EXPECT_EQ(mesh->getNumVertices(), 3u) << "no end vertices";
    }
}

TEST_F(BufferArrayGeometryBuilder, RestartsSeparateStripsInBothPrimitives)
{
    auto mesh = makeMesh();
    addPositions(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 2}});
    mesh->beginLineStrip("Lines", 4);
    addIndices(*mesh, {0, 1});
    mesh->restartPrimitive();
    addIndices(*mesh, {2, 3});
    mesh->restartPrimitive();
    mesh->endPrimitive();
    EXPECT_EQ(primitiveIndices(*mesh, 1), (std::vector<uint32_t>{0, 1, restart, 2, 3, restart}));
    EXPECT_EQ(primitiveIndices(*mesh, 0), (std::vector<uint32_t>{5, 0, 1, 6, restart, 7, 2, 3, 8, restart}));

    // A closed strip restarted, then one of 2 left out of the adjacency.
    mesh->beginLineStrip("Rings", 6);
    addIndices(*mesh, {0, 1, 2, 0});
    mesh->restartClosedLineStrip();
    addIndices(*mesh, {3, 4});
    mesh->endClosedLineStrip();
    EXPECT_EQ(primitiveIndices(*mesh, 3), (std::vector<uint32_t>{0, 1, 2, 0, restart, 3, 4}));
    EXPECT_EQ(primitiveIndices(*mesh, 2), (std::vector<uint32_t>{2, 0, 1, 2, 0, 1, restart}));

    // Outside a polyline: the last primitive, never two restarts in a row
    // nor one at the start.
    mesh->addPrimitive("Strip", P::triangleStrip, 0);
    mesh->restartPrimitive();
    addIndices(*mesh, {0, 1, 2});
    mesh->restartPrimitive();
    mesh->restartPrimitive();
    EXPECT_EQ(primitiveIndices(*mesh, 4), (std::vector<uint32_t>{0, 1, 2, restart}));
    mesh->endPrimitive();
    EXPECT_EQ(mesh->getPrimitives().size(), 5);
}

TEST_F(BufferArrayGeometryBuilder, BasePrimitivesAndTheirCounts)
{
    const struct
    {
        int32_t type;
        std::vector<uint32_t> indices;
        uint64_t count;
        std::vector<uint32_t> base;
    } cases[] = {
        {P::points, {0, 1, 2}, 3, {0, 1, 2}},
        {P::lines, {0, 1, 2}, 1, {0, 1}},
        {P::lineStrip, {0, 1, restart, 2, 3}, 2, {0, 1, 2, 3}},
        {P::lineLoop, {0, 1, 2, restart}, 3, {0, 1, 1, 2, 2, 0}},
        {P::lineLoop, {0, 1, 2}, 2, {0, 1, 1, 2}},
        {P::triangles, {0, 1, 2, 3, 4, 5, 6}, 2, {0, 1, 2, 3, 4, 5}},
        {P::triangleStrip, {0, 1, 2, 3}, 2, {0, 1, 2, 1, 2, 3}},
        {P::triangleStrip, {0, 1, 2, restart, 3, 4, restart, 5, 6, 7}, 2, {0, 1, 2, 5, 6, 7}},
        {P::triangleFan, {0, 1, 2, 3}, 2, {0, 1, 2, 0, 2, 3}},
        {P::lineStripAdjacency, {0, 1, 2, 3}, 0, {}},
        {P::trianglesAdjacency, {0, 1, 2, 3, 4, 5}, 0, {}},
    };
    for (const auto& c : cases)
    {
        qix::Ref<kavel::GeometryPrimitive> primitive(new kavel::GeometryPrimitive());
        primitive->type.setValue(c.type);
        for (const uint32_t i : c.indices)
            primitive->indexBuffer.append(i);
        EXPECT_EQ(primitive->getNumBasePrimitives(), c.count) << c.type << " of " << c.indices.size();
        std::vector<uint32_t> base{77};
        primitive->getBaseIndices(base);
        EXPECT_EQ(base, c.base) << c.type << " of " << c.indices.size();
    }

    auto mesh = makeMesh();
    addPositions(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    EXPECT_EQ(mesh->getNumPoints(), 4u) << "vertices without points primitives";
    mesh->addPrimitive("Strip", P::triangleStrip, 4);
    addIndices(*mesh, {0, 1, 2, 3});
    mesh->addPrimitive("Loop", P::lineLoop, 4);
    addIndices(*mesh, {0, 1, 2, restart});
    mesh->addPrimitive("Fan", P::triangleFan, 4);
    addIndices(*mesh, {0, 1, 2, 3});
    EXPECT_EQ(mesh->getNumTriangles(), 4u);
    EXPECT_EQ(mesh->getNumLines(), 3u);
    EXPECT_EQ(mesh->getNumPoints(), 4u);
    mesh->addPrimitive("Points", P::points, 2);
    addIndices(*mesh, {1, 3});
    EXPECT_EQ(mesh->getNumPoints(), 2u) << "counted again after a change";
}

TEST_F(BufferArrayGeometryBuilder, PropertiesFollowThePrimitivesThatExist)
{
    using G = GeometryProperty;
    const struct
    {
        const char* name;
        bool withVertices;
        std::vector<int32_t> primitiveTypes;
        std::vector<int32_t> offered;
    } cases[] = {
        {"empty", false, {}, {G::collidable}},
        {"vertices alone", true, {}, {G::points, G::texCoords, G::collidable}},
        {"points primitive alone", false, {P::points}, {G::points, G::collidable}},
        {"an empty line loop", false, {P::lineLoop}, {G::lines, G::collidable}},
        {"adjacency", false, {P::lineStripAdjacency}, {G::linesAdjacency, G::collidable}},
        {"fan", false, {P::triangleFan}, {G::triangles, G::collidable, G::samplable}},
        {"triangles adjacency", false, {P::trianglesAdjacency}, {G::collidable}},
    };
    for (const auto& c : cases)
    {
        auto mesh = makeMesh();
        if (c.withVertices)
            addPositions(*mesh, {{0, 0, 0}});
        for (const int32_t t : c.primitiveTypes)
            mesh->addPrimitive("P", t, 0);
        for (int32_t p = G::points; p <= G::samplable; ++p)
        {
            const bool expected = std::find(c.offered.begin(), c.offered.end(), p) != c.offered.end();
            EXPECT_EQ(mesh->hasProperty(p), expected) << c.name << ", property " << p;
        }
    }
}

TEST_F(BufferArrayGeometryBuilder, RendersOneIndexedDrawPerPrimitiveOfTheAskedType)
{
    auto mesh = makeMesh();
    DrawRecordingRenderer renderer;
    EXPECT_FALSE(mesh->render(renderer, graphics::GeometryType::points, 1)) << "no vertex";
    EXPECT_TRUE(renderer.calls.isEmpty());

    addPositions(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}});
    EXPECT_TRUE(mesh->render(renderer, graphics::GeometryType::points, 2));
    EXPECT_TRUE(mesh->render(renderer, graphics::GeometryType::lines, 1));
    EXPECT_FALSE(mesh->render(renderer, graphics::GeometryType::triangles, 1));
    EXPECT_EQ(renderer.calls.joinIntoString(";"), "drawArrays 0 0 5 x2;drawArrays 1 0 5 x1");

    mesh->addPrimitive("Strip", P::triangleStrip, 4);
    addIndices(*mesh, {0, 1, 2, 3});
    mesh->addPrimitive("Nothing", P::triangles, 0);
    mesh->addPrimitive("Lines", P::lines, 2);
    addIndices(*mesh, {0, 4});
    mesh->addPrimitive("Fan", P::triangleFan, 3);
    addIndices(*mesh, {0, 1, 2});
    renderer.calls.clear();
    EXPECT_TRUE(mesh->render(renderer, graphics::GeometryType::triangles, 3));
    EXPECT_EQ(renderer.calls.joinIntoString(";"),
              "beginGroup 0/2;drawElements 7 4 x3;endGroup;beginGroup 1/2;drawElements 8 3 x3;endGroup");
    renderer.calls.clear();
    EXPECT_TRUE(mesh->render(renderer, graphics::GeometryType::lines, 1));
    EXPECT_EQ(renderer.calls.joinIntoString(";"), "beginGroup 0/1;drawElements 1 2 x1;endGroup");
    renderer.calls.clear();
    EXPECT_FALSE(mesh->render(renderer, graphics::GeometryType::linesAdjacency, 1));
    EXPECT_TRUE(renderer.calls.isEmpty());
}

TEST_F(BufferArrayGeometryBuilder, AppendingTransformsVerticesAndOffsetsIndices)
{
    auto part = makeMesh();
    part->addVertexWithTangents({1, 0, 0}, {0, 1, 0}, {0.25f, 0.5f}, {1, 0, 0}, {0, 0, 1});
    part->addVertexWithTangents({0, 1, 0}, {0, 1, 0}, {0.75f, 0.5f}, {1, 0, 0}, {0, 0, 1});
    part->addVertexWithTangents({0, 0, 1}, {0, 1, 0}, {0.5f, 1.0f}, {1, 0, 0}, {0, 0, 1});
    part->addPrimitive("Strip", P::triangleStrip, 5);
    addIndices(*part, {0, 1, restart, 2, 1});
    part->setVertexToPositionIndices({0, 1, 2}, 3);

    const glm::mat4 moved =
        glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 0.0f, 0.0f)) * glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    auto empty = makeMesh();
    empty->appendGeometry(*part, moved);
    ASSERT_EQ(empty->getNumVertices(), 3u);
    EXPECT_EQ(positionOf(*empty, 0), glm::vec3(12.0f, 0.0f, 0.0f));
    EXPECT_EQ((*empty->getNormals())[0], glm::vec3(0.0f, 2.0f, 0.0f)) << "a direction, not normalised";
    EXPECT_EQ((*empty->getTangents())[1], glm::vec3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ((*empty->getTexCoords())[2], glm::vec2(0.5f, 1.0f));
    EXPECT_EQ((*empty->getColors())[2], glm::vec4(1.0f)) << "opaque white where the part had no colour";
    uint64_t distinct = 0;
    ASSERT_NE(empty->getVertexToPositionIndices(distinct), nullptr) << "appended to an empty mesh";
    EXPECT_EQ(distinct, 3u);

    auto filled = makeMesh();
    addPositions(*filled, {{5, 5, 5}, {6, 6, 6}});
    filled->appendGeometry(*part, glm::mat4(1.0f));
    ASSERT_EQ(filled->getNumVertices(), 5u);
    EXPECT_EQ(positionOf(*filled, 2), glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(primitiveIndices(*filled, 0), (std::vector<uint32_t>{2, 3, restart, 4, 3}));
    EXPECT_EQ(filled->getVertexToPositionIndices(distinct), nullptr) << "appended to a mesh with vertices";
    // The attributes the mesh lacked start with defaults for the vertices it had.
    EXPECT_EQ(filled->getTangents()->getNumElements(), 5u);
    EXPECT_EQ((*filled->getTangents())[0], glm::vec3(0.0f));
    EXPECT_EQ(filled->getColors()->getNumElements(), 5u);
    EXPECT_EQ((*filled->getColors())[1], glm::vec4(1.0f));

    // Onto itself: the vertices it had, twice.
    filled->appendGeometry(*filled, glm::mat4(1.0f));
    EXPECT_EQ(filled->getNumVertices(), 10u);
    EXPECT_EQ(primitiveIndices(*filled, 1), (std::vector<uint32_t>{7, 8, restart, 9, 8}));
}

TEST_F(BufferArrayGeometryBuilder, GridsOfVerticesAndTheirPrimitives)
{
    auto mesh = makeMesh();
    const uint32_t first = mesh->addVertexGrid({2, 0, 0}, {0, 0, 4}, {0, 0}, {1, 1}, 3, 2, {1, 0, 0}, false);
    EXPECT_EQ(first, 0u);
    ASSERT_EQ(mesh->getNumVertices(), 6u);
    EXPECT_EQ(positionOf(*mesh, 0), glm::vec3(0.0f, 0.0f, -2.0f));
    EXPECT_EQ(positionOf(*mesh, 5), glm::vec3(2.0f, 0.0f, 2.0f));
    EXPECT_EQ((*mesh->getTexCoords())[4], glm::vec2(0.5f, 1.0f));
    EXPECT_EQ((*mesh->getNormals())[0], glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ((*mesh->getTangents())[0], glm::vec3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ((*mesh->getBitangents())[0], glm::vec3(0.0f, 0.0f, 4.0f));

    mesh->addGridPrimitives(3, 2, 0, kavel::Wireframe::onlyOnV, 0.0, 1.0, 0.0, 1.0, true);
    ASSERT_EQ(mesh->getPrimitives().size(), 4);
    EXPECT_EQ(mesh->getPrimitives()[0]->getName(), "Plane");
    EXPECT_EQ(primitiveIndices(*mesh, 0), (std::vector<uint32_t>{3, 0, 4, 1, 5, 2, restart})) << "flipped";
    EXPECT_EQ(mesh->getPrimitives()[2]->getName(), "Vertical Lines");
    EXPECT_EQ(primitiveIndices(*mesh, 2), (std::vector<uint32_t>{0, 3, restart, 1, 4, restart, 2, 5, restart}));
    EXPECT_EQ(mesh->getPrimitives()[3]->getName(), "Points");
    EXPECT_EQ(primitiveIndices(*mesh, 3), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(mesh->getNumVertices(), 12u) << "two ends for each of the 3 vertical lines";
}

// Every primitive's name, type and indices, the vertex positions and the
// counts, to compare two meshes built two ways.
struct MeshRecord
{
    std::vector<std::pair<juce::String, int64_t>> primitives;
    std::vector<std::vector<uint32_t>> indices;
    std::vector<glm::vec3> positions;
    uint64_t points, lines, triangles;

    bool operator==(const MeshRecord&) const = default;
};

MeshRecord recordOf(kavel::BufferArrayGeometry& mesh)
{
    MeshRecord r;
    for (int i = 0; i < mesh.getPrimitives().size(); ++i)
    {
        r.primitives.emplace_back(mesh.getPrimitives()[i]->getName(), mesh.getPrimitives()[i]->type.getValue());
        r.indices.push_back(indicesOf(*mesh.getPrimitives()[i]));
    }
    for (uint32_t v = 0; v < mesh.getNumVertices(); ++v)
        r.positions.push_back(positionOf(mesh, v));
    r.points = mesh.getNumPoints();
    r.lines = mesh.getNumLines();
    r.triangles = mesh.getNumTriangles();
    return r;
}

TEST_F(BufferArrayGeometryBuilder, IndexRunsAndPairsAddWhatAddIndexAddsOneByOne)
{
    // Each case adds its runs into the primitive the opening made, with the
    // counts read before the runs so that a stale count would show.
    struct Run
    {
        uint32_t first;
        uint32_t second;
        int64_t step;
        uint64_t count;
        bool pairs;
    };
    const struct
    {
        const char* name;
        std::function<void(kavel::BufferArrayGeometry&)> open;
        std::vector<Run> runs;
        std::function<void(kavel::BufferArrayGeometry&)> close;
    } cases[] = {
        {"points, forwards and backwards",
         [](kavel::BufferArrayGeometry& m) { m.addPrimitive("Points", P::points, 0); },
         {{1, 0, 1, 4, false}, {5, 0, -2, 3, false}, {0, 0, 7, 0, false}},
         [](kavel::BufferArrayGeometry&) {}},
        {"one run of points",
         [](kavel::BufferArrayGeometry& m) { m.addPrimitive("Points", P::points, 0); },
         {{2, 0, 1, 5, false}},
         [](kavel::BufferArrayGeometry&) {}},
        {"one strip row",
         [](kavel::BufferArrayGeometry& m) { m.addPrimitive("Strip", P::triangleStrip, 0); },
         {{4, 0, 1, 3, true}},
         [](kavel::BufferArrayGeometry&) {}},
        {"strip rows with restarts",
         [](kavel::BufferArrayGeometry& m) { m.addPrimitive("Strip", P::triangleStrip, 0); },
         {{4, 0, 1, 3, true}, {7, 3, -1, 2, true}},
         [](kavel::BufferArrayGeometry& m) { m.restartPrimitive(); }},
        {"an open polyline and its ends",
         [](kavel::BufferArrayGeometry& m) { m.beginLineStrip("Line", 0); },
         {{0, 0, 2, 4, false}, {1, 0, 3, 2, false}},
         [](kavel::BufferArrayGeometry& m) { m.endPrimitive(); }},
        {"a closed polyline",
         [](kavel::BufferArrayGeometry& m) { m.beginLineStrip("Ring", 0); },
         {{0, 0, 1, 4, false}, {0, 0, 1, 1, false}},
         [](kavel::BufferArrayGeometry& m) { m.endClosedLineStrip(); }},
        {"no primitive to add to",
         [](kavel::BufferArrayGeometry&) {},
         {{0, 0, 1, 5, false}, {0, 1, 1, 2, true}},
         [](kavel::BufferArrayGeometry&) {}},
        {"indices wrapping below 0",
         [](kavel::BufferArrayGeometry& m) { m.addPrimitive("Points", P::points, 0); },
         {{1, 0, -1, 3, false}, {0, 0xFFFFFFFEu, 1, 3, true}},
         [](kavel::BufferArrayGeometry&) {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto one = makeMesh();
        auto bulk = makeMesh();
        for (auto* mesh : {one.get(), bulk.get()})
        {
            addPositions(*mesh,
                         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
            c.open(*mesh);
            mesh->getNumPoints();
        }
        for (const Run& run : c.runs)
        {
            // Restarts between runs only: a restart marks the counts stale
            // itself.
            if (&run != &c.runs.front())
            {
                one->restartPrimitive();
                bulk->restartPrimitive();
            }
            for (uint64_t k = 0; k < run.count; ++k)
            {
                const auto offset = static_cast<uint32_t>(static_cast<int64_t>(k) * run.step);
                one->addIndex(run.first + offset);
                if (run.pairs)
                    one->addIndex(run.second + offset);
            }
            if (run.pairs)
                bulk->addIndexPairs(run.first, run.second, run.step, run.count);
            else
                bulk->addIndexRun(run.first, run.step, run.count);
        }
        c.close(*one);
        c.close(*bulk);
        EXPECT_TRUE(recordOf(*bulk) == recordOf(*one));
        EXPECT_EQ(bulk->getNumPoints(), one->getNumPoints());
    }
}

TEST_F(BufferArrayGeometryBuilder, AVertexRunAddsWhatAddVertexWithTangentsAdds)
{
    const auto vertexAt = [](int i) {
        const auto f = static_cast<float>(i);
        return std::array<glm::vec3, 4>{glm::vec3(f, 2 * f, -f), glm::vec3(0, 0, 1), glm::vec3(f, 1, 0),
                                        glm::vec3(0, f, 1)};
    };
    const struct
    {
        const char* name;
        int before;
        int count;
        bool colored;
    } cases[] = {
        {"into an empty mesh", 0, 5, false},
        {"after vertices without tangents", 3, 4, false},
        {"beside a colour buffer", 2, 3, true},
        {"of no vertex", 2, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto one = makeMesh();
        auto bulk = makeMesh();
        for (auto* mesh : {one.get(), bulk.get()})
        {
            if (c.colored)
                mesh->addVertexWithColor({9, 9, 9}, {0, 1, 0}, {0, 0}, {1, 0, 0}, {0, 0, 1}, {0.5f, 0.5f, 0.5f, 1});
            for (int i = 0; i < c.before; ++i)
                mesh->addVertex({-1, static_cast<float>(i), 0}, {0, 1, 0}, {0.25f, 0});
            // Bounds measured now must not be kept past the new vertices.
            mesh->getBoundingBox();
        }
        uint32_t firstAdded = 0;
        for (int i = 0; i < c.count; ++i)
        {
            const auto v = vertexAt(i);
            one->addVertexWithTangents(v[0], v[1], glm::vec2(v[2]), v[2], v[3]);
        }
        {
            kavel::BufferArrayGeometry::TangentVertexRun run(*bulk);
            for (int i = 0; i < c.count; ++i)
            {
                const auto v = vertexAt(i);
                const uint32_t added = run.add(v[0], v[1], glm::vec2(v[2]), v[2], v[3]);
                if (i == 0)
                    firstAdded = added;
                else
                    EXPECT_EQ(added, firstAdded + static_cast<uint32_t>(i));
            }
            if (c.count > 0)
            {
                EXPECT_EQ(firstAdded, one->getNumVertices() - static_cast<uint32_t>(c.count));
                EXPECT_EQ(bulk->getNumVertices(), firstAdded) << "counted once the run ends";
            }
            run.end();
            run.end();
        }
        EXPECT_EQ(bulk->getNumVertices(), one->getNumVertices());
        EXPECT_TRUE(recordOf(*bulk) == recordOf(*one));
        const auto sameBuffer = [](auto* a, auto* b, const char* what) {
            SCOPED_TRACE(what);
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (a == nullptr)
                return;
            ASSERT_EQ(a->getNumElements(), b->getNumElements());
            for (uint64_t i = 0; i < a->getNumElements(); ++i)
                EXPECT_EQ((*a)[i], (*b)[i]) << i;
        };
        if (c.count > 0)
        {
            sameBuffer(one->getNormals(), bulk->getNormals(), "normals");
            sameBuffer(one->getTexCoords(), bulk->getTexCoords(), "texture coordinates");
            sameBuffer(one->getTangents(), bulk->getTangents(), "tangents");
            sameBuffer(one->getBitangents(), bulk->getBitangents(), "bitangents");
            sameBuffer(one->getColors(), bulk->getColors(), "colours");
        }
        else
        {
            // The run registers its five buffers, one default element per
            // vertex, as reserving them does.
            for (const qix::ResizableBuffer* buffer : std::initializer_list<const qix::ResizableBuffer*>{
                     bulk->getNormals(), bulk->getTexCoords(), bulk->getTangents(), bulk->getBitangents()})
            {
                ASSERT_NE(buffer, nullptr);
                EXPECT_EQ(buffer->getNumElements(), bulk->getNumVertices());
            }
        }
        juce::StringArray names;
        for (int i = 0; i < bulk->getBufferArray().size(); ++i)
            names.add(bulk->getBufferArray()[i]->layout.getName());
        EXPECT_EQ(names.joinIntoString(" "), c.colored ? "position normal texCoord tangent bitangent color"
                                                       : "position normal texCoord tangent bitangent");
        const kavel::BoundingBox a = one->getBoundingBox();
        const kavel::BoundingBox b = bulk->getBoundingBox();
        EXPECT_EQ(b.min, a.min);
        EXPECT_EQ(b.max, a.max);
    }
}

TEST_F(BufferArrayGeometryBuilder, ClearingKeepsTheRegisteredBuffers)
{
    auto mesh = makeMesh();
    addPositions(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->addPrimitive("Triangle", P::triangles, 3);
    addIndices(*mesh, {0, 1, 2});
    mesh->setVertexToPositionIndices({0, 1, 2}, 3);
    ASSERT_EQ(mesh->getBufferArray().size(), 3);
    mesh->clear();
    EXPECT_EQ(mesh->getNumVertices(), 0u);
    EXPECT_TRUE(mesh->getPrimitives().isEmpty());
    ASSERT_EQ(mesh->getBufferArray().size(), 3);
    juce::StringArray names;
    for (int i = 0; i < mesh->getBufferArray().size(); ++i)
    {
        names.add(mesh->getBufferArray()[i]->layout.getName());
        auto* buffer = dynamic_cast<qix::ResizableBuffer*>(mesh->getBufferArray()[i]->buffer.get());
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->getNumElements(), 0u);
    }
    EXPECT_EQ(names.joinIntoString(" "), "position normal texCoord");
    EXPECT_EQ(mesh->getNumTriangles(), 0u);
    uint64_t distinct = 0;
    EXPECT_EQ(mesh->getVertexToPositionIndices(distinct), nullptr);
    addPositions(*mesh, {{0, 0, 0}});
    EXPECT_EQ(mesh->getNumVertices(), 1u);
    EXPECT_EQ(mesh->getBufferArray().size(), 3);
}

TEST_F(BufferArrayGeometryBuilder, ASavedMeshComesBackWithItsSlotsBoundByName)
{
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("geometry-" + juce::String::toHexString(juce::Random().nextInt64()));
    ASSERT_TRUE(folder.createDirectory());
    auto mesh = makeMesh();
    mesh->addVertexWithColor({0, 0, 0}, {0, 1, 0}, {0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0, 1});
    mesh->addVertexWithColor({1, 0, 0}, {0, 1, 0}, {1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0, 1});
    mesh->addVertexWithColor({0, 0, 1}, {0, 1, 0}, {0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1, 1});
    mesh->addPrimitive("Triangle", P::triangles, 3);
    addIndices(*mesh, {0, 1, 2});
    // An attribute of a name of no slot rides along, unbound.
    auto* extra = new qix::BufferWithLayout();
    auto* weights = new qix::Float32Buffer();
    weights->resize(3, false);
    extra->layout.setName("weight", false);
    extra->buffer.set(weights, false);
    mesh->getBufferArray().append(extra, false);

    qix::ExecutionContext context;
    const juce::File file = folder.getChildFile("mesh.state");
    ASSERT_TRUE(mesh->saveToFile(context, file));
    auto loaded = makeMesh();
    ASSERT_TRUE(loaded->loadFromFile(context, file));
    folder.deleteRecursively();

    EXPECT_EQ(loaded->getNumVertices(), 3u);
    ASSERT_NE(loaded->getPositions(), nullptr);
    ASSERT_NE(loaded->getColors(), nullptr);
    ASSERT_NE(loaded->getBitangents(), nullptr);
    EXPECT_EQ(loaded->getBufferArray().size(), 7);
    for (int i = 0; i < loaded->getBufferArray().size(); ++i)
    {
        const qix::BufferWithLayout* entry = loaded->getBufferArray()[i];
        if (entry->layout.getName() == "position")
        {
            EXPECT_EQ(entry->buffer.get(), loaded->getPositions());
        }
        if (entry->layout.getName() == "color")
        {
            EXPECT_EQ(entry->buffer.get(), loaded->getColors());
        }
    }
    EXPECT_EQ(positionOf(*loaded, 1), glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ((*loaded->getColors())[2], glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(loaded->getNumTriangles(), 1u);
    EXPECT_TRUE(loaded->hasProperty(GeometryProperty::texCoords));
    DrawRecordingRenderer renderer;
    EXPECT_TRUE(loaded->render(renderer, graphics::GeometryType::triangles, 1));
    EXPECT_EQ(renderer.calls.joinIntoString(";"), "beginGroup 0/1;drawElements 6 3 x1;endGroup");
}

TEST_F(BufferArrayGeometryBuilder, AMeshFromADocumentDrawsAndMeasuresOnlyTheVerticesItHas)
{
    auto mesh = makeMesh();
    addPositions(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->addPrimitive("Good", P::triangles, 3);
    addIndices(*mesh, {0, 1, 2});
    mesh->addPrimitive("Far", P::triangles, 3);
    addIndices(*mesh, {0, 1, 1000000000});
    mesh->addPrimitive("Restarts", P::lineStrip, 2);
    addIndices(*mesh, {restart, restart});
    mesh->addPrimitive("Far points", P::points, 2);
    addIndices(*mesh, {restart, 1000000000});
    qix::ExecutionContext context;
    const qix::StatePtr state = mesh->exportToState(true);
    auto loaded = makeMesh();
    ASSERT_TRUE(loaded->loadFromState(context, *state));
    ASSERT_EQ(loaded->getNumVertices(), 3u);

    const kavel::BoundingBox box = loaded->getBoundingBox();
    EXPECT_EQ(box.min, glm::vec3(0.0f));
    EXPECT_EQ(box.max, glm::vec3(1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(std::isfinite(loaded->getBoundingSphere().radius));
    EXPECT_EQ(loaded->getPathMatrix(0.5), glm::mat4(1.0f));
    EXPECT_EQ(loaded->getPathLength(), 0.0);
    std::vector<uint32_t> triangles;
    loaded->getTriangleList(triangles);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2}));

    geometrytest::GeometryErrorRecorder recorder;
    DrawRecordingRenderer renderer;
    EXPECT_TRUE(loaded->render(renderer, graphics::GeometryType::triangles, 1));
    EXPECT_TRUE(loaded->render(renderer, graphics::GeometryType::points, 1));
    EXPECT_TRUE(loaded->render(renderer, graphics::GeometryType::triangles, 1));
    EXPECT_EQ(renderer.calls.joinIntoString(";"), "beginGroup 0/1;drawElements 6 3 x1;endGroup;"
                                                  "drawArrays 0 0 3 x1;"
                                                  "beginGroup 0/1;drawElements 6 3 x1;endGroup");
    ASSERT_EQ(recorder.errors.size(), 1) << recorder.errors.joinIntoString("\n");
    EXPECT_TRUE(recorder.errors[0].contains("3 vertices")) << recorder.errors[0];
    EXPECT_TRUE(recorder.errors[0].contains("\"Far\" (index 1000000000)")) << recorder.errors[0];
    EXPECT_TRUE(recorder.errors[0].contains("\"Far points\"")) << recorder.errors[0];

    glm::vec3 hit(0.0f);
    EXPECT_TRUE(loaded->rayHitTest({{0.2f, 0.2f, 5.0f}, {0.2f, 0.2f, 4.0f}}, hit));
    juce::String message;
    loaded->setVertexToPositionIndices({0, 1, 7}, 3);
    EXPECT_TRUE(loaded->generateTangents(message)) << message;
}
TEST_F(BufferArrayGeometryBuilder, AnIndexBufferEditedInPlaceIsCheckedAgainBeforeItIsDrawn)
{
    auto mesh = makeMesh();
    addPositions(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    kavel::GeometryPrimitive* triangle = mesh->addPrimitive("Triangle", P::triangles, 3);
    addIndices(*mesh, {0, 1, 2});
    DrawRecordingRenderer renderer;
    EXPECT_TRUE(mesh->render(renderer, graphics::GeometryType::triangles, 1));
    EXPECT_EQ(renderer.calls.size(), 3);

    // As an undo or a mirrored document writes it: the buffer alone changes.
    geometrytest::GeometryErrorRecorder recorder;
    triangle->indexBuffer[2] = 4000000000u;
    triangle->indexBuffer.changed();
    renderer.calls.clear();
    EXPECT_FALSE(mesh->render(renderer, graphics::GeometryType::triangles, 1));
    EXPECT_TRUE(renderer.calls.isEmpty());
    EXPECT_EQ(recorder.errors.size(), 1);

    triangle->indexBuffer[2] = 2;
    triangle->indexBuffer.changed();
    EXPECT_TRUE(mesh->render(renderer, graphics::GeometryType::triangles, 1));
    EXPECT_EQ(recorder.errors.size(), 1);
}

TEST_F(BufferArrayGeometryBuilder, ABufferArrayOfAnotherClassIsRefusedAndTheGeometryStaysUsable)
{
    for (const char* className : {"OwnedBufferArrayGeometry", "PlaneGeometry", "SphereGeometry"})
    {
        qix::Class* c = qix::findClass(className);
        ASSERT_NE(c, nullptr) << className;
        const qix::Ref<qix::Object> made(c->createObject());
        auto* geometry = dynamic_cast<kavel::BufferArrayGeometry*>(made.get());
        ASSERT_NE(geometry, nullptr) << className;
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const qix::StatePtr state = qix::State::parse(context, "{bufferArray = {=> 'PositiveInteger7Bits 5}}", {});
        ASSERT_NE(state, nullptr);
        // The parametric geometries make their buffers themselves: for them
        // the member is unknown.
        const bool holdsBufferArray = made->getVariableByName("bufferArray") != nullptr;
        EXPECT_EQ(made->loadFromState(context, *state), !holdsBufferArray) << className;
        if (holdsBufferArray)
        {
            EXPECT_TRUE(report.contains("found PositiveInteger7Bits")) << className << ": " << report;
        }

        geometrytest::GeometryErrorRecorder recorder;
        DrawRecordingRenderer renderer;
        geometry->render(renderer, graphics::GeometryType::triangles, 1);
        std::vector<uint32_t> triangles;
        geometry->getTriangleList(triangles);
        EXPECT_TRUE(std::isfinite(geometry->getBoundingSphere().radius) || geometry->getNumVertices() == 0)
            << className;
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
