#include <Plugins/Node/Generator/Spline/RectangleSplineGeometry.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace kavel
{
int64_t RectangleSplineGeometry::getNumSideSegments() const
{
    return boundedSplineCount(precision.getValue(), 1, maximumSplineSegments / 4);
}

void RectangleSplineGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &precision)
        invalidate();
}

void RectangleSplineGeometry::buildVertices()
{
    const int64_t n = getNumSideSegments();
    reserveSplineVertices(*this, 4 * static_cast<uint64_t>(n) + 1);
    // The corners' tangents bisect the sides meeting there, of the length
    // of the side tangents: the perimeter, 4.
    const auto b = static_cast<float>(std::sqrt(2.0) * 0.5 * 4.0);
    struct Side
    {
        glm::vec3 from, to;
        float offset;
        glm::vec3 cornerTangent;
    };
    const Side sides[4] = {{{0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, 0.0f, {b, -b, 0.0f}},
                           {{0.5f, -0.5f, 0.0f}, {-0.5f, -0.5f, 0.0f}, 0.25f, {-b, -b, 0.0f}},
                           {{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, 0.5f, {-b, b, 0.0f}},
                           {{-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, 0.75f, {b, b, 0.0f}}};
    const auto fn = static_cast<float>(n);
    TangentVertexRun run(*this);
    for (const Side& side : sides)
    {
        const glm::vec3 along = side.to - side.from;
        const glm::vec3 sideTangent = glm::normalize(along) * 4.0f;
        const glm::vec3 sideBitangent = glm::normalize(glm::cross(splineUp, sideTangent));
        const glm::vec3 cornerBitangent = glm::normalize(glm::cross(splineUp, side.cornerTangent));
        for (int64_t j = 0; j < n; ++j)
        {
            const float t = static_cast<float>(j) / fn;
            const float f = side.offset + 0.25f * t;
            const bool corner = j == 0;
            run.add(side.from + along * t, splineUp, glm::vec2(f, f), corner ? side.cornerTangent : sideTangent,
                    corner ? cornerBitangent : sideBitangent);
        }
    }
    const glm::vec3 closing(b, -b, 0.0f);
    run.add(sides[0].from, splineUp, glm::vec2(1.0f, 1.0f), closing, glm::normalize(glm::cross(splineUp, closing)));
}

void RectangleSplineGeometry::buildPrimitives()
{
    const auto corners = 4 * static_cast<uint64_t>(getNumSideSegments());
    beginLineStrip("Rectangle", corners + 1);
    addIndexRun(0, 1, corners + 1);
    endClosedLineStrip();
    addPrimitive("Rectangle dots", graphics::PrimitiveType::points, corners);
    addIndexRun(0, 1, corners);
    endPrimitive();
}
} // namespace kavel
