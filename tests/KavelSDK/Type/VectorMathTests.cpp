#include <KavelSDK/Type/FitMode.h>
#include <KavelSDK/Type/VectorMath.h>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace kavel;

namespace
{
void expectNear(const glm::vec2& actual, const glm::vec2& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST(VectorMath, HomographiesDivideByTheThirdComponent)
{
    const glm::vec2 p(0.5f, 0.5f);
    glm::mat3 scale(1.0f);
    scale[0][0] = 2.0f;
    scale[1][1] = 2.0f;
    expectNear(applyHomography(scale, p), {1.0f, 1.0f});

    glm::mat3 lastRow(1.0f);
    lastRow[2][2] = 2.0f; // the last row (0, 0, 2)
    expectNear(applyHomography(lastRow, p), {0.25f, 0.25f});

    glm::mat3 translation(1.0f);
    translation[2] = glm::vec3(3.0f, 4.0f, 1.0f);
    expectNear(applyHomography(translation, p), {3.5f, 4.5f});
    expectNear(transformVector2d(translation, p), p); // directions ignore the translation
    expectNear(applyLinearPart(translation, p), p);
    expectNear(applyLinearPart(lastRow, p), p); // no division
    expectNear(applyLinearPart(scale, p), {1.0f, 1.0f});
}

TEST(VectorMath, ProjectiveTransformsOfPointsAndDirections)
{
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    m[3][3] = 2.0f; // w of every point becomes 2
    expectNear(transformPointProjective(m, {1.0f, 1.0f, 1.0f}), {1.0f, 1.5f, 2.0f});
    expectNear(transformPoint2dProjective(m, {1.0f, 1.0f}), {1.0f, 1.5f});
    expectNear(transformDirection3d(m, {1.0f, 1.0f, 1.0f}), {1.0f, 1.0f, 1.0f});
    expectNear(transformDirection2d(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 4.0f)), {1.0f, 1.0f}),
               {2.0f, 3.0f});
}

TEST(VectorMath, HomographyAndTransformConversionsKeepTheirValues)
{
    glm::mat3 h;
    float n = 1.0f;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            h[c][r] = n++;
    const glm::mat4 m = xyHomographyToMat4(h);
    EXPECT_EQ(m[2], glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(m[0], glm::vec4(1.0f, 2.0f, 0.0f, 3.0f));
    EXPECT_EQ(m[3], glm::vec4(7.0f, 8.0f, 0.0f, 9.0f));
    EXPECT_EQ(mat4ToXYHomography(m), h);

    // The same point through both forms.
    const glm::vec2 p(0.3f, -0.7f);
    expectNear(transformPoint2dProjective(m, p), applyHomography(h, p));

    glm::mat4 full;
    n = 1.0f;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            full[c][r] = n++;
    const glm::mat4x3 xyw = mat4ToXYWMatrix4x3(full);
    EXPECT_EQ(xyw[2], glm::vec3(9.0f, 10.0f, 12.0f)) << "the z column is kept without its z row";
    const glm::mat4 back = xywMatrix4x3ToMat4(xyw);
    EXPECT_EQ(back[0], glm::vec4(1.0f, 2.0f, 0.0f, 4.0f));
    EXPECT_EQ(back[2], glm::vec4(9.0f, 10.0f, 1.0f, 12.0f));
}

TEST(VectorMath, AxisDirectionsAndAlignedMatrices)
{
    struct Case
    {
        glm::vec4 v;
        bool axis;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, true},     {{0, -3, 0, 0}, true},     {{0, 0, 0.5f, 0}, true},
        {{1, 1, 0, 0}, false},    {{0, 0, 0, 1}, false},     {{0, 0, 0, 0}, false},
        {{1, 0.04f, 0, 0}, true}, {{1, 0.05f, 0, 0}, false}, {{1, 0, 0, 0.05f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAxisDirection(c.v), c.axis) << c.v.x << " " << c.v.y << " " << c.v.z << " " << c.v.w;

    EXPECT_TRUE(isAxisAlignedMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, -1.0f, 3.0f))));
    EXPECT_TRUE(isAxisAlignedMatrix(glm::rotate(glm::mat4(1.0f), 1.5707964f, glm::vec3(0.0f, 0.0f, 1.0f))));
    EXPECT_FALSE(isAxisAlignedMatrix(glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0.0f, 0.0f, 1.0f))));
}

TEST(VectorMath, IntersectionsWithAxisPlanes)
{
    glm::vec2 out(-9.0f);
    EXPECT_TRUE(intersectWithAxisPlane({1, 2, 3}, {1, 2, -1}, 2, out));
    expectNear(out, {1.0f, 2.0f});

    out = glm::vec2(-9.0f);
    EXPECT_FALSE(intersectWithAxisPlane({0, 0, 1}, {1, 1, 1.00005f}, 2, out));
    EXPECT_EQ(out, glm::vec2(-9.0f)) << "a refused intersection leaves out unchanged";
    EXPECT_FALSE(intersectWithAxisPlane({0, 0, 1}, {1, 1, -1}, 3, out)) << "no fourth axis";
    EXPECT_FALSE(intersectWithAxisPlane({0, 0, 1}, {1, 1, -1}, -1, out));

    // The same line through the plane of each axis, given as a 3D point.
    struct Case
    {
        int axis;
        glm::vec3 p1, p2, expected;
    };
    const Case cases[] = {
        {0, {1, 2, 3}, {-1, 4, 5}, {0, 3, 4}},
        {1, {2, 1, 3}, {4, -1, 5}, {3, 0, 4}},
        {2, {2, 3, 1}, {4, 5, -1}, {3, 4, 0}},
        {2, {2, 3, 1}, {4, 5, 1}, {0, 0, 0}}, // parallel: the origin
    };
    for (const auto& c : cases)
        expectNear(intersectLineWithAxisPlane(c.p1, c.p2, c.axis), c.expected);

    glm::vec3 hit(0.0f);
    EXPECT_TRUE(intersectLineWithPlane({0, 0, 1}, {0, 0, 2}, {1, 1, 0}, {1, 1, 4}, hit));
    expectNear(hit, {1.0f, 1.0f, 2.0f});
    EXPECT_FALSE(intersectLineWithPlane({0, 0, 1}, {0, 0, 2}, {1, 1, 0}, {5, 1, 0}, hit));
}

TEST(VectorMath, ClosestPointsOffsetsAndDistances)
{
    struct SegmentCase
    {
        glm::vec2 p, expected;
    };
    const SegmentCase segment[] = {{{1, 5}, {1, 0}}, {{7, 1}, {2, 0}}, {{-3, -1}, {0, 0}}};
    for (const auto& c : segment)
        expectNear(closestPointOnSegment({0, 0}, {2, 0}, c.p), c.expected);
    expectNear(closestPointOnSegment({1, 1}, {1, 1}, {5, 5}), {1, 1}); // a segment of one point

    expectNear(offsetToLine2d({1, 3}, {0, 0}, {4, 0}), {0, -3});
    EXPECT_FLOAT_EQ(distancePointToLine2d({1, 3}, {0, 0}, {4, 0}), 3.0f);
    EXPECT_EQ(offsetToLine2d({1, 3}, {2, 2}, {2, 2}), glm::vec2(0.0f));
    EXPECT_EQ(distancePointToLine2d({1, 3}, {2, 2}, {2, 2}), 0.0f);

    expectNear(offsetToLine3d({1, 3, 4}, {0, 0, 0}, {2, 0, 0}), {0, -3, -4});
    EXPECT_FLOAT_EQ(distancePointToLine3d({1, 3, 4}, {0, 0, 0}, {2, 0, 0}), 5.0f);
    EXPECT_EQ(distancePointToLine3d({1, 3, 4}, {1, 1, 1}, {1, 1, 1}), 0.0f);
    expectNear(projectPointOnLine3d({1, 3, 4}, {0, 0, 0}, {2, 0, 0}), {1, 0, 0});
    expectNear(projectPointOnLine2d({3, 1}, {0, 0}, {1, 1}), {2, 2});
    expectNear(projectPointOnLine3d({3, 1, 0}, {1, 1, 1}, {1, 1, 1}), {1, 1, 1});

    // Skew lines one unit apart along z; parallel lines three apart.
    EXPECT_FLOAT_EQ(distanceBetweenLines({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 1}), 1.0f);
    EXPECT_FLOAT_EQ(distanceBetweenLines({0, 0, 0}, {1, 0, 0}, {0, 3, 0}, {2, 3, 0}), 3.0f);
    EXPECT_TRUE(std::isfinite(distanceBetweenLines({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0})));

    // A line crossing the plane z = 0 at (3, 4, 0), seen from the origin with radius 1.
    EXPECT_FLOAT_EQ(distanceToLineInPlane({3, 4, 1}, {3, 4, -1}, {0, 0, 0}, {0, 0, 1}, 1.0f), 4.0f);
    // Parallel to the plane: the distance from its point to the line.
    EXPECT_FLOAT_EQ(distanceToLineInPlane({0, 2, 1}, {1, 2, 1}, {0, 0, 1}, {0, 0, 1}, 1.0f), 2.0f);
}

TEST(VectorMath, PerpendicularAxesAndTangentFrames)
{
    glm::vec3 tangent, bitangent;
    makePerpendicularAxes({0, 1, 0}, tangent, bitangent);
    expectNear(tangent, {1, 0, 0});
    expectNear(bitangent, {0, 0, -1});
    makePerpendicularAxes({0, 0, 1}, tangent, bitangent);
    expectNear(tangent, {1, 0, 0});
    expectNear(bitangent, {0, 1, 0});

    const glm::vec3 normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, glm::normalize(glm::vec3(1, -2, 3))};
    for (const glm::vec3& n : normals)
    {
        makeTangentFrame(n, tangent, bitangent);
        EXPECT_NEAR(glm::length(tangent), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(bitangent), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(tangent, bitangent), 0.0f, 1e-5f);
        // The rotation takes z onto n, so x × y (= z) goes onto n too.
        expectNear(glm::cross(tangent, bitangent), n, 1e-4f);
    }
    makeTangentFrame({0, 0, 1}, tangent, bitangent);
    expectNear(tangent, {1, 0, 0});
    expectNear(bitangent, {0, 1, 0});
}

TEST(VectorMath, ADirectionFrameIsTheShortestTurnOfXAndYFromZOntoTheDirection)
{
    const DirectionFrame identity = getDirectionFrame({0.0f, 0.0f, 1.0f});
    EXPECT_EQ(identity.bitangent, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(identity.normal, glm::vec3(0.0f, 1.0f, 0.0f));
    // Only the direction counts, not the length.
    const DirectionFrame longer = getDirectionFrame({0.0f, 0.0f, 250.0f});
    expectNear(longer.bitangent, {1, 0, 0}, 1e-6f);
    expectNear(longer.normal, {0, 1, 0}, 1e-6f);
    // A quarter turn about y takes z onto x, and x onto -z.
    const DirectionFrame alongX = getDirectionFrame({2.0f, 0.0f, 0.0f});
    expectNear(alongX.bitangent, {0, 0, -1});
    expectNear(alongX.normal, {0, 1, 0});

    // Opposite to z: a half turn about some axis across z, finite and
    // orthonormal, whichever axis Eigen picks.
    const DirectionFrame back = getDirectionFrame({0.0f, 0.0f, -1.0f});
    for (const glm::vec3& v : {back.bitangent, back.normal})
    {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_NEAR(glm::length(v), 1.0f, 1e-5f);
        EXPECT_NEAR(v.z, 0.0f, 1e-5f);
    }
    expectNear(glm::cross(back.bitangent, back.normal), {0, 0, -1}, 1e-5f);

    // No direction at all: the frame of z.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const glm::vec3& none :
         {glm::vec3(0.0f), glm::vec3(nan, 0.0f, 1.0f), glm::vec3(0.0f, inf, 0.0f), glm::vec3(-0.0f, 0.0f, -0.0f)})
    {
        const DirectionFrame frame = getDirectionFrame(none);
        EXPECT_EQ(frame.bitangent, glm::vec3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(frame.normal, glm::vec3(0.0f, 1.0f, 0.0f));
    }
    // A direction too short to square in single precision still has one.
    const DirectionFrame tiny = getDirectionFrame({1e-30f, 0.0f, 0.0f});
    expectNear(tiny.bitangent, {0, 0, -1});
    expectNear(tiny.normal, {0, 1, 0});
}

TEST(VectorMath, DirectionFramesOfManyDirectionsAreOrthonormalAndRightHandedAboutThem)
{
    uint32_t seed = 12345u;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    };
    int tested = 0;
    while (tested < 1000)
    {
        const glm::vec3 t(next(), next(), next());
        if (glm::length(t) < 1e-3f)
            continue;
        ++tested;
        const glm::vec3 unit = glm::normalize(t);
        const DirectionFrame frame = getDirectionFrame(t * 3.0f);
        ASSERT_NEAR(glm::length(frame.normal), 1.0f, 1e-5f) << tested;
        ASSERT_NEAR(glm::length(frame.bitangent), 1.0f, 1e-5f) << tested;
        ASSERT_NEAR(glm::dot(frame.normal, unit), 0.0f, 1e-5f) << tested;
        ASSERT_NEAR(glm::dot(frame.bitangent, unit), 0.0f, 1e-5f) << tested;
        ASSERT_NEAR(glm::dot(frame.normal, frame.bitangent), 0.0f, 1e-5f) << tested;
        // x × y = z turns onto the direction.
        const glm::vec3 z = glm::cross(frame.bitangent, frame.normal);
        ASSERT_NEAR(glm::length(z - unit), 0.0f, 1e-5f) << tested;
    }
}

TEST(VectorMath, FitMatrices)
{
    struct Case
    {
        int64_t mode;
        glm::vec2 content, frame, anchor;
        float sx, sy, tx, ty;
    };
    const Case cases[] = {
        {FitMode::fitInside, {100, 50}, {200, 200}, {0.5f, 0.5f}, 1.0f, 0.5f, 0.0f, 0.25f},
        {FitMode::pixelPerfect, {100, 50}, {200, 200}, {0.5f, 0.5f}, 0.5f, 0.25f, 0.25f, 0.375f},
        {FitMode::fitOutside, {100, 50}, {200, 200}, {0.5f, 0.5f}, 2.0f, 1.0f, -0.5f, 0.0f},
        {FitMode::fitInside, {100, 50}, {200, 200}, {0.0f, 0.0f}, 1.0f, 0.5f, 0.0f, 0.0f},
        {FitMode::fitInside, {100, 50}, {200, 200}, {1.0f, 1.0f}, 1.0f, 0.5f, 0.0f, 0.5f},
        {FitMode::stretch, {100, 50}, {200, 200}, {0.5f, 0.5f}, 1.0f, 1.0f, 0.0f, 0.0f},
        {FitMode::fitInside, {0, 50}, {200, 200}, {0.5f, 0.5f}, 1.0f, 1.0f, 0.0f, 0.0f},
        {FitMode::fitInside, {100, 50}, {200, 0}, {0.5f, 0.5f}, 1.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        const glm::mat4 m = computeFitMatrix(c.content, c.frame, c.mode, c.anchor);
        EXPECT_FLOAT_EQ(m[0][0], c.sx) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(m[1][1], c.sy) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(m[3][0], c.tx) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(m[3][1], c.ty) << "mode " << c.mode;
        EXPECT_EQ(m[2], glm::vec4(0, 0, 1, 0));
    }
    EXPECT_TRUE(isNonZeroSize({1, 2}));
    EXPECT_FALSE(isNonZeroSize({0, 2}));
    EXPECT_TRUE(isInUnitSquare({0, 1}));
    EXPECT_FALSE(isInUnitSquare({0.5f, 1.01f}));
}

TEST(VectorMath, LimitedSizes)
{
    struct Case
    {
        glm::ivec2 size, maximum;
        int64_t pixels;
        glm::ivec2 expected;
    };
    const Case cases[] = {
        {{4000, 3000}, {1920, 0}, 0, {1920, 1440}},
        {{4000, 3000}, {1920, 0}, 1000000, {1155, 866}},
        {{4000, 3000}, {0, 0}, 0, {4000, 3000}},              // no limit
        {{4000, 3000}, {8000, 8000}, 20000000, {4000, 3000}}, // within every limit
        {{4000, 3000}, {0, 1500}, 0, {2000, 1500}},
        {{4000, 3000}, {3000, 1200}, 0, {1600, 1200}}, // the stricter side wins
        {{0, 3000}, {100, 100}, 1, {0, 3000}},         // an empty size stays
        {{3, 3}, {0, 0}, 4, {2, 2}},                   // 3 × 2/3 = 2
        {{5, 1}, {1, 0}, 0, {1, 0}},                   // 0.2 rounds to 0
        {{60000, 60000}, {0, 0}, 3600, {60, 60}},      // beyond 32-bit pixel counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(limitSize(c.size, c.maximum, c.pixels), c.expected)
            << c.size.x << "x" << c.size.y << " max " << c.maximum.x << "x" << c.maximum.y << " n " << c.pixels;
}

TEST(VectorMath, LinearRemaps)
{
    struct Case
    {
        double x, inBegin, inEnd, outBegin, outEnd, expected;
    };
    const Case cases[] = {
        {0.25, 0.0, 1.0, 0.0, 1.0, 0.25},                                   // the identity
        {15.0, 10.0, 20.0, 0.0, 1.0, 0.5},                                  // onto the unit range
        {25.0, 10.0, 20.0, 0.0, 1.0, 1.5},                                  // beyond the range: not clamped
        {12.5, 20.0, 10.0, 0.0, 1.0, 0.75},                                 // a falling input range
        {0.25, 0.0, 1.0, 10.0, 0.0, 7.5},                                   // a falling output range
        {-1.0, -2.0, 2.0, -4.0, 4.0, -2.0}, {3.0, 0.0, 1.0, 5.0, 5.0, 5.0}, // an output range of no width
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(remapLinear(c.x, c.inBegin, c.inEnd, c.outBegin, c.outEnd), c.expected)
            << c.x << " from " << c.inBegin << ".." << c.inEnd << " onto " << c.outBegin << ".." << c.outEnd;
}

TEST(VectorMath, HistoryCopiesNotifyOnlyOnChange)
{
    qix::Float32Buffer buffer;
    std::deque<double> history{1.0, 2.0, 3.0};
    copyDequeToBuffer(history, buffer);
    ASSERT_EQ(buffer.getNumElements(), 3u);
    EXPECT_EQ(buffer[2], 3.0f);
    const uint64_t afterFirst = buffer.getNumChanges();
    EXPECT_EQ(afterFirst, 1u) << "resizing and writing notify once";

    copyDequeToBuffer(history, buffer);
    EXPECT_EQ(buffer.getNumChanges(), afterFirst) << "an unchanged history changes nothing";

    history.pop_front();
    history.push_back(4.0);
    copyDequeToBuffer(history, buffer);
    EXPECT_EQ(buffer.getNumChanges(), afterFirst + 1);
    EXPECT_EQ(buffer[0], 2.0f);
    EXPECT_EQ(buffer[2], 4.0f);

    copyDequeToBuffer({}, buffer);
    EXPECT_EQ(buffer.getNumElements(), 0u);
    EXPECT_EQ(buffer.getNumChanges(), afterFirst + 2);
}
TEST(VectorMath, RotationsBetweenDirectionsTakeTheShortestArc)
{
    const glm::mat4 identity(1.0f);
    const struct
    {
        glm::vec3 a, b;
        // The rotation's axis (unit or zero for none) and angle.
        glm::vec3 axis;
        float angle;
    } cases[] = {
        {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
        {{2.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1.5707964f},
        {{0.0f, 0.0f, -1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, -1.5707964f},
        {{1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 3.0f}, glm::normalize(glm::vec3(1.0f, -1.0f, 0.0f)), 1.5707964f},
        // Opposite: about (-a.y, a.x, 0) when |a.x| > |a.y|, else about (0, -a.z, a.y).
        {{1.0f, 0.5f, 0.0f}, {-1.0f, -0.5f, 0.0f}, glm::normalize(glm::vec3(-0.5f, 1.0f, 0.0f)), 3.1415927f},
        {{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, 3.1415927f},
        {{0.0f, 2.0f, 1.0f}, {0.0f, -2.0f, -1.0f}, glm::normalize(glm::vec3(0.0f, -1.0f, 2.0f)), 3.1415927f},
    };
    for (const auto& c : cases)
    {
        const glm::mat4 r = rotationBetweenDirections(c.a, c.b, glm::vec3(0.0f));
        const glm::mat4 expected = c.angle == 0.0f ? identity : glm::rotate(identity, c.angle, c.axis);
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(r[col][row], expected[col][row], 1e-5f)
                    << "(" << c.a.x << ", " << c.a.y << ", " << c.a.z << ") onto (" << c.b.x << ", " << c.b.y << ", "
                    << c.b.z << ") [" << col << "][" << row << "]";
        expectNear(glm::vec3(r * glm::vec4(glm::normalize(c.a), 0.0f)), glm::normalize(c.b));
    }

    // A fallback axis is used for opposite directions.
    const glm::mat4 fallback = rotationBetweenDirections({1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f});
    expectNear(glm::vec3(fallback * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f)), {0.0f, -1.0f, 0.0f});
    expectNear(glm::vec3(fallback * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)), {0.0f, 0.0f, 1.0f});
    // A zero direction turns nothing.
    EXPECT_EQ(rotationBetweenDirections(glm::vec3(0.0f), {1.0f, 0.0f, 0.0f}, glm::vec3(0.0f)), identity);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
