// The helix and the segment on the CPU: the helix's spiral with its radius
// shrinking towards the top and its tangents of a fixed length, its
// precision kept at 1 or more; the segment's even steps sharing one frame.

#include "Plugins/Node/Generator/Mesh/MeshTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Node/Generator/Spline/HelixSplineGeometry.h>
#include <Plugins/Node/Generator/Spline/SegmentSplineGeometry.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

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
using SpaceSpline = nodeplugintest::NodePluginTest;

std::vector<uint32_t> spaceSplineRun(uint32_t count)
{
    std::vector<uint32_t> list(count);
    std::iota(list.begin(), list.end(), 0u);
    return list;
}

void expectNearPoint(const glm::vec3& actual, const glm::vec3& expected, float tolerance, size_t index)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << index;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << index;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << index;
}

// The open curves' own vertices: those of their points primitive, the
// polyline adding its two ends past them.
uint32_t spaceCurveVertices(kavel::ParametricGeometry& g)
{
    g.ensureUpToDate();
    const juce::String dots =
        qix::Object::castTo<kavel::HelixSplineGeometry>(&g) != nullptr ? "Helix points" : "Segment Dots";
    const auto count = static_cast<uint32_t>(meshtest::indices(g, dots, P::points).size());
    EXPECT_EQ(g.getNumVertices(), count + 2);
    return count;
}
} // namespace

TEST_F(SpaceSpline, TheDefaultHelixClimbsFiveTurnsTowardsTheAxis)
{
    const qix::Ref<kavel::HelixSplineGeometry> helix =
        plugintest::makeByName<kavel::HelixSplineGeometry>("HelixSplineGeometry");
    ASSERT_TRUE(helix);
    ASSERT_EQ(spaceCurveVertices(*helix), 1001u);
    const auto& positions = *helix->getPositions();
    EXPECT_EQ(positions[0], glm::vec3(2.0f, -1.0f, 0.0f));
    EXPECT_FLOAT_EQ(positions[1000].y, 1.0f);
    EXPECT_NEAR(std::hypot(positions[1000].x, positions[1000].z), 2.0f / 1001.0f, 1e-6f);
    // Five turns: at each 200th vertex the spiral is back on +x.
    for (size_t turn = 0; turn <= 5; ++turn)
    {
        const glm::vec3 p = positions[turn * 200];
        EXPECT_NEAR(std::atan2(p.z, p.x), 0.0f, 2e-4f) << turn;
    }
    const float g = static_cast<float>(3.14159265358979323846);
    const float length = std::sqrt(g * g + 4.0f);
    for (size_t i = 0; i <= 1000; ++i)
    {
        const glm::vec3 t = (*helix->getTangents())[i];
        ASSERT_NEAR(glm::length(t), length, 1e-4f) << i;
        const glm::vec3 u = (*helix->getBitangents())[i];
        ASSERT_NEAR(glm::length(u), 1.0f, 1e-5f) << i;
        ASSERT_EQ(u.y, 0.0f) << "outward and horizontal";
        const glm::vec3 n = (*helix->getNormals())[i];
        ASSERT_NEAR(glm::dot(n, t), 0.0f, 1e-4f) << i;
        ASSERT_NEAR(glm::dot(n, u), 0.0f, 1e-5f) << i;
        ASSERT_NEAR((*helix->getTexCoords())[i].x, static_cast<float>(i) / 1001.0f, 1e-6f) << i;
    }
    // Along the curve, the tangent points from the point before to the one after.
    const glm::vec3 central = glm::normalize(positions[501] - positions[499]) * length;
    expectNearPoint((*helix->getTangents())[500], central, 1e-4f, 500);

    const std::vector<std::pair<juce::String, int32_t>> order = {
        {"Helix", P::lineStripAdjacency}, {"Helix", P::lineStrip}, {"Helix points", P::points}};
    EXPECT_EQ(meshtest::primitiveList(*helix), order);
    EXPECT_EQ(meshtest::indices(*helix, "Helix", P::lineStrip), spaceSplineRun(1001));
    EXPECT_EQ(meshtest::indices(*helix, "Helix points", P::points), spaceSplineRun(1001));
}

TEST_F(SpaceSpline, EqualRadiiMakeACylindricalHelixAndEqualAnglesAStraightLine)
{
    const qix::Ref<kavel::HelixSplineGeometry> helix =
        plugintest::makeByName<kavel::HelixSplineGeometry>("HelixSplineGeometry");
    helix->radius.setBounds(1.5, 1.5);
    helix->precision.setValue(100, true);
    ASSERT_EQ(spaceCurveVertices(*helix), 101u);
    for (size_t i = 0; i <= 100; ++i)
    {
        const glm::vec3 p = (*helix->getPositions())[i];
        ASSERT_NEAR(std::hypot(p.x, p.z), 1.5f, 1e-5f) << i;
        ASSERT_NEAR(p.y, 2.0f * static_cast<float>(i) / 100.0f - 1.0f, 1e-6f) << i;
    }

    const float a0 = 0.7f;
    helix->radius.setBounds(0.5, 2.0);
    helix->angleBegin.setValue(a0, true);
    helix->angleEnd.setValue(a0, true);
    ASSERT_EQ(spaceCurveVertices(*helix), 101u);
    const auto& positions = *helix->getPositions();
    expectNearPoint(positions[0], {2.0f * std::cos(a0), -1.0f, 2.0f * std::sin(a0)}, 1e-6f, 0);
    const glm::vec3 direction = glm::normalize(positions[100] - positions[0]);
    for (size_t i = 0; i <= 100; ++i)
    {
        const glm::vec3 p = positions[i];
        ASSERT_NEAR(std::atan2(p.z, p.x), a0, 1e-5f) << i;
        const glm::vec3 off = p - positions[0];
        ASSERT_LT(glm::length(off - direction * glm::dot(off, direction)), 1e-5f) << "on one line " << i;
    }
}

TEST_F(SpaceSpline, AHelixPrecisionBelowOneBecomesOne)
{
    const qix::Ref<kavel::HelixSplineGeometry> helix =
        plugintest::makeByName<kavel::HelixSplineGeometry>("HelixSplineGeometry");
    helix->precision.setValue(0, true);
    EXPECT_EQ(helix->precision.getValue(), 1);
    ASSERT_EQ(spaceCurveVertices(*helix), 2u);
    EXPECT_FLOAT_EQ((*helix->getPositions())[0].y, -1.0f);
    EXPECT_FLOAT_EQ((*helix->getPositions())[1].y, 1.0f);
    helix->precision.setValue(-7, true);
    EXPECT_EQ(helix->precision.getValue(), 1);
    // A stored value no reaction saw is built as one segment as well.
    helix->precision.setValue(0, false);
    helix->invalidate();
    EXPECT_EQ(spaceCurveVertices(*helix), 2u);
    helix->precision.setValue(2000000000, false);
    helix->invalidate();
    EXPECT_EQ(spaceCurveVertices(*helix), static_cast<uint32_t>(kavel::maximumSplineSegments) + 1);
}

TEST_F(SpaceSpline, ASegmentStepsEvenlyWithItsOwnDirectionAsTangentAndOneSharedFrame)
{
    struct Case
    {
        const char* what;
        glm::vec3 begin, end;
        int precision;
        glm::vec3 normal, bitangent;
    };
    const Case cases[] = {
        {"the default", {0, 0, 0}, {1, 0, 0}, 1, {0, 1, 0}, {0, 0, -1}},
        {"along z, the frame of z", {0, 0, 0}, {0, 0, 2}, 4, {0, 1, 0}, {1, 0, 0}},
        {"ends that coincide, the frame of z", {1, 2, 3}, {1, 2, 3}, 2, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<kavel::SegmentSplineGeometry> segment =
            plugintest::makeByName<kavel::SegmentSplineGeometry>("SegmentSplineGeometry");
        ASSERT_TRUE(segment);
        if (juce::String(c.what) != "the default")
        {
            segment->segment.begin.setVector(c.begin, true);
            segment->segment.end.setVector(c.end, true);
            segment->precision.setValue(c.precision, true);
        }
        const auto n = static_cast<uint32_t>(c.precision);
        ASSERT_EQ(spaceCurveVertices(*segment), n + 1);
        for (uint32_t i = 0; i <= n; ++i)
        {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            expectNearPoint((*segment->getPositions())[i], c.begin + (c.end - c.begin) * t, 1e-6f, i);
            EXPECT_EQ((*segment->getTangents())[i], c.end - c.begin) << i;
            expectNearPoint((*segment->getNormals())[i], c.normal, 1e-6f, i);
            expectNearPoint((*segment->getBitangents())[i], c.bitangent, 1e-6f, i);
            EXPECT_EQ((*segment->getTexCoords())[i], glm::vec2(t)) << i;
        }
        EXPECT_EQ(meshtest::indices(*segment, "Segment", P::lineStrip), spaceSplineRun(n + 1));
        EXPECT_EQ(meshtest::indices(*segment, "Segment Dots", P::points), spaceSplineRun(n + 1));
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
