#include <KavelSDK/Type/VectorMath.h>

#include <KavelSDK/Type/FitMode.h>

#include <Eigen/Geometry>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
glm::vec2 applyHomography(const glm::mat3& m, const glm::vec2& p)
{
    const glm::vec3 r = m * glm::vec3(p, 1.0f);
    return {r.x / r.z, r.y / r.z};
}

glm::vec2 applyLinearPart(const glm::mat3& m, const glm::vec2& p)
{
    const glm::vec3 r = m * glm::vec3(p, 0.0f);
    return {r.x, r.y};
}

glm::vec2 transformVector2d(const glm::mat3& m, const glm::vec2& v)
{
    return glm::vec2(m * glm::vec3(v, 0.0f));
}

glm::vec3 transformPointProjective(const glm::mat4& m, const glm::vec3& p)
{
    const glm::vec4 r = m * glm::vec4(p, 1.0f);
    return glm::vec3(r) / r.w;
}

glm::vec2 transformPoint2dProjective(const glm::mat4& m, const glm::vec2& p)
{
    const glm::vec4 r = m * glm::vec4(p, 0.0f, 1.0f);
    return glm::vec2(r) / r.w;
}

glm::vec2 transformDirection2d(const glm::mat4& m, const glm::vec2& v)
{
    return glm::vec2(m * glm::vec4(v, 0.0f, 0.0f));
}

glm::vec3 transformDirection3d(const glm::mat4& m, const glm::vec3& v)
{
    return glm::vec3(m * glm::vec4(v, 0.0f));
}

glm::mat3 mat4ToXYHomography(const glm::mat4& m)
{
    return glm::mat3(glm::vec3(m[0].x, m[0].y, m[0].w), glm::vec3(m[1].x, m[1].y, m[1].w),
                     glm::vec3(m[3].x, m[3].y, m[3].w));
}

glm::mat4 xyHomographyToMat4(const glm::mat3& h)
{
    return glm::mat4(glm::vec4(h[0][0], h[0][1], 0.0f, h[0][2]), glm::vec4(h[1][0], h[1][1], 0.0f, h[1][2]),
                     glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), glm::vec4(h[2][0], h[2][1], 0.0f, h[2][2]));
}

glm::mat4x3 mat4ToXYWMatrix4x3(const glm::mat4& m)
{
    glm::mat4x3 r;
    for (int c = 0; c < 4; ++c)
        r[c] = glm::vec3(m[c].x, m[c].y, m[c].w);
    return r;
}

glm::mat4 xywMatrix4x3ToMat4(const glm::mat4x3& m)
{
    glm::mat4 r;
    for (int c = 0; c < 4; ++c)
        r[c] = glm::vec4(m[c].x, m[c].y, c == 2 ? 1.0f : 0.0f, m[c].z);
    return r;
}

bool isAxisDirection(const glm::vec4& v)
{
    const float length = glm::length(v);
    if (!(length > 0.0f))
        return false;
    const glm::vec4 n = v / length;
    const float largest = std::max({n.x, n.y, n.z});
    const float smallest = std::min({n.x, n.y, n.z});
    return std::abs(largest - 1.0f) <= 0.001f || std::abs(smallest + 1.0f) <= 0.001f;
}

bool isAxisAlignedMatrix(const glm::mat4& m)
{
    return isAxisDirection(m[0]) && isAxisDirection(m[1]) && isAxisDirection(m[2]);
}

bool isFiniteMatrix(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r]))
                return false;
    return true;
}

bool intersectWithAxisPlane(const glm::vec3& p1, const glm::vec3& p2, int axis, glm::vec2& out)
{
    if (axis < 0 || axis > 2)
        return false;
    const float d = p1[axis] - p2[axis];
    if (std::abs(d) < 1e-4f)
        return false;
    const float t = p1[axis] / d;
    const int a1 = (axis + 1) % 3;
    const int a2 = (axis + 2) % 3;
    out = {p1[a1] + t * (p2[a1] - p1[a1]), p1[a2] + t * (p2[a2] - p1[a2])};
    return true;
}

glm::vec3 intersectLineWithAxisPlane(const glm::vec3& p1, const glm::vec3& p2, int axis)
{
    glm::vec2 out(0.0f);
    if (!intersectWithAxisPlane(p1, p2, axis, out))
        return glm::vec3(0.0f);
    switch (axis)
    {
        case 0: return {0.0f, out[0], out[1]};
        case 1: return {out[1], 0.0f, out[0]};
        default: return {out[0], out[1], 0.0f};
    }
}

bool intersectLineWithPlane(const glm::vec3& n, const glm::vec3& q, const glm::vec3& a, const glm::vec3& b,
                            glm::vec3& out)
{
    const float m = glm::dot(n, b - a);
    if (m == 0.0f)
        return false;
    const float t = glm::dot(n, q - a) / m;
    out = a + t * (b - a);
    return true;
}

glm::vec2 closestPointOnSegment(const glm::vec2& a, const glm::vec2& b, const glm::vec2& p)
{
    const glm::vec2 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    // A segment of length 0 would divide by zero: its only point is the answer.
    if (lengthSquared == 0.0f)
        return a;
    const float t = std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f);
    return a + t * ab;
}

glm::vec2 offsetToLine2d(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b)
{
    if (a == b)
        return glm::vec2(0.0f);
    const glm::vec2 d = glm::normalize(b - a);
    return a + glm::dot(p - a, d) * d - p;
}

float distancePointToLine2d(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b)
{
    return glm::length(offsetToLine2d(p, a, b));
}

glm::vec3 offsetToLine3d(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b)
{
    if (a == b)
        return glm::vec3(0.0f);
    const glm::vec3 d = glm::normalize(b - a);
    return a + glm::dot(p - a, d) * d - p;
}

float distancePointToLine3d(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b)
{
    if (a == b)
        return 0.0f;
    const glm::vec3 d = glm::normalize(b - a);
    return glm::length(glm::cross(p - a, d));
}

glm::vec3 projectPointOnLine3d(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b)
{
    // A line given by one point has no direction to project along.
    if (a == b)
        return a;
    const glm::vec3 d = glm::normalize(b - a);
    return a + glm::dot(p - a, d) * d;
}

glm::vec2 projectPointOnLine2d(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b)
{
    return glm::vec2(projectPointOnLine3d(glm::vec3(p, 0.0f), glm::vec3(a, 0.0f), glm::vec3(b, 0.0f)));
}

float distanceBetweenLines(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 n = glm::cross(p1 - p0, b - a);
    const float length = glm::length(n);
    if (length > 0.0f)
        return std::abs(glm::dot(a - p0, n)) / length;
    // Parallel lines (or a line given by one point): every point of one line
    // lies at the same distance from the other.
    if (p0 != p1)
        return distancePointToLine3d(a, p0, p1);
    if (a != b)
        return distancePointToLine3d(p0, a, b);
    return glm::length(a - p0);
}

float distanceToLineInPlane(const glm::vec3& a, const glm::vec3& b, const glm::vec3& q, const glm::vec3& n,
                            float radius)
{
    glm::vec3 x(0.0f);
    if (intersectLineWithPlane(n, q, a, b, x))
        return glm::length(x - q) - radius;
    return distancePointToLine3d(q, a, b);
}

void makePerpendicularAxes(const glm::vec3& n, glm::vec3& tangent, glm::vec3& bitangent)
{
    const glm::vec3 across(n.z, 0.0f, -n.x);
    tangent = glm::length(across) > 0.0f ? glm::normalize(across) : glm::vec3(1.0f, 0.0f, 0.0f);
    bitangent = glm::cross(n, tangent);
}

namespace
{
glm::vec3 rotate(const Eigen::Quaternionf& q, const glm::vec3& v)
{
    const glm::vec3 u(q.x(), q.y(), q.z());
    const glm::vec3 uv = glm::cross(u, v);
    return v + 2.0f * q.w() * uv + glm::cross(u, 2.0f * uv);
}
} // namespace

void makeTangentFrame(const glm::vec3& n, glm::vec3& tangent, glm::vec3& bitangent)
{
    const Eigen::Quaternionf q =
        Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f(0.0f, 0.0f, 1.0f), Eigen::Vector3f(n.x, n.y, n.z));
    tangent = rotate(q, glm::vec3(1.0f, 0.0f, 0.0f));
    bitangent = rotate(q, glm::vec3(0.0f, 1.0f, 0.0f));
}

DirectionFrame getDirectionFrame(const glm::vec3& direction)
{
    DirectionFrame frame;
    // Measured in double precision: the square of a tiny single-precision
    // direction would vanish, leaving Eigen a vector it cannot normalise.
    const glm::dvec3 d(direction);
    const double length = glm::length(d);
    if (!std::isfinite(length) || !(length > 0.0))
        return frame;
    const glm::vec3 unit(d / length);
    Eigen::Quaternionf q =
        Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f(0.0f, 0.0f, 1.0f), Eigen::Vector3f(unit.x, unit.y, unit.z));
    // Close to -z, the half-angle terms lose precision in single precision
    // and the quaternion drifts from unit length: the frame would too.
    q.normalize();
    frame.bitangent = rotate(q, glm::vec3(1.0f, 0.0f, 0.0f));
    frame.normal = rotate(q, glm::vec3(0.0f, 1.0f, 0.0f));
    return frame;
}

glm::mat4 rotationBetweenDirections(const glm::vec3& a, const glm::vec3& b, const glm::vec3& fallbackAxis)
{
    const float n = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    // A zero direction has no rotation onto anything.
    if (!(n > 0.0f))
        return glm::mat4(1.0f);
    const float w = glm::dot(a, b) + n;
    glm::quat q;
    if (w < 1e-6f * n)
    {
        glm::vec3 axis = fallbackAxis;
        if (axis == glm::vec3(0.0f))
            axis = std::abs(a.x) > std::abs(a.y) ? glm::vec3(-a.y, a.x, 0.0f) : glm::vec3(0.0f, -a.z, a.y);
        axis = glm::normalize(axis);
        q = glm::quat(0.0f, axis.x, axis.y, axis.z);
    }
    else
    {
        const glm::vec3 c = glm::cross(a, b);
        q = glm::normalize(glm::quat(w, c.x, c.y, c.z));
    }
    return glm::mat4_cast(q);
}

bool isNonZeroSize(const glm::vec2& size)
{
    return size.x != 0.0f && size.y != 0.0f;
}

bool isIdentityMatrix(const glm::mat4& matrix)
{
    constexpr double tolerance = 1e-9;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
        {
            const double expected = column == row ? 1.0 : 0.0;
            if (!(std::abs(static_cast<double>(matrix[column][row]) - expected) <= tolerance))
                return false;
        }
    return true;
}

bool isInUnitSquare(const glm::vec2& point)
{
    return point.x >= 0.0f && point.x <= 1.0f && point.y >= 0.0f && point.y <= 1.0f;
}

glm::mat4 computeFitMatrix(const glm::vec2& contentSize, const glm::vec2& frameSize, int64_t fitMode,
                           const glm::vec2& anchor)
{
    if (fitMode == FitMode::stretch || !isNonZeroSize(contentSize) || !isNonZeroSize(frameSize))
        return glm::mat4(1.0f);
    const float widthScale = frameSize.x / contentSize.x;
    const float heightScale = frameSize.y / contentSize.y;
    float s = 1.0f;
    if (fitMode == FitMode::fitInside)
        s = std::min(widthScale, heightScale);
    else if (fitMode == FitMode::fitOutside)
        s = std::max(widthScale, heightScale);
    const float sx = s * contentSize.x / frameSize.x;
    const float sy = s * contentSize.y / frameSize.y;
    return glm::mat4(glm::vec4(sx, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, sy, 0.0f, 0.0f),
                     glm::vec4(0.0f, 0.0f, 1.0f, 0.0f),
                     glm::vec4((1.0f - sx) * anchor.x, (1.0f - sy) * anchor.y, 0.0f, 1.0f));
}

glm::ivec2 limitSize(const glm::ivec2& size, const glm::ivec2& maximum, int64_t maximumPixelCount)
{
    // The pixel count in 64 bits: two sides of 16384 and more overflow an int.
    const int64_t pixels = static_cast<int64_t>(size.x) * size.y;
    if (pixels == 0)
        return size;
    float f = 0.0f;
    if (maximum.x != 0 && maximum.x < size.x)
        f = static_cast<float>(maximum.x) / static_cast<float>(size.x);
    if (maximum.y != 0 && maximum.y < size.y)
    {
        const float f2 = static_cast<float>(maximum.y) / static_cast<float>(size.y);
        if (f == 0.0f || f > f2)
            f = f2;
    }
    if (maximumPixelCount != 0 && maximumPixelCount < pixels)
    {
        const float f3 = std::sqrt(static_cast<float>(maximumPixelCount) / static_cast<float>(pixels));
        if (f == 0.0f || f > f3)
            f = f3;
    }
    if (f == 0.0f)
        return size;
    return {static_cast<int>(std::round(static_cast<float>(size.x) * f)),
            static_cast<int>(std::round(static_cast<float>(size.y) * f))};
}

double remapLinear(double x, double inBegin, double inEnd, double outBegin, double outEnd)
{
    return (x - inBegin) * (outEnd - outBegin) / (inEnd - inBegin) + outBegin;
}

void copyDequeToBuffer(const std::deque<double>& history, qix::Float32Buffer& buffer)
{
    bool anyChange = false;
    if (buffer.getNumElements() != history.size())
    {
        buffer.resize(history.size(), false);
        anyChange = true;
    }
    size_t i = 0;
    for (double value : history)
    {
        const float f = static_cast<float>(value);
        if (buffer[i] != f)
        {
            buffer[i] = f;
            anyChange = true;
        }
        ++i;
    }
    if (anyChange)
        buffer.changed();
}
} // namespace kavel
