// The knot on the CPU: its nine curves against a transcription of their
// formulas, unit tangents with frames across them, and the window of its
// primitives, shifted and wrapped, closed only when it covers the curve;
// windows that start before the curve or end before they begin are empty
// and reserve nothing.

#include "Plugins/Node/Generator/Mesh/MeshTestSupport.h"
#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Node/Generator/Spline/KnotSplineGeometry.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using P = graphics::PrimitiveType;
using KnotSpline = nodeplugintest::NodePluginTest;

std::vector<uint32_t> knotRange(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> list;
    for (uint32_t i = first; i <= last; ++i)
        list.push_back(i);
    return list;
}

std::vector<uint32_t> joined(std::vector<uint32_t> a, const std::vector<uint32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The knots as written down, evaluated in double precision from the same
// single-precision arguments.
glm::dvec3 knotReference(int type, float theta)
{
    const double pi = 3.14159265358979323846;
    const auto c = [theta](int k) { return static_cast<double>(std::cos(static_cast<float>(k) * theta)); };
    const auto s = [theta](int k) { return static_cast<double>(std::sin(static_cast<float>(k) * theta)); };
    const double c1 = c(1), c2 = c(2), c3 = c(3), c4 = c(4), s1 = s(1), s2 = s(2), s3 = s(3), s4 = s(4), s6 = s(6);
    const double half = std::sin(2.5f * theta);
    switch (type)
    {
        case 0:
            return {(10 * (c1 + c3) + c2 + c4) / 20, (6 * s1 + 10 * s3) / 20, (4 * half * s3 + 4 * s4 - 2 * s6) / 20};
        case 1:
            return {(4.0 / 3.0 * std::cos(theta + static_cast<float>(pi)) + 2 * c3) / 3, (4.0 / 3.0 * s1 + 2 * s3) / 3,
                    (0.5 * s2 + s4) / 3};
        case 2: {
            const auto phi = static_cast<float>(10.0 * theta);
            const double cp = std::cos(phi), sp = std::sin(phi);
            return {(1 + 0.5 * cp) * cp, (1 + 0.5 * cp) * sp, 0.5 * sp};
        }
        case 3: {
            const double r = 0.8 + 1.6 * s3;
            const double psi = 0.6 * pi * s6;
            return {0.5 * r * std::cos(psi) * c1, 0.5 * r * std::cos(psi) * s1, 0.5 * r * std::sin(psi)};
        }
        case 4: {
            const double r = 0.72 * std::sin(3.0f * theta + static_cast<float>(pi) / 2.0f);
            const auto psi = static_cast<float>(0.2 * pi * s3);
            return {r * std::cos(psi) * c2, r * std::cos(psi) * s2, r * std::sin(psi)};
        }
        case 5:
            return {-0.22 * c1 - 1.28 * s1 - 0.44 * c3 - 0.78 * s3, 0.38 * c4 - 0.1 * c2 - 0.27 * s2 + 0.46 * s4,
                    0.7 * c3 - 0.4 * s3};
        case 6:
            return {0.41 * c1 - 0.18 * s1 - 0.83 * c2 - 0.83 * s2 - 0.11 * c3 + 0.27 * s3,
                    0.36 * c1 + 0.27 * s1 - 1.13 * c2 + 0.3 * s2 + 0.11 * c3 - 0.27 * s3,
                    0.45 * s1 - 0.3 * c2 + 1.13 * s2 - 0.11 * c3 + 0.27 * s3};
        case 7: return {c1 + c3 + 0.1 * c2 + 0.1 * c4, 0.6 * s1 + s3, 0.4 * s3 * half + 0.4 * s4 - 0.2 * s6};
        case 8: {
            const float phi = 7.0f * theta;
            const double psi = phi / 3.5;
            return {0.5 * std::cos(phi) * (2 - std::cos(psi)), 0.5 * std::sin(phi) * (2 - std::cos(psi)),
                    -0.5 * std::sin(psi)};
        }
        default: return {0, 0, 0};
    }
}

kavel::ParametricGeometry& built(kavel::KnotSplineGeometry& knot)
{
    knot.ensureUpToDate();
    return knot;
}
} // namespace

TEST_F(KnotSpline, TheNineKnotsFollowTheirFormulas)
{
    for (int type = 0; type < 9; ++type)
        for (const float theta : {0.0f, 0.3f, 2.0f, -0.5f, 6.2831855f})
        {
            const glm::vec3 actual = kavel::KnotSplineGeometry::evaluateKnot(type, theta);
            const glm::dvec3 expected = knotReference(type, theta);
            EXPECT_NEAR(actual.x, expected.x, 1e-6) << "knot" << type + 1 << " at " << theta;
            EXPECT_NEAR(actual.y, expected.y, 1e-6) << "knot" << type + 1 << " at " << theta;
            EXPECT_NEAR(actual.z, expected.z, 1e-6) << "knot" << type + 1 << " at " << theta;
        }
    EXPECT_EQ(kavel::KnotSplineGeometry::evaluateKnot(9, 1.0f), glm::vec3(0.0f));
    EXPECT_EQ(kavel::KnotSplineGeometry::evaluateKnot(-1, 1.0f), glm::vec3(0.0f));
    // knot1 is knot8 at half its size.
    for (const float theta : {0.1f, 1.7f, 4.0f})
    {
        const glm::vec3 small = kavel::KnotSplineGeometry::evaluateKnot(kavel::KnotType::knot1, theta);
        const glm::vec3 large = kavel::KnotSplineGeometry::evaluateKnot(kavel::KnotType::knot8, theta);
        EXPECT_LT(glm::length(small * 2.0f - large), 1e-5f) << theta;
    }
}

TEST_F(KnotSpline, EveryKnotIsClosedWithUnitTangentsAndFramesAcrossThem)
{
    const qix::Ref<kavel::KnotSplineGeometry> knot =
        plugintest::makeByName<kavel::KnotSplineGeometry>("KnotSplineGeometry");
    ASSERT_TRUE(knot);
    for (int type = 0; type < 9; ++type)
    {
        SCOPED_TRACE(type);
        knot->knotType.setValue(type);
        built(*knot);
        ASSERT_EQ(knot->getNumVertices(), 201u);
        const auto& positions = *knot->getPositions();
        const float step = static_cast<float>(6.283185307179586) / 200.0f;
        for (uint32_t i = 0; i <= 200; ++i)
        {
            EXPECT_EQ(positions[i], kavel::KnotSplineGeometry::evaluateKnot(type, static_cast<float>(i) * step)) << i;
            const glm::vec3 t = (*knot->getTangents())[i];
            const glm::vec3 n = (*knot->getNormals())[i];
            const glm::vec3 b = (*knot->getBitangents())[i];
            ASSERT_NEAR(glm::length(t), 1.0f, 1e-5f) << i;
            ASSERT_NEAR(glm::dot(n, t), 0.0f, 1e-5f) << i;
            ASSERT_NEAR(glm::dot(b, t), 0.0f, 1e-5f) << i;
            ASSERT_NEAR(glm::length(n), 1.0f, 1e-5f) << i;
            ASSERT_NEAR(glm::length(glm::cross(b, n) - t), 0.0f, 1e-4f) << i;
            ASSERT_NEAR((*knot->getTexCoords())[i].x, static_cast<float>(i) / 200.0f, 1e-6f) << i;
        }
        EXPECT_LT(glm::length(positions[200] - positions[0]), 1e-5f) << "the last vertex repeats the first";
        // Away from the ends, the tangent follows the neighbours.
        EXPECT_LT(glm::length((*knot->getTangents())[100] - glm::normalize(positions[101] - positions[99])), 1e-5f);
    }
}

TEST_F(KnotSpline, OneOrTwoSegmentsHaveTheTangentAndFrameOfZ)
{
    const qix::Ref<kavel::KnotSplineGeometry> knot =
        plugintest::makeByName<kavel::KnotSplineGeometry>("KnotSplineGeometry");
    for (const int precision : {1, 2, 0})
    {
        SCOPED_TRACE(precision);
        knot->precision.setValue(precision, true);
        built(*knot);
        const uint32_t n = static_cast<uint32_t>(std::max(precision, 1)) + 1;
        ASSERT_EQ(knot->getNumVertices(), n);
        for (uint32_t i = 0; i < n; ++i)
        {
            EXPECT_EQ((*knot->getTangents())[i], glm::vec3(0.0f, 0.0f, 1.0f));
            EXPECT_EQ((*knot->getNormals())[i], glm::vec3(0.0f, 1.0f, 0.0f));
            EXPECT_EQ((*knot->getBitangents())[i], glm::vec3(1.0f, 0.0f, 0.0f));
        }
    }
}

TEST_F(KnotSpline, TheWindowOfThePrimitivesShiftsWrapsAndClosesOnlyOverTheWholeCurve)
{
    struct Case
    {
        const char* what;
        double begin, end, offset;
        std::vector<uint32_t> knot;
        bool closed;
        std::vector<uint32_t> dots;
    };
    const Case cases[] = {
        {"the whole curve", 0.0, 1.0, 0.0, knotRange(0, 200), true, knotRange(0, 199)},
        // s = 50, t = 251: the window passes vertex 200 and vertex 0, which coincide.
        {"shifted by a quarter", 0.0, 1.0, 0.25, joined(knotRange(50, 200), knotRange(0, 49)), true,
         joined(knotRange(50, 200), knotRange(0, 48))},
        {"the first half", 0.0, 0.5, 0.0, knotRange(0, 99), false, knotRange(0, 98)},
        // s = 201, t = 301: past the end, from the start again.
        {"the second half shifted past the end", 0.5, 1.0, 0.5, knotRange(0, 99), false, knotRange(0, 98)},
        {"no width", 0.3, 0.3, 0.0, {}, false, {}},
        {"reversed", 0.9, 0.1, 0.0, {}, false, {}},
        {"starting before the curve", -0.5, 0.25, 0.0, knotRange(0, 49), false, knotRange(0, 48)},
        {"ending before the curve", -0.5, -0.25, 0.0, {}, false, {}},
        {"not a number", std::nan(""), 1.0, 0.0, knotRange(0, 200), true, knotRange(0, 199)},
        {"far past the end", 0.0, 1e300, 1e300, {}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<kavel::KnotSplineGeometry> knot =
            plugintest::makeByName<kavel::KnotSplineGeometry>("KnotSplineGeometry");
        // Set as stored values are, with no reaction of the member.
        static_cast<qix::Number*>(knot->slice.getBegin())->setNumericValue(c.begin);
        static_cast<qix::Number*>(knot->slice.getEnd())->setNumericValue(c.end);
        knot->offset.setValue(c.offset, false);
        knot->invalidate();
        if (!std::isnan(c.begin))
            ASSERT_EQ(knot->slice.getBeginValue(), c.begin);
        const std::vector<std::pair<juce::String, int32_t>> order = {
            {"Knot", P::lineStripAdjacency}, {"Knot", P::lineStrip}, {"Knot Dots", P::points}};
        EXPECT_EQ(meshtest::primitiveList(*knot), order);
        EXPECT_EQ(meshtest::indices(*knot, "Knot", P::lineStrip), c.knot);
        EXPECT_EQ(meshtest::indices(*knot, "Knot Dots", P::points), c.dots);
        // A closed window adds no ends past the curve; an open one adds two
        // when it has any index.
        const uint32_t ends = c.closed || c.knot.empty() ? 0 : 2;
        EXPECT_EQ(knot->getNumVertices(), 201u + ends);
        const auto adjacency = meshtest::indices(*knot, "Knot", P::lineStripAdjacency);
        if (c.closed)
        {
            ASSERT_EQ(adjacency.size(), c.knot.size() + 2);
            EXPECT_EQ(adjacency.front(), c.knot[c.knot.size() - 2]) << "before the first, the second to last";
            EXPECT_EQ(adjacency.back(), c.knot[1]) << "after the last, the second";
        }
    }
}

TEST_F(KnotSpline, AWindowOutsideTheCurveReservesNothingLarge)
{
    // Without the bounds, these windows wrap below 0 to about 2^64 indices.
    const kavel::KnotSplineGeometry::Window reversed = kavel::KnotSplineGeometry::getWindow(201, 0.0, 0.9, 0.1);
    EXPECT_EQ(reversed.end - reversed.first, 0u);
    const kavel::KnotSplineGeometry::Window before = kavel::KnotSplineGeometry::getWindow(201, -0.6, 0.0, 0.5);
    EXPECT_EQ(before.first, 0u);
    EXPECT_EQ(before.end, 0u);
    const kavel::KnotSplineGeometry::Window longer = kavel::KnotSplineGeometry::getWindow(201, 0.0, 0.0, 40.0);
    EXPECT_EQ(longer.end - longer.first, 201u) << "at most once around";
    const kavel::KnotSplineGeometry::Window full = kavel::KnotSplineGeometry::getWindow(201, 1.0, 0.0, 1.0);
    EXPECT_EQ(full.first, 201u);
    EXPECT_EQ(full.end, 402u);

    rusage before_usage{};
    getrusage(RUSAGE_SELF, &before_usage);
    const qix::Ref<kavel::KnotSplineGeometry> knot =
        plugintest::makeByName<kavel::KnotSplineGeometry>("KnotSplineGeometry");
    knot->precision.setValue(20000, true);
    for (const auto& [offset, begin, end] :
         {std::tuple{0.0, 0.9, 0.1}, std::tuple{-0.7, 0.0, 0.5}, std::tuple{-2.0, -1.0, 3.0}})
    {
        static_cast<qix::Number*>(knot->slice.getBegin())->setNumericValue(begin);
        static_cast<qix::Number*>(knot->slice.getEnd())->setNumericValue(end);
        knot->offset.setValue(offset, false);
        knot->invalidate();
        knot->ensureUpToDate();
        const auto lines = meshtest::indices(*knot, "Knot", P::lineStrip);
        EXPECT_LE(lines.size(), 20001u);
    }
    rusage after_usage{};
    getrusage(RUSAGE_SELF, &after_usage);
    // The vertices' five buffers take about 1 MB, the index lists less.
    EXPECT_LT(after_usage.ru_maxrss - before_usage.ru_maxrss, 64 * 1024) << "kilobytes of peak growth";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
