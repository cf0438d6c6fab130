// The geosphere on the CPU: the icosahedron and its subdivisions, the shared
// midpoints, the texture seam repair, the near-poles that need no repair, the
// bound on the subdivision, the slices of the triangle primitives, and the
// generator's radius as a scale.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <Plugins/Node/Generator/Mesh/GeosphereGeometry.h>
#include <Plugins/Node/Generator/Mesh/GeosphereNodeGenerator.h>
#include <Plugins/Node/Generator/Mesh/MeshCounts.h>

#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/View.h>
#include <qix/state/ObjectSpace.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::GeosphereGeometry;
using P = graphics::PrimitiveType;
constexpr uint32_t sphereRestart = kavel::GeometryPrimitive::restartIndex;

qix::Ref<GeosphereGeometry> makeGeosphere(int subdivision)
{
    qix::Ref<GeosphereGeometry> g = plugintest::makeByName<GeosphereGeometry>("GeosphereGeometry");
    if (g)
        g->subdivision.setValue(subdivision, true);
    return g;
}

std::vector<uint32_t> geosphereIndices(GeosphereGeometry& g, const juce::String& name, int32_t type)
{
    g.getNumTriangles();
    for (int i = 0; i < g.getPrimitives().size(); ++i)
    {
        const kavel::GeometryPrimitive* p = g.getPrimitives()[i];
        if (p->getName() == name && p->type.getValue() == type)
            return std::vector<uint32_t>(p->indexBuffer.getData(),
                                         p->indexBuffer.getData() + p->indexBuffer.getNumElements());
    }
    return {99999};
}

// The unit point of the mean of two unit points, in single precision as the
// geometry computes it.
glm::vec3 geosphereMidpoint(const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 m((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
    const float inverse = 1.0f / std::sqrt(m.y * m.y + m.x * m.x + m.z * m.z);
    return m * inverse;
}

// The distinct vertex a vertex of the buffer copies: the one at its position.
uint32_t geosphereOriginal(GeosphereGeometry& g, uint32_t index)
{
    const graphics::Vector3Buffer& positions = *g.getPositions();
    for (uint32_t i = 0; i < g.getNumDistinctVertices(); ++i)
        if (positions[i] == positions[index])
            return i;
    return 99999;
}

// Checks that every vertex past the distinct ones is a seam copy: its
// original's u moved by -1; and, when asked, that no triangle spans more than
// half the texture (the icosahedron's do not; finer triangles around the
// poles can still, as the repair moves only the vertices past u = 0.5).
void expectSeamRepaired(GeosphereGeometry& g, bool spansAtMostHalf)
{
    const graphics::Vector2Buffer& uv = *g.getTexCoords();
    for (const glm::uvec3& t : g.getTriangles())
    {
        if (!spansAtMostHalf)
            break;
        const float u[3] = {uv[t[0]].x, uv[t[1]].x, uv[t[2]].x};
        ASSERT_LE(std::max({u[0], u[1], u[2]}) - std::min({u[0], u[1], u[2]}), 0.5f);
    }
    for (uint32_t k = g.getNumDistinctVertices(); k < g.getNumVertices(); ++k)
    {
        const uint32_t original = geosphereOriginal(g, k);
        ASSERT_LT(original, g.getNumDistinctVertices()) << k;
        ASSERT_EQ(uv[k], uv[original] - glm::vec2(1.0f, 0.0f)) << k;
    }
}

using GeosphereMesh = nodeplugintest::NodePluginTest;

TEST_F(GeosphereMesh, TheIcosahedronHasTwelveVerticesAndItsSeamTrianglesGetCopies)
{
    qix::Ref<GeosphereGeometry> g = makeGeosphere(0);
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(g->getNumTriangles(), 20u);
    EXPECT_EQ(g->getNumDistinctVertices(), 12u);
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    EXPECT_LT(glm::length((*g->getPositions())[0] - glm::normalize(glm::vec3(-1.0f, static_cast<float>(t), 0.0f))),
              1e-6f);
    // Vertices 6 and 7 lie on x = 0 behind the origin: u is 1 there.
    EXPECT_EQ((*g->getTexCoords())[6].x, 1.0f);
    EXPECT_EQ((*g->getTexCoords())[7].x, 1.0f);
    ASSERT_GT(g->getNumVertices(), 12u) << "the seam triangles have copies";
    expectSeamRepaired(*g, true);
    // Only the triangles that meet the seam got copies, and each of them
    // touches vertex 6 or 7.
    for (const glm::uvec3& triangle : g->getTriangles())
    {
        if (triangle[0] < 12 && triangle[1] < 12 && triangle[2] < 12)
            continue;
        bool touches = false;
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t original = geosphereOriginal(*g, triangle[k]);
            touches = touches || original == 6 || original == 7;
        }
        EXPECT_TRUE(touches) << triangle[0] << " " << triangle[1] << " " << triangle[2];
    }
}

TEST_F(GeosphereMesh, EachPassSharesTheMidpointsOfItsEdges)
{
    struct Case
    {
        int subdivision;
        uint32_t distinct;
        uint64_t triangles;
    };
    for (const Case& c : {Case{1, 42, 80}, Case{2, 162, 320}, Case{3, 642, 1280}})
    {
        SCOPED_TRACE(c.subdivision);
        qix::Ref<GeosphereGeometry> g = makeGeosphere(c.subdivision);
        EXPECT_EQ(g->getNumTriangles(), c.triangles);
        EXPECT_EQ(g->getNumDistinctVertices(), c.distinct);
        expectSeamRepaired(*g, false);
        // Every distinct vertex on the unit sphere, no two at one place.
        const graphics::Vector3Buffer& positions = *g->getPositions();
        for (uint32_t i = 0; i < c.distinct; ++i)
            ASSERT_NEAR(glm::length(positions[i]), 1.0f, 1e-6f) << i;
        for (uint32_t i = 0; i < c.distinct; ++i)
            ASSERT_EQ(geosphereOriginal(*g, i), i);
    }
    qix::Ref<GeosphereGeometry> fresh = plugintest::makeByName<GeosphereGeometry>("GeosphereGeometry");
    EXPECT_EQ(fresh->subdivision.getValue(), 3) << "the default";
    EXPECT_EQ(fresh->getNumTriangles(), 1280u);

    qix::Ref<GeosphereGeometry> g = makeGeosphere(1);
    g->getNumTriangles();
    const graphics::Vector3Buffer& p = *g->getPositions();
    EXPECT_EQ(p[12], geosphereMidpoint(p[0], p[11]));
    EXPECT_EQ(p[13], geosphereMidpoint(p[11], p[5]));
    EXPECT_EQ(p[14], geosphereMidpoint(p[5], p[0]));
    // The first triangle (0, 11, 5) became its four.
    const std::vector<glm::uvec3>& triangles = g->getTriangles();
    EXPECT_EQ(geosphereOriginal(*g, triangles[0][0]), 0u);
    EXPECT_EQ(geosphereOriginal(*g, triangles[0][1]), 12u);
    EXPECT_EQ(geosphereOriginal(*g, triangles[0][2]), 14u);
    EXPECT_EQ(geosphereOriginal(*g, triangles[3][0]), 12u);
    EXPECT_EQ(geosphereOriginal(*g, triangles[3][1]), 13u);
    EXPECT_EQ(geosphereOriginal(*g, triangles[3][2]), 14u);

    // Built again, nothing accumulates.
    g->subdivision.setValue(1, true);
    g->invalidate();
    EXPECT_EQ(g->getNumTriangles(), 80u);
    EXPECT_EQ(g->getNumDistinctVertices(), 42u);
}

TEST_F(GeosphereMesh, TheAxisVerticesFallJustShortOfThePolesAndGetNoPoleCopy)
{
    qix::Ref<GeosphereGeometry> g = makeGeosphere(1);
    g->getNumTriangles();
    const graphics::Vector3Buffer& positions = *g->getPositions();
    int onAxis = 0;
    for (uint32_t i = 0; i < g->getNumVertices(); ++i)
    {
        ASSERT_NE(std::abs(positions[i].y), 1.0f) << i;
        if (positions[i].x == 0.0f && positions[i].z == 0.0f && i < g->getNumDistinctVertices())
        {
            ++onAxis;
            EXPECT_EQ(std::abs(positions[i].y), 0.99999994f) << i;
        }
    }
    EXPECT_EQ(onAxis, 2);
    // Every copy is a seam copy: no pole repair happened.
    expectSeamRepaired(*g, false);
}

class GeosphereVolatileLog : public qix::View
{
public:
    explicit GeosphereVolatileLog(qix::Object& watched) : variable(watched) { observe(&variable, false); }
    ~GeosphereVolatileLog() override { unobserveAll(); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override
    {
        const qix::ObjectSpace* space = variable.getSpace();
        writes.push_back(space != nullptr && space->isInsideVolatileTransaction());
    }
    qix::Object& variable;
    std::vector<bool> writes;
};

TEST_F(GeosphereMesh, ASubdivisionAboveEightIsStoredAsEightInAVolatileEdit)
{
    startServices();
    historytest::HistorySpace space("geosphere");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* g = static_cast<GeosphereGeometry*>(qix::findClass("GeosphereGeometry")->createObject());
    space.setRootObject(g, true);
    space.enableTransactions(&sink);
    {
        GeosphereVolatileLog log(g->subdivision);
        g->subdivision.setValue(12, true);
        EXPECT_EQ(g->subdivision.getValue(), GeosphereGeometry::maximumSubdivision);
        // The bound is written while the user's edit is told, inside it.
        EXPECT_EQ(log.writes.size(), 2u);
        EXPECT_EQ(std::count(log.writes.begin(), log.writes.end(), true), 1) << "the bound forms no undo step";
    }
    program->rendering()->removeObjectSpace(&space);
}

TEST_F(GeosphereMesh, ASliceKeepsItsTrianglesAndEveryPoint)
{
    qix::Ref<GeosphereGeometry> g = makeGeosphere(0);
    g->sliceTriangles.setBounds(0.5, 1.0);
    const std::vector<uint32_t> triangles = geosphereIndices(*g, "geosphere triangle", P::triangles);
    const std::vector<uint32_t> lines = geosphereIndices(*g, "geosphere wireframe", P::lineStrip);
    const std::vector<uint32_t> points = geosphereIndices(*g, "Points", P::points);
    ASSERT_EQ(triangles.size(), 30u);
    std::vector<uint32_t> expectedLines;
    for (uint32_t k = 0; k < 10; ++k)
    {
        const glm::uvec3& t = g->getTriangles()[10 + k];
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(triangles[3 * k + static_cast<uint32_t>(c)], t[c]) << k;
        expectedLines.insert(expectedLines.end(), {t[0], t[1], t[2], t[0], sphereRestart});
    }
    EXPECT_EQ(lines, expectedLines) << "closed strips of four indices";
    std::vector<uint32_t> all(12);
    for (uint32_t i = 0; i < 12; ++i)
        all[i] = i;
    EXPECT_EQ(points, all);

    g->sliceTriangles.setBounds(0.6, 0.6);
    EXPECT_TRUE(geosphereIndices(*g, "geosphere triangle", P::triangles).empty());
    EXPECT_TRUE(geosphereIndices(*g, "geosphere wireframe", P::lineStrip).empty());
    EXPECT_EQ(geosphereIndices(*g, "Points", P::points), all);
}

// The lists come out as the geometry builder makes them from the triangles:
// points, triangles, then the outlines as closed strips with their adjacency.
TEST_F(GeosphereMesh, ThePrimitivesAreTheBuildersOwnForTheKeptTriangles)
{
    const struct
    {
        int subdivision;
        double begin, end;
    } cases[] = {{1, 0.0, 1.0}, {2, 0.5, 1.0}, {0, 0.0, 0.05}, {1, 0.6, 0.6}};
    for (const auto& c : cases)
    {
        qix::Ref<GeosphereGeometry> g = makeGeosphere(c.subdivision);
        g->sliceTriangles.setBounds(c.begin, c.end);
        g->getNumTriangles();
        const auto count = static_cast<int64_t>(g->getTriangles().size());
        const auto first = static_cast<uint64_t>(kavel::sliceCount(count, c.begin));
        const auto last = static_cast<uint64_t>(kavel::sliceCount(count, c.end));

        kavel::BufferArrayGeometry built;
        built.addPrimitive("Points", P::points, 0);
        for (uint32_t i = 0; i < g->getNumDistinctVertices(); ++i)
            built.addIndex(i);
        built.endPrimitive();
        built.addPrimitive("geosphere triangle", P::triangles, 0);
        for (uint64_t k = first; k < last; ++k)
            for (int corner = 0; corner < 3; ++corner)
                built.addIndex(g->getTriangles()[k][corner]);
        built.endPrimitive();
        built.beginLineStrip("geosphere wireframe", 0);
        for (uint64_t k = first; k < last; ++k)
        {
            const glm::uvec3& t = g->getTriangles()[k];
            for (const uint32_t index : {t[0], t[1], t[2], t[0]})
                built.addIndex(index);
            built.restartClosedLineStrip();
        }
        built.endPrimitive();

        ASSERT_EQ(g->getPrimitives().size(), built.getPrimitives().size()) << c.subdivision;
        for (int i = 0; i < built.getPrimitives().size(); ++i)
        {
            const kavel::GeometryPrimitive& ours = *g->getPrimitives()[i];
            const kavel::GeometryPrimitive& theirs = *built.getPrimitives()[i];
            EXPECT_EQ(ours.getName(), theirs.getName()) << i;
            EXPECT_EQ(ours.type.getValue(), theirs.type.getValue()) << i;
            EXPECT_EQ(std::vector<uint32_t>(ours.indexBuffer.getData(),
                                            ours.indexBuffer.getData() + ours.indexBuffer.getNumElements()),
                      std::vector<uint32_t>(theirs.indexBuffer.getData(),
                                            theirs.indexBuffer.getData() + theirs.indexBuffer.getNumElements()))
                << c.subdivision << " " << c.begin << " " << c.end << ": list " << i;
        }
    }
}

TEST_F(GeosphereMesh, TheGeneratorScalesTheUnitGeosphereByItsRadius)
{
    qix::Class* c = qix::findClass("GeosphereNodeGenerator");
    ASSERT_NE(c, nullptr);
    const sdktest::MemberRow rows[] = {
        {"radius", "PositiveMeters"}, {"subdivision", "PositiveInteger"}, {"sliceTriangles", "Interval(Percentage)"}};
    sdktest::expectMemberRows(c, rows, qix::findClass("NodeGenerator")->getNumVariables());

    qix::Ref<kavel::GeosphereNodeGenerator> generator =
        plugintest::makeByName<kavel::GeosphereNodeGenerator>("GeosphereNodeGenerator");
    ASSERT_NE(generator.get(), nullptr);
    auto* geometry = qix::Object::castTo<GeosphereGeometry>(generator->getGeometryObject(true));
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(generator->getVariableByName("subdivision"), &geometry->subdivision);
    generator->radius.setValue(2.0, true);
    const glm::mat4 expected = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    EXPECT_EQ(generator->getBaseMatrix(), expected);
    EXPECT_EQ(generator->getPlacementTransform().localMatrix.getMatrix(), expected);
    EXPECT_EQ(geometry->getBoundingSphere().radius, 1.0f);
    EXPECT_FLOAT_EQ(generator->getBoundingSphere().radius, 2.0f);

    // A subdivision edited through the generator rebuilds its geometry.
    geometry->subdivision.setValue(1, true);
    EXPECT_EQ(geometry->getNumTriangles(), 80u);
    qix::ExecutionContext context;
    ASSERT_TRUE(plugintest::loadText(*generator, "{subdivision=2, radius=3.0}"));
    EXPECT_EQ(geometry->subdivision.getValue(), 2);
    EXPECT_EQ(generator->radius.getValue(), 3.0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
