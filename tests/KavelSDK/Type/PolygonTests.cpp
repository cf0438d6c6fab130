#include <KavelSDK/Type/ConvexHull.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::Quad2d;

namespace
{
std::vector<glm::vec2> hullPoints(const std::vector<glm::vec2>& points)
{
    std::vector<glm::vec2> out;
    for (const glm::vec2* p : kavel::computeConvexHull(points))
        out.push_back(*p);
    return out;
}
} // namespace

TEST(PolygonTest, HullsWindClockwiseFromTheLeftmostPoint)
{
    struct Case
    {
        const char* what;
        std::vector<glm::vec2> points;
        std::vector<glm::vec2> hull;
    };
    const Case cases[] = {
        {"diamond", {{0, 0}, {1, 1}, {1, -1}, {2, 0}}, {{0, 0}, {1, 1}, {2, 0}, {1, -1}}},
        {"two points", {{0, 0}, {1, 1}}, {}},
        {"collinear in order", {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {1, 0}, {2, 0}}},
        {"collinear, middle last", {{0, 0}, {2, 0}, {1, 0}}, {{0, 0}, {2, 0}}},
        {"start repeated later", {{0, 0}, {1, 1}, {1, -1}, {0, 0}, {2, 0}}, {{0, 0}, {1, 1}, {2, 0}, {1, -1}}},
        {"inner points", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 2}}, {{0, 0}, {0, 4}, {4, 4}, {4, 0}}},
        {"all at one place", {{1, 1}, {1, 1}, {1, 1}}, {{1, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hullPoints(c.points), c.hull) << c.what;
}

TEST(PolygonTest, TheHullPointsIntoItsInput)
{
    const std::vector<glm::vec2> points{{0, 0}, {1, 1}, {1, -1}, {2, 0}};
    const auto hull = kavel::computeConvexHull(points);
    ASSERT_EQ(hull.size(), 4u);
    EXPECT_EQ(hull[0], &points[0]);
    EXPECT_EQ(hull[3], &points[2]);
}

TEST(PolygonTest, TheHullWalkEndsOnAnyInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<glm::vec2>> inputs{
        {{0, 0}, {nan, 1}, {1, 0}, {0.5f, 1}},
        {{nan, nan}, {nan, nan}, {nan, nan}},
        {{0, 0}, {inf, 0}, {1, 1}},
        // Nearly parallel steps, where rounding meets the arc cosine.
        {{0, 0}, {1e-7f, 1}, {2e-7f, 2}, {3e-7f, 3}, {1, 1.5f}},
    };
    for (const auto& points : inputs)
        EXPECT_LE(kavel::computeConvexHull(points).size(), points.size() + 1);

    std::vector<glm::vec2> circle;
    for (int i = 0; i < 2000; ++i)
        circle.push_back({std::cos(i * 0.0031415f), std::sin(i * 0.0031415f)});
    const auto hull = kavel::computeConvexHull(circle);
    EXPECT_GT(hull.size(), 3u);
    EXPECT_LE(hull.size(), circle.size());
}

TEST(PolygonTest, AreasAndInsideTests)
{
    const Quad2d square{glm::vec2(0, 0), {1, 0}, {1, 1}, {0, 1}};
    const Quad2d reversed{glm::vec2(0, 0), {0, 1}, {1, 1}, {1, 0}};
    EXPECT_FLOAT_EQ(kavel::quadrilateralArea(square), 1.0f);
    EXPECT_FLOAT_EQ(kavel::quadrilateralArea({glm::vec2(0, 0), {2, 0}, {2, 1}, {0, 1}}), 2.0f);

    struct Case
    {
        glm::vec2 point;
        bool inside;
        bool onEdge;
    };
    const Case cases[] = {{{0.5f, 0.5f}, true, false},
                          {{1.0f, 0.5f}, true, true},
                          {{0.0f, 0.0f}, true, true},
                          {{1.5f, 0.5f}, false, false},
                          {{0.5f, -0.1f}, false, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(kavel::isInsideConvexQuadrilateral(square, c.point), c.inside) << c.point.x << "," << c.point.y;
        EXPECT_EQ(kavel::isInsideConvexQuadrilateral(reversed, c.point), c.inside) << c.point.x << "," << c.point.y;
        // The polygon test puts edge points on one side only: its answer for
        // them depends on the winding.
        if (c.onEdge)
            continue;
        const std::vector<glm::vec2> polygon(square.begin(), square.end());
        const std::vector<glm::vec2> reversedPolygon(reversed.begin(), reversed.end());
        EXPECT_EQ(kavel::isInsideConvexPolygon(polygon, c.point), c.inside);
        EXPECT_EQ(kavel::isInsideConvexPolygon(reversedPolygon, c.point), c.inside);
    }
    EXPECT_FALSE(kavel::isInsideConvexPolygon({{0, 0}}, {0, 0}));
    EXPECT_FALSE(kavel::isInsideConvexPolygon({{1, 1}, {1, 1}, {1, 1}}, {1, 1})) << "no edge of any length";
    EXPECT_TRUE(kavel::isInsideConvexPolygon({{0, 0}, {0, 0}, {1, 0}, {1, 1}}, {0.7f, 0.3f}))
        << "a zero-length first edge is passed over";
}

TEST(PolygonTest, TheSmallestEnclosingQuadrilateral)
{
    const std::vector<glm::vec2> points{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {3, 1}, {3, 3}, {1, 3}};
    Quad2d found{};
    ASSERT_TRUE(kavel::findSmallestEnclosingQuadrilateral(points, {2, 2}, found));
    EXPECT_EQ(found, (Quad2d{glm::vec2(1, 1), {1, 3}, {3, 3}, {3, 1}}));

    const Quad2d untouched{glm::vec2(9, 9), {9, 9}, {9, 9}, {9, 9}};
    Quad2d out = untouched;
    EXPECT_FALSE(kavel::findSmallestEnclosingQuadrilateral({{0, 0}, {1, 0}, {1, 1}}, {0.5f, 0.5f}, out));
    EXPECT_FALSE(kavel::findSmallestEnclosingQuadrilateral(points, {7, 7}, out));
    EXPECT_EQ(out, untouched);
}

TEST(PolygonTest, InverseBilinearWeights)
{
    const Quad2d square{glm::vec2(0, 0), {1, 0}, {1, 1}, {0, 1}};
    std::array<float, 4> w{};
    ASSERT_TRUE(kavel::inverseBilinearWeights({0.25f, 0.5f}, square, w));
    EXPECT_NEAR(w[0], 0.375f, 1e-6f);
    EXPECT_NEAR(w[1], 0.125f, 1e-6f);
    EXPECT_NEAR(w[2], 0.125f, 1e-6f);
    EXPECT_NEAR(w[3], 0.375f, 1e-6f);

    // A true quadrilateral (k2 != 0): the weights give the point back.
    const Quad2d trapezoid{glm::vec2(0, 0), {2, 0}, {1.5f, 1}, {0.5f, 1}};
    const glm::vec2 p(1.1f, 0.4f);
    ASSERT_TRUE(kavel::inverseBilinearWeights(p, trapezoid, w));
    const glm::vec2 back = w[0] * trapezoid[0] + w[1] * trapezoid[1] + w[2] * trapezoid[2] + w[3] * trapezoid[3];
    EXPECT_LT(glm::length(back - p), 1e-5f);

    struct Outside
    {
        const char* what;
        Quad2d quad;
        glm::vec2 point;
    };
    const Outside outside[] = {
        {"square, beyond q1-q2", square, {1.2f, 0.5f}},
        {"square, beyond q2-q3", square, {0.5f, 1.2f}},
        {"square, just beyond q1-q2", square, {1.001f, 0.5f}},
        {"square, before q0", square, {-0.1f, 0.5f}},
        {"parallelogram, beyond q2-q3", {glm::vec2(0, 0), {2, 0}, {3, 1}, {1, 1}}, {1.5f, 1.3f}},
        {"trapezoid, beyond q1-q2", trapezoid, {2.5f, 0.5f}},
    };
    for (const Outside& o : outside)
        EXPECT_FALSE(kavel::inverseBilinearWeights(o.point, o.quad, w)) << o.what;
    EXPECT_TRUE(kavel::inverseBilinearWeights({1.0f, 1.0f}, square, w)) << "the far corner itself is inside";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
