#include <KavelSDK/Type/ConvexHull.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>
#include <limits>

namespace kavel
{
namespace
{
float cross(const glm::vec2& u, const glm::vec2& w)
{
    return u.x * w.y - u.y * w.x;
}
} // namespace

std::vector<const glm::vec2*> computeConvexHull(const std::vector<glm::vec2>& points)
{
    std::vector<const glm::vec2*> hull;
    if (points.size() < 3)
        return hull;
    size_t start = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].x < points[start].x)
            start = i;
    hull.push_back(&points[start]);
    glm::vec2 reference(0.0f, 1.0f);
    size_t current = start;
    // A hull holds each point at most once: more steps mean the walk no
    // longer closes (rounding, numbers that are no numbers), so it ends.
    for (size_t steps = 0; steps < points.size(); ++steps)
    {
        const glm::vec2 c = points[current];
        size_t best = points.size();
        float bestAngle = std::numeric_limits<float>::infinity();
        for (size_t q = 0; q < points.size(); ++q)
        {
            const glm::vec2 v = points[q] - c;
            const float length = glm::length(v);
            if (length == 0.0f)
                continue;
            float angle = std::acos(glm::dot(v / length, reference / glm::length(reference)));
            if (cross(reference, v) > 0.0f)
                angle = glm::two_pi<float>() - angle;
            // A no-number angle never compares smaller: that point waits.
            if (angle < bestAngle)
            {
                bestAngle = angle;
                best = q;
            }
        }
        if (best == points.size() || best == start)
            break;
        hull.push_back(&points[best]);
        reference = points[best] - c;
        current = best;
    }
    return hull;
}

float quadrilateralArea(const Quad2d& p)
{
    const float a = glm::length(p[1] - p[0]);
    const float b = glm::length(p[2] - p[1]);
    const float c = glm::length(p[3] - p[2]);
    const float d = glm::length(p[0] - p[3]);
    const float s = (a + b + c + d) / 2.0f;
    return std::sqrt((s - a) * (s - b) * (s - c) * (s - d));
}

bool isInsideConvexQuadrilateral(const Quad2d& q, const glm::vec2& point)
{
    for (size_t i = 0; i < 4; ++i)
    {
        const glm::vec2 edge = q[(i + 1) % 4] - q[i];
        const glm::vec2 next = q[(i + 2) % 4];
        if (cross(edge, next - q[i]) * cross(edge, point - q[i]) < 0.0f)
            return false;
    }
    return true;
}

bool isInsideConvexPolygon(const std::vector<glm::vec2>& polygon, const glm::vec2& point)
{
    const size_t n = polygon.size();
    if (n < 2)
        return false;
    bool haveReference = false;
    bool referenceSide = false;
    for (size_t i = 0; i < n; ++i)
    {
        const glm::vec2 start = polygon[i];
        const glm::vec2 edge = polygon[(i + 1) % n] - start;
        const bool side = cross(edge, point - start) <= 0.0f;
        if (!haveReference)
        {
            if (edge == glm::vec2(0.0f))
                continue;
            haveReference = true;
            referenceSide = side;
        }
        else if (side != referenceSide)
            return false;
    }
    return haveReference;
}

bool findSmallestEnclosingQuadrilateral(const std::vector<glm::vec2>& points, const glm::vec2& point, Quad2d& out)
{
    const size_t n = points.size();
    bool found = false;
    float bestArea = 0.0f;
    Quad2d best{};
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k)
                for (size_t l = k + 1; l < n; ++l)
                {
                    const std::vector<glm::vec2> four{points[i], points[j], points[k], points[l]};
                    const auto hull = computeConvexHull(four);
                    if (hull.size() != 4)
                        continue;
                    const Quad2d candidate{*hull[0], *hull[1], *hull[2], *hull[3]};
                    if (!isInsideConvexQuadrilateral(candidate, point))
                        continue;
                    const float area = quadrilateralArea(candidate);
                    if (!found || area < bestArea)
                    {
                        found = true;
                        bestArea = area;
                        best = candidate;
                    }
                }
    if (found)
        out = best;
    return found;
}

bool inverseBilinearWeights(const glm::vec2& p, const Quad2d& q, std::array<float, 4>& weights)
{
    const glm::vec2 e = q[1] - q[0];
    const glm::vec2 f = q[3] - q[0];
    const glm::vec2 g = q[0] - q[1] + q[2] - q[3];
    const glm::vec2 h = p - q[0];
    const float k2 = cross(g, f);
    const float k1 = cross(h, g) + cross(e, f);
    const float k0 = cross(h, e);
    const float d = k1 * k1 - 4.0f * k0 * k2;
    if (d < 0.0f)
        return false;

    float v = -1.0f;
    float u = -1.0f;
    if (k2 == 0.0f)
    {
        v = -k0 / k1;
        u = (h.x - f.x * v) / (g.x * v + e.x);
    }
    else
    {
        const auto uOf = [&](float t) {
            const float denominator = g.x * t + e.x;
            return denominator != 0.0f ? (h.x - f.x * t) / denominator : (h.y - f.y * t) / (g.y * t + e.y);
        };
        const auto inUnit = [](float a) { return a >= 0.0f && a <= 1.0f; };
        const float t1 = (-k1 - std::sqrt(d)) / (2.0f * k2);
        const float t2 = (-k1 + std::sqrt(d)) / (2.0f * k2);
        const float u1 = uOf(t1);
        const float u2 = uOf(t2);
        const bool valid1 = inUnit(t1) && inUnit(u1);
        const bool valid2 = inUnit(t2) && inUnit(u2);
        if (valid1 != valid2)
        {
            v = valid1 ? t1 : t2;
            u = valid1 ? u1 : u2;
        }
    }
    // A parallelogram's linear solution has no upper bound of its own: past
    // the far edges it is outside, as for every other quadrilateral.
    constexpr float epsilon = 1e-5f;
    if (!(u >= 0.0f) || !(v >= 0.0f) || !(u <= 1.0f + epsilon) || !(v <= 1.0f + epsilon))
        return false;
    weights = {(1.0f - u) * (1.0f - v), u * (1.0f - v), u * v, (1.0f - u) * v};
    return true;
}
} // namespace kavel
