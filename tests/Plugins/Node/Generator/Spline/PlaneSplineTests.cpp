// The circle, rectangle and star on the CPU: their vertices with their
// tangents and texture coordinates, the closed polyline over every vertex and
// the points without the repeated last one (before the polyline for the star),
// the star's repairs without undo steps, and the counts bounded when built.

#include "Plugins/Node/Generator/Mesh/MeshTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <Plugins/Node/Generator/Spline/CircleSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/RectangleSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/StarSplineGeometry.h>

#include <qix/core/ClassRegistry.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using P = graphics::PrimitiveType;
using PlaneSpline = nodeplugintest::NodePluginTest;

constexpr double planeSplinePi = 3.14159265358979323846;

std::vector<uint32_t> planeSplineRun(uint32_t count)
{
    std::vector<uint32_t> list(count);
    std::iota(list.begin(), list.end(), 0u);
    return list;
}

void expectNearVector(const glm::vec3& actual, const glm::vec3& expected, float tolerance, const char* what,
                      size_t index)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " " << index;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " " << index;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " " << index;
}

// The vertex count before the primitives: the closed curves add no ends.
uint32_t curveVertices(kavel::ParametricGeometry& g)
{
    g.ensureUpToDate();
    return g.getNumVertices();
}
} // namespace

TEST_F(PlaneSpline, TheCircleStartsOnXRunsClockwiseAndClosesOnItsFirstVertex)
{
    const qix::Ref<kavel::CircleSplineGeometry> circle =
        plugintest::makeByName<kavel::CircleSplineGeometry>("CircleSplineGeometry");
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->precision.getValue(), 50);
    ASSERT_EQ(curveVertices(*circle), 51u);
    const auto& positions = *circle->getPositions();
    EXPECT_EQ(positions[0], glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_LT(positions[1].y, 0.0f) << "clockwise seen from +z";
    for (size_t i = 0; i <= 50; ++i)
    {
        const double theta = -(static_cast<double>(i) * 2.0 * planeSplinePi / 50.0);
        const auto twoPi = static_cast<float>(2.0 * planeSplinePi);
        expectNearVector(positions[i], {static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta)), 0},
                         1e-6f, "position", i);
        expectNearVector((*circle->getTangents())[i],
                         {twoPi * static_cast<float>(std::sin(theta)), -twoPi * static_cast<float>(std::cos(theta)), 0},
                         1e-5f, "tangent", i);
        EXPECT_EQ((*circle->getNormals())[i], glm::vec3(0.0f, 0.0f, 1.0f));
        expectNearVector((*circle->getBitangents())[i], positions[i], 1e-6f, "bitangent", i);
        EXPECT_EQ((*circle->getTexCoords())[i], glm::vec2(static_cast<float>(i) / 50.0f)) << i;
    }
    EXPECT_EQ((*circle->getTexCoords())[50], glm::vec2(1.0f));
    expectNearVector(positions[50], positions[0], 1e-6f, "closing", 50);

    const std::vector<std::pair<juce::String, int32_t>> order = {
        {"Circle", P::lineStripAdjacency}, {"Circle", P::lineStrip}, {"Circle Dots", P::points}};
    EXPECT_EQ(meshtest::primitiveList(*circle), order);
    EXPECT_EQ(meshtest::indices(*circle, "Circle", P::lineStrip), planeSplineRun(51));
    EXPECT_EQ(meshtest::indices(*circle, "Circle Dots", P::points), planeSplineRun(50));
    // The path runs along the strip: the circumference.
    EXPECT_NEAR(circle->getPathLength(), 2.0 * planeSplinePi, 5e-3);
}

TEST_F(PlaneSpline, ACircleOfThreeIsATriangleAndFewerAreBuiltAsThree)
{
    const qix::Ref<kavel::CircleSplineGeometry> circle =
        plugintest::makeByName<kavel::CircleSplineGeometry>("CircleSplineGeometry");
    for (const int precision : {3, 2, 0, -5})
    {
        SCOPED_TRACE(precision);
        circle->precision.setValue(precision, true);
        ASSERT_EQ(curveVertices(*circle), 4u);
        expectNearVector((*circle->getPositions())[3], (*circle->getPositions())[0], 1e-6f, "closing", 3);
        EXPECT_EQ(meshtest::indices(*circle, "Circle Dots", P::points), planeSplineRun(3));
        EXPECT_EQ(meshtest::indices(*circle, "Circle", P::lineStrip), planeSplineRun(4));
    }
    EXPECT_EQ(circle->precision.getValue(), -5) << "the member keeps its value";
}

TEST_F(PlaneSpline, TheRectangleRunsDownItsRightSideFirstWithBisectorTangentsAtItsCorners)
{
    const qix::Ref<kavel::RectangleSplineGeometry> rectangle =
        plugintest::makeByName<kavel::RectangleSplineGeometry>("RectangleSplineGeometry");
    ASSERT_TRUE(rectangle);
    rectangle->precision.setValue(1, true);
    ASSERT_EQ(curveVertices(*rectangle), 5u);
    const float b = static_cast<float>(2.0 * std::sqrt(2.0));
    const glm::vec3 corners[5] = {
        {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    const glm::vec3 tangents[5] = {{b, -b, 0}, {-b, -b, 0}, {-b, b, 0}, {b, b, 0}, {b, -b, 0}};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ((*rectangle->getPositions())[i], corners[i]) << i;
        expectNearVector((*rectangle->getTangents())[i], tangents[i], 1e-6f, "tangent", i);
        EXPECT_NEAR(glm::length((*rectangle->getTangents())[i]), 4.0f, 1e-5f) << i;
        EXPECT_EQ((*rectangle->getNormals())[i], glm::vec3(0.0f, 0.0f, 1.0f));
        expectNearVector((*rectangle->getBitangents())[i], glm::normalize(glm::cross(glm::vec3(0, 0, 1), tangents[i])),
                         1e-6f, "bitangent", i);
        EXPECT_EQ((*rectangle->getTexCoords())[i], glm::vec2(static_cast<float>(i) * 0.25f)) << i;
    }
    EXPECT_EQ(meshtest::indices(*rectangle, "Rectangle dots", P::points), planeSplineRun(4));
    EXPECT_EQ(meshtest::indices(*rectangle, "Rectangle", P::lineStrip), planeSplineRun(5));

    // The default: five segments a side, the vertices between the corners
    // along the side, four times its direction.
    rectangle->precision.setValue(5, true);
    ASSERT_EQ(curveVertices(*rectangle), 21u);
    const glm::vec3 sides[4] = {{0, -4, 0}, {-4, 0, 0}, {0, 4, 0}, {4, 0, 0}};
    for (size_t side = 0; side < 4; ++side)
        for (size_t j = 1; j < 5; ++j)
        {
            const size_t i = side * 5 + j;
            expectNearVector((*rectangle->getTangents())[i], sides[side], 1e-6f, "tangent", i);
            expectNearVector((*rectangle->getPositions())[i],
                             corners[side] + (corners[side + 1] - corners[side]) * (static_cast<float>(j) / 5.0f),
                             1e-6f, "position", i);
            EXPECT_NEAR((*rectangle->getTexCoords())[i].x, 0.25f * static_cast<float>(side) + 0.05f * j, 1e-6f);
        }
    EXPECT_EQ((*rectangle->getTexCoords())[20], glm::vec2(1.0f));
    EXPECT_EQ(meshtest::indices(*rectangle, "Rectangle dots", P::points), planeSplineRun(20));
    const std::vector<std::pair<juce::String, int32_t>> order = {
        {"Rectangle", P::lineStripAdjacency}, {"Rectangle", P::lineStrip}, {"Rectangle dots", P::points}};
    EXPECT_EQ(meshtest::primitiveList(*rectangle), order);
}

TEST_F(PlaneSpline, TheDefaultStarAlternatesItsRadiiClockwiseAndListsItsPointsFirst)
{
    const qix::Ref<kavel::StarSplineGeometry> star =
        plugintest::makeByName<kavel::StarSplineGeometry>("StarSplineGeometry");
    ASSERT_TRUE(star);
    ASSERT_EQ(curveVertices(*star), 61u);
    const auto& positions = *star->getPositions();
    EXPECT_EQ(positions[0], glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(positions[60], glm::vec3(1.0f, 0.0f, 0.0f));
    const double sixth = -planeSplinePi / 6.0;
    expectNearVector(positions[5],
                     {static_cast<float>(0.5 * std::cos(sixth)), static_cast<float>(0.5 * std::sin(sixth)), 0.0f},
                     1e-6f, "inner corner", 5);
    // Corners alternate between the radii, the edges between them.
    for (size_t k = 0; k < 12; ++k)
        EXPECT_NEAR(glm::length(positions[k * 5]), k % 2 == 0 ? 1.0f : 0.5f, 1e-6f) << k;
    const float edge = glm::distance(positions[5], positions[0]);
    const float perimeter = 12.0f * edge;
    for (size_t i = 0; i < 61; ++i)
    {
        EXPECT_NEAR(glm::length((*star->getTangents())[i]), perimeter, 1e-4f) << i;
        EXPECT_EQ((*star->getNormals())[i], glm::vec3(0.0f, 0.0f, 1.0f));
        EXPECT_NEAR((*star->getTexCoords())[i].x, i == 60 ? 1.0f : static_cast<float>(i) / 61.0f, 1e-6f) << i;
    }
    // Along an edge, the tangent points from its corner to the next.
    expectNearVector((*star->getTangents())[2], glm::normalize(positions[5] - positions[0]) * perimeter, 1e-4f,
                     "edge tangent", 2);
    expectNearVector((*star->getTangents())[60], {0.0f, -perimeter, 0.0f}, 1e-5f, "closing tangent", 60);
    EXPECT_EQ((*star->getBitangents())[60], glm::vec3(1.0f, 0.0f, 0.0f));

    const std::vector<std::pair<juce::String, int32_t>> order = {
        {"Star dots", P::points}, {"Star", P::lineStripAdjacency}, {"Star", P::lineStrip}};
    EXPECT_EQ(meshtest::primitiveList(*star), order);
    EXPECT_EQ(meshtest::indices(*star, "Star dots", P::points), planeSplineRun(60));
    EXPECT_EQ(meshtest::indices(*star, "Star", P::lineStrip), planeSplineRun(61));
}

TEST_F(PlaneSpline, TheStarsBranchesAndRadiiAreRepairedWithoutUndoSteps)
{
    startServices();
    historytest::HistorySpace space("star");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* star = static_cast<kavel::StarSplineGeometry*>(qix::findClass("StarSplineGeometry")->createObject());
    space.setRootObject(star, true);
    space.enableTransactions(&sink);
    struct Case
    {
        const char* what;
        qix::Object& member;
        double set;
        double inner, outer;
        int branches;
    };
    const Case cases[] = {
        {"an inner radius above the outer one becomes it", star->innerRadius, 2.0, 1.0, 1.0, 6},
        {"an outer radius below the inner one becomes it", star->outerRadius, 0.2, 0.5, 0.5, 6},
        {"one branch becomes two", star->branchesCount, 1.0, 0.5, 1.0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        star->innerRadius.setValue(0.5, true);
        star->outerRadius.setValue(1.0, true);
        star->branchesCount.setValue(6, true);
        meshtest::VolatileWriteLog log(c.member);
        if (auto* real = qix::Object::castTo<qix::Real>(&c.member))
            real->setValue(c.set, true);
        else
            static_cast<qix::Integer&>(c.member).setValue(static_cast<int>(c.set), true);
        EXPECT_EQ(star->innerRadius.getValue(), c.inner);
        EXPECT_EQ(star->outerRadius.getValue(), c.outer);
        EXPECT_EQ(star->branchesCount.getValue(), c.branches);
        // The edit, then the repair inside it.
        ASSERT_EQ(log.writes.size(), 2u);
        EXPECT_EQ(std::count(log.writes.begin(), log.writes.end(), true), 1)
            << "the repair forms no undo step of its own";
    }
    // Two branches: a star of four corners.
    EXPECT_EQ(star->getNumPoints(), 4u * 5u);
    program->rendering()->removeObjectSpace(&space);
}

TEST_F(PlaneSpline, CountsAreBoundedWhenBuiltToAboutAMillionSegments)
{
    const qix::Ref<kavel::StarSplineGeometry> star =
        plugintest::makeByName<kavel::StarSplineGeometry>("StarSplineGeometry");
    // Stored values no reaction saw, as a document may hold.
    star->precision.setValue(1000000000, false);
    star->branchesCount.setValue(1000000000, false);
    star->invalidate();
    const uint64_t points = star->getNumPoints();
    EXPECT_LE(points, static_cast<uint64_t>(kavel::maximumSplineSegments));
    EXPECT_GT(points, 0u);
    EXPECT_EQ(star->getNumVertices(), points + 1);
    star->branchesCount.setValue(0, false);
    star->invalidate();
    EXPECT_EQ(star->getNumEdgeSegments() * 4, static_cast<int64_t>(star->getNumPoints())) << "two branches at least";
    EXPECT_EQ(star->getNumPoints(), static_cast<uint64_t>(kavel::maximumSplineSegments));

    const qix::Ref<kavel::RectangleSplineGeometry> rectangle =
        plugintest::makeByName<kavel::RectangleSplineGeometry>("RectangleSplineGeometry");
    rectangle->precision.setValue(1000000000, false);
    rectangle->invalidate();
    EXPECT_EQ(rectangle->getNumPoints(), static_cast<uint64_t>(kavel::maximumSplineSegments));
    const qix::Ref<kavel::CircleSplineGeometry> circle =
        plugintest::makeByName<kavel::CircleSplineGeometry>("CircleSplineGeometry");
    circle->precision.setValue(1000000000, false);
    circle->invalidate();
    EXPECT_EQ(circle->getNumPoints(), static_cast<uint64_t>(kavel::maximumSplineSegments));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
