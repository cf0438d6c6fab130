#include <Plugins/Node/Generator/Spline/HelixSplineGeometry.h>

#include <qix/core/ClassRegistry.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace kavel
{
HelixSplineGeometry::HelixSplineGeometry() : radius(qix::findClass("Meters"), 1.0, 2.0, 0.0, 2.0)
{
}

int64_t HelixSplineGeometry::getNumSegments() const
{
    return boundedSplineCount(precision.getValue(), 1);
}

void HelixSplineGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &precision && precision.getValue() < 1)
        precision.setValue(1, true);
    if (variable == &precision || variable == &radius || variable == &angleBegin || variable == &angleEnd)
        invalidate();
}

void HelixSplineGeometry::buildVertices()
{
    const int64_t n = getNumSegments();
    reserveSplineVertices(*this, static_cast<uint64_t>(n) + 1);
    const double a0 = angleBegin.getValue();
    const double rBegin = radius.getBeginValue();
    const double rEnd = radius.getEndValue();
    const auto span = static_cast<float>(angleEnd.getValue() - a0);
    const auto g = static_cast<float>((rBegin + rEnd) * 3.14159265358979323846 * 0.5);
    const float tangentLength = std::sqrt(g * g + 4.0f);
    const auto a0f = static_cast<float>(a0);
    const auto rB = static_cast<float>(rBegin);
    const auto rE = static_cast<float>(rEnd);
    const auto fn = static_cast<float>(n);
    const float fn1 = fn + 1.0f;
    const auto angleAt = [&](int64_t k) { return static_cast<float>(k) * span / fn + a0f; };
    const auto pointAt = [&](int64_t k) {
        const float alpha = angleAt(k);
        const float fk = static_cast<float>(k);
        const float h = rE + (rB - rE) * fk / fn1;
        return glm::vec3(h * std::cos(alpha), 2.0f * fk / fn - 1.0f, h * std::sin(alpha));
    };
    // The point before the first keeps the bottom radius.
    const float beforeAngle = a0f - span / fn;
    glm::vec3 previous(rE * std::cos(beforeAngle), -1.0f - 2.0f / fn, rE * std::sin(beforeAngle));
    glm::vec3 current = pointAt(0);
    TangentVertexRun run(*this);
    for (int64_t i = 0; i <= n; ++i)
    {
        const glm::vec3 next = pointAt(i + 1);
        const glm::vec3 tangent = splineDirection(next - previous) * tangentLength;
        const float alpha = angleAt(i);
        const glm::vec3 outward(std::cos(alpha), 0.0f, std::sin(alpha));
        const float f = static_cast<float>(i) / fn1;
        run.add(current, splineDirection(glm::cross(tangent, outward)), glm::vec2(f, f), tangent, outward);
        previous = current;
        current = next;
    }
}

void HelixSplineGeometry::buildPrimitives()
{
    const auto count = static_cast<uint64_t>(getNumSegments()) + 1;
    beginLineStrip("Helix", count);
    addIndexRun(0, 1, count);
    endPrimitive();
    addPrimitive("Helix points", graphics::PrimitiveType::points, count);
    addIndexRun(0, 1, count);
    endPrimitive();
}
} // namespace kavel
