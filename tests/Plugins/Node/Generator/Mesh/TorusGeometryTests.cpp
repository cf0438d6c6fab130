// The torus on the CPU: its grid against the rotations that place each
// vertex, the twist, the slices of its primitives, the repaired counts, its
// bounds, and the generator that shows it, with the older member names.

#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Node/Generator/Mesh/MeshTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <Plugins/Node/Generator/Mesh/TorusGeometry.h>
#include <Plugins/Node/Generator/Mesh/TorusNodeGenerator.h>

#include <qix/core/ClassRegistry.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::TorusGeometry;
using P = graphics::PrimitiveType;
constexpr double torusPi = 3.141592653589793;

qix::Ref<TorusGeometry> makeTorus()
{
    return plugintest::makeByName<TorusGeometry>("TorusGeometry");
}

// The Part of the torus a vertex takes: (t, 0, 0) turned about Y by the
// tube angle, moved out to the ring, turned about Z by the ring angle.
glm::mat4 torusTransform(double ring, double alpha, double beta)
{
    glm::mat4 m = glm::rotate(glm::mat4(1.0f), static_cast<float>(beta), glm::vec3(0.0f, 0.0f, 1.0f));
    m = glm::translate(m, glm::vec3(static_cast<float>(ring), 0.0f, 0.0f));
    m = glm::rotate(m, static_cast<float>(alpha), glm::vec3(0.0f, 1.0f, 0.0f));
    return m;
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const char* what)
{
    EXPECT_LT(glm::length(actual - expected), tolerance)
        << what << " (" << actual.x << ", " << actual.y << ", " << actual.z << ") against (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

using TorusMesh = nodeplugintest::NodePluginTest;

TEST_F(TorusMesh, TheDefaultsGiveAGridOfEightyOneByTwentyOneAndOnePointPerDistinctVertex)
{
    qix::Ref<TorusGeometry> g = makeTorus();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->getNumPoints(), 1600u);
    EXPECT_EQ(g->getNumMeshVertices(), 81u * 21u);
    const auto points = meshtest::indices(*g, "Points", P::points);
    EXPECT_EQ(std::set<uint32_t>(points.begin(), points.end()).size(), 1600u);
    for (const uint32_t index : points)
    {
        ASSERT_NE(index % 81, 80u) << "the repeated column";
        ASSERT_LT(index, 20u * 81u) << "the repeated row";
    }
    const std::vector<std::pair<juce::String, int32_t>> expected = {{"Torus Vertical Lines", P::lineStripAdjacency},
                                                                    {"Torus Vertical Lines", P::lineStrip},
                                                                    {"Torus Horizontal Lines", P::lineStripAdjacency},
                                                                    {"Torus Horizontal Lines", P::lineStrip},
                                                                    {"Torus surface", P::triangleStrip},
                                                                    {"Points", P::points}};
    EXPECT_EQ(meshtest::primitiveList(*g), expected);
    // Rows of 81 columns, 20 strips; columns of 21 rows, 80 lines.
    const auto surface = meshtest::strips(meshtest::indices(*g, "Torus surface", P::triangleStrip));
    ASSERT_EQ(surface.size(), 20u);
    EXPECT_EQ(surface[0].size(), 2u * 81u);
    EXPECT_EQ(meshtest::strips(meshtest::indices(*g, "Torus Vertical Lines", P::lineStrip)).size(), 80u);
    EXPECT_EQ(meshtest::strips(meshtest::indices(*g, "Torus Horizontal Lines", P::lineStrip)).size(), 20u);

    const graphics::Vector3Buffer& positions = *g->getPositions();
    const graphics::Vector3Buffer& normals = *g->getNormals();
    expectNear(positions[0], {1.2f, 0.0f, 0.0f}, 1e-6f, "vertex 0");
    expectNear(normals[0], {1.0f, 0.0f, 0.0f}, 1e-6f, "normal 0");
    g->twistOffset.setValue(torusPi / 2.0, true);
    g->ensureUpToDate();
    expectNear((*g->getPositions())[0], {1.0f, 0.0f, -0.2f}, 1e-6f, "a quarter turn");
    expectNear((*g->getNormals())[0], {0.0f, 0.0f, -1.0f}, 1e-6f, "its normal");

    const kavel::BoundingBox box = g->getBoundingBox();
    EXPECT_EQ(box.min, glm::vec3(-1.2f, -1.2f, -0.2f));
    EXPECT_EQ(box.max, glm::vec3(1.2f, 1.2f, 0.2f));
    EXPECT_FLOAT_EQ(g->getBoundingSphere().radius, 1.2f);
    EXPECT_EQ(g->getBoundingSphere().centre, glm::vec3(0.0f));
}

TEST_F(TorusMesh, EveryVertexIsTheRotatedTubePointWithItsFrameAndTheTwistClosesOnAWholeTurn)
{
    struct Case
    {
        int x, y;
        double ring, tube, twist, offset;
    };
    const Case cases[] = {{80, 20, 1.0, 0.2, 0.0, 0.0},
                          {7, 5, 2.5, 0.75, 1.3, -0.4},
                          {12, 9, 0.5, 0.5, 2.0 * torusPi, 0.25},
                          {3, 3, 1.0, 2.0, -4.0, 3.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "x" << c.y << " twist " << c.twist);
        qix::Ref<TorusGeometry> g = makeTorus();
        g->precision.setPrecision(c.x, c.y, false);
        g->ringRadius.setValue(c.ring, true);
        g->thickness.setValue(c.tube, true);
        g->twist.setValue(c.twist, true);
        g->twistOffset.setValue(c.offset, true);
        ASSERT_EQ(g->getNumTriangles(), 2u * c.x * c.y);
        const float scale = static_cast<float>(c.ring + c.tube) * 1e-5f;
        for (int i = 0; i <= c.y; ++i)
            for (int j = 0; j <= c.x; ++j)
            {
                SCOPED_TRACE(testing::Message() << "row " << i << " column " << j);
                const double alpha = c.twist * j / c.x + 2.0 * torusPi * i / c.y + c.offset;
                const double beta = 2.0 * torusPi * j / c.x;
                const glm::mat4 m = torusTransform(c.ring, alpha, beta);
                const uint32_t k = static_cast<uint32_t>(i * (c.x + 1) + j);
                const float tube = static_cast<float>(c.tube);
                const auto twoPi = static_cast<float>(2.0 * torusPi);
                const glm::vec3 position(m * glm::vec4(tube, 0.0f, 0.0f, 1.0f));
                const float across = static_cast<float>(c.ring) + tube * static_cast<float>(std::cos(alpha));
                expectNear((*g->getPositions())[k], position, scale, "position");
                expectNear((*g->getNormals())[k], glm::vec3(m * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f)), 1e-5f, "normal");
                expectNear((*g->getTangents())[k], twoPi * across * glm::vec3(m * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)),
                           scale * 10.0f, "tangent");
                expectNear((*g->getBitangents())[k], -twoPi * tube * glm::vec3(m * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)),
                           scale * 10.0f, "bitangent");
                EXPECT_EQ((*g->getTexCoords())[k], glm::vec2(static_cast<float>(j) / static_cast<float>(c.x),
                                                             static_cast<float>(i) / static_cast<float>(c.y)));
            }
        if (std::abs(std::remainder(c.twist, 2.0 * torusPi)) < 1e-9)
            for (int i = 0; i <= c.y; ++i)
            {
                const uint32_t first = static_cast<uint32_t>(i * (c.x + 1));
                expectNear((*g->getPositions())[first + c.x], (*g->getPositions())[first], 1e-5f, "a whole turn");
            }
    }
}

TEST_F(TorusMesh, ARingSliceKeepsItsColumnsAndThePointsKeepTheLastOne)
{
    qix::Ref<TorusGeometry> g = makeTorus();
    g->ringRadiusSlice.setBounds(0.25, 0.5);
    const auto surface = meshtest::strips(meshtest::indices(*g, "Torus surface", P::triangleStrip));
    ASSERT_EQ(surface.size(), 20u);
    for (size_t i = 0; i < surface.size(); ++i)
    {
        ASSERT_EQ(surface[i].size(), 2u * 21u) << i;
        EXPECT_EQ(surface[i].front(), i * 81 + 20);
        EXPECT_EQ(surface[i].back(), (i + 1) * 81 + 40);
    }
    const auto points = meshtest::indices(*g, "Points", P::points);
    EXPECT_EQ(points.size(), 20u * 21u);
    std::set<uint32_t> columns;
    for (const uint32_t index : points)
        columns.insert(index % 81);
    EXPECT_EQ(*columns.begin(), 20u);
    EXPECT_EQ(*columns.rbegin(), 40u);
    // Columns 20 to 39 each get a tube line; rows stay open strips of 21.
    const auto vertical = meshtest::strips(meshtest::indices(*g, "Torus Vertical Lines", P::lineStrip));
    ASSERT_EQ(vertical.size(), 20u);
    EXPECT_EQ(vertical[0].size(), 21u);
    const auto horizontal = meshtest::strips(meshtest::indices(*g, "Torus Horizontal Lines", P::lineStrip));
    ASSERT_EQ(horizontal.size(), 20u);
    EXPECT_EQ(horizontal[0].size(), 21u);

    // A slice whose begin passes its end selects nothing.
    qix::Ref<TorusGeometry> reversed = makeTorus();
    reversed->thicknessSlice.setBounds(0.75, 0.25);
    EXPECT_EQ(reversed->getNumTriangles(), 0u);
    EXPECT_TRUE(meshtest::indices(*reversed, "Points", P::points).empty());
}

TEST_F(TorusMesh, CountsBelowThreeBecomeThreeAtTheNextChangeInAVolatileEditAndLargeOnesAreBounded)
{
    startServices();
    historytest::HistorySpace space("torus");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* g = static_cast<TorusGeometry*>(qix::findClass("TorusGeometry")->createObject());
    space.setRootObject(g, true);
    space.enableTransactions(&sink);
    g->precision.x.setValue(2, false);
    g->precision.y.setValue(1, false);
    {
        meshtest::VolatileWriteLog log(g->precision);
        g->thickness.setValue(0.3, true);
        EXPECT_EQ(g->precision.x.getValue(), 3);
        EXPECT_EQ(g->precision.y.getValue(), 3);
        ASSERT_FALSE(log.writes.empty());
        EXPECT_EQ(std::count(log.writes.begin(), log.writes.end(), false), 0) << "the repair forms no undo step";
    }
    g->ensureUpToDate();
    EXPECT_EQ(g->getNumMeshVertices(), 16u);
    g->precision.setPrecision(100000, 4, false);
    EXPECT_EQ(g->precision.x.getValue(), kavel::ParametricGeometry::maximumPrecision);
    program->rendering()->removeObjectSpace(&space);
}

TEST_F(TorusMesh, TheGeneratorShowsTheTorusAndLoadsTheOlderNames)
{
    qix::Class* c = qix::findClass("TorusNodeGenerator");
    ASSERT_NE(c, nullptr);
    const sdktest::MemberRow rows[] = {{"precision", "Precision2d"},
                                       {"ringRadius", "PositiveMeters"},
                                       {"thickness", "PositiveMeters"},
                                       {"twist", "Angle"},
                                       {"twistOffset", "Angle"},
                                       {"ringRadiusSlice", "Interval(Percentage)"},
                                       {"thicknessSlice", "Interval(Percentage)"},
                                       {"wireframe", "Wireframe"}};
    const int first = qix::findClass("NodeGenerator")->getNumVariables();
    sdktest::expectMemberRows(c, rows, first);
    EXPECT_EQ(c->getNumVariables(), first + 8);
    EXPECT_TRUE(c->getVariableDeclaration(first + 1)->attributes.getBoolean("oftenAnimated", false));
    EXPECT_TRUE(c->getVariableDeclaration(first + 3)->attributes.getBoolean("advanced", false));

    qix::Ref<kavel::TorusNodeGenerator> generator =
        plugintest::makeByName<kavel::TorusNodeGenerator>("TorusNodeGenerator");
    ASSERT_TRUE(generator);
    ASSERT_TRUE(plugintest::loadText(
        *generator, "{majorRadius=2.5, minorRadius=0.4, majorSlice={begin=0.25, end=0.5}, minorSlice={begin=0.5, "
                    "end=1.0}}"));
    auto* torus = qix::Object::castTo<TorusGeometry>(generator->getGeometryObject(false));
    ASSERT_NE(torus, nullptr);
    EXPECT_EQ(torus->ringRadius.getValue(), 2.5);
    EXPECT_EQ(torus->thickness.getValue(), 0.4);
    EXPECT_EQ(torus->ringRadiusSlice.getBeginValue(), 0.25);
    EXPECT_EQ(torus->ringRadiusSlice.getEndValue(), 0.5);
    EXPECT_EQ(torus->thicknessSlice.getBeginValue(), 0.5);
    EXPECT_EQ(generator->getVariableByName("ringRadius"), &torus->ringRadius);
    EXPECT_EQ(generator->getBaseMatrix(), glm::mat4(1.0f)) << "no scale of its own";
    EXPECT_FLOAT_EQ(generator->getBoundingSphere().radius, 2.9f);

    // Edited through the generator, the torus repairs and rebuilds itself.
    auto* precision = qix::Object::castTo<kavel::Precision2d>(generator->getVariableByName("precision"));
    ASSERT_EQ(precision, &torus->precision);
    precision->setPrecision(2, 2, false);
    torus->thicknessSlice.setBounds(0.0, 1.0);
    torus->ringRadiusSlice.setBounds(0.0, 1.0);
    EXPECT_EQ(precision->x.getValue(), 3);
    EXPECT_EQ(torus->getNumTriangles(), 2u * 3u * 3u);
    torus->ringRadius.setValue(4.0, true);
    torus->ensureUpToDate();
    EXPECT_NEAR((*torus->getPositions())[0].x, 4.4f, 1e-6f);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
