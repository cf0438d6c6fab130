#include <Plugins/Node/Generator/Spline/CircleSplineGeometry.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace kavel
{
int64_t CircleSplineGeometry::getNumSegments() const
{
    return boundedSplineCount(precision.getValue(), 3);
}

void CircleSplineGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &precision)
        invalidate();
}

void CircleSplineGeometry::buildVertices()
{
    const int64_t n = getNumSegments();
    reserveSplineVertices(*this, static_cast<uint64_t>(n) + 1);
    TangentVertexRun run(*this);
    const auto fn = static_cast<float>(n);
    for (int64_t i = 0; i <= n; ++i)
    {
        const double theta = -(static_cast<double>(i) * splineTwoPi / static_cast<double>(n));
        const auto c = static_cast<float>(std::cos(theta));
        const auto s = static_cast<float>(std::sin(theta));
        const glm::vec3 position(c, s, 0.0f);
        const float f = static_cast<float>(i) / fn;
        run.add(position, splineUp, glm::vec2(f, f), glm::vec3(splineTwoPiF * s, -splineTwoPiF * c, 0.0f),
                splineDirection(position));
    }
}

void CircleSplineGeometry::buildPrimitives()
{
    const int64_t n = getNumSegments();
    const auto count = static_cast<uint64_t>(n) + 1;
    beginLineStrip("Circle", count);
    addIndexRun(0, 1, count);
    endClosedLineStrip();
    addPrimitive("Circle Dots", graphics::PrimitiveType::points, static_cast<uint64_t>(n));
    addIndexRun(0, 1, static_cast<uint64_t>(n));
    endPrimitive();
}
} // namespace kavel
