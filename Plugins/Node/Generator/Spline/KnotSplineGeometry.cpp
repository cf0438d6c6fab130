#include <Plugins/Node/Generator/Spline/KnotSplineGeometry.h>

#include <KavelSDK/Type/VectorMath.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
constexpr double knotPi = 3.14159265358979323846;
constexpr auto knotPiF = static_cast<float>(knotPi);
} // namespace

KnotSplineGeometry::KnotSplineGeometry() : slice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0)
{
}

int64_t KnotSplineGeometry::getNumSegments() const
{
    return boundedSplineCount(precision.getValue(), 1);
}

void KnotSplineGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &precision || variable == &knotType || variable == &slice || variable == &offset)
        invalidate();
}

glm::vec3 KnotSplineGeometry::evaluateKnot(int64_t type, float theta)
{
    // cos(kθ) and sin(kθ), in single precision.
    const auto c = [theta](int k) { return std::cos(static_cast<float>(k) * theta); };
    const auto s = [theta](int k) { return std::sin(static_cast<float>(k) * theta); };
    const auto narrow = [](double x, double y, double z) {
        return glm::vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    };
    switch (type)
    {
        case KnotType::knot1:
            return {(10.0f * (c(1) + c(3)) + c(2) + c(4)) / 20.0f, (6.0f * s(1) + 10.0f * s(3)) / 20.0f,
                    (4.0f * std::sin(2.5f * theta) * s(3) + 4.0f * s(4) - 2.0f * s(6)) / 20.0f};
        case KnotType::knot2: {
            const float third = 4.0f / 3.0f;
            return {(third * std::cos(theta + knotPiF) + 2.0f * c(3)) / 3.0f, (third * s(1) + 2.0f * s(3)) / 3.0f,
                    (0.5f * s(2) + s(4)) / 3.0f};
        }
        case KnotType::knot3: {
            const auto phi = static_cast<float>(10.0 * static_cast<double>(theta));
            const double cp = std::cos(phi);
            const double sp = std::sin(phi);
            const double r = 1.0 + 0.5 * cp;
            return narrow(r * cp, r * sp, 0.5 * sp);
        }
        case KnotType::knot4: {
            const float r = 0.8f + 1.6f * s(3);
            const float psi = 0.6f * knotPiF * s(6);
            const float across = 0.5f * r * std::cos(psi);
            return {across * c(1), across * s(1), 0.5f * r * std::sin(psi)};
        }
        case KnotType::knot5: {
            const float r = 0.72f * std::sin(3.0f * theta + knotPiF / 2.0f);
            const auto psi = static_cast<float>(0.2 * knotPi * static_cast<double>(s(3)));
            const float across = r * std::cos(psi);
            return {across * c(2), across * s(2), r * std::sin(psi)};
        }
        case KnotType::knot6: {
            const double c1 = c(1), s1 = s(1), c2 = c(2), s2 = s(2), c3 = c(3), s3 = s(3), c4 = c(4), s4 = s(4);
            return narrow(-0.22 * c1 - 1.28 * s1 - 0.44 * c3 - 0.78 * s3, 0.38 * c4 - 0.1 * c2 - 0.27 * s2 + 0.46 * s4,
                          0.7 * c3 - 0.4 * s3);
        }
        case KnotType::knot7: {
            const double c1 = c(1), s1 = s(1), c2 = c(2), s2 = s(2), c3 = c(3), s3 = s(3);
            return narrow(0.41 * c1 - 0.18 * s1 - 0.83 * c2 - 0.83 * s2 - 0.11 * c3 + 0.27 * s3,
                          0.36 * c1 + 0.27 * s1 - 1.13 * c2 + 0.3 * s2 + 0.11 * c3 - 0.27 * s3,
                          0.45 * s1 - 0.3 * c2 + 1.13 * s2 - 0.11 * c3 + 0.27 * s3);
        }
        case KnotType::knot8: {
            const double c1 = c(1), s1 = s(1), c2 = c(2), c3 = c(3), s3 = s(3), c4 = c(4), s4 = s(4), s6 = s(6);
            const double half = std::sin(2.5f * theta);
            return narrow(c1 + c3 + 0.1 * c2 + 0.1 * c4, 0.6 * s1 + s3, 0.4 * s3 * half + 0.4 * s4 - 0.2 * s6);
        }
        case KnotType::knot9: {
            const float phi = 7.0f * theta;
            const double psi = static_cast<double>(phi) / 3.5;
            const double around = 2.0 - std::cos(psi);
            return narrow(0.5 * static_cast<double>(std::cos(phi)) * around,
                          0.5 * static_cast<double>(std::sin(phi)) * around, -0.5 * std::sin(psi));
        }
        default: return glm::vec3(0.0f);
    }
}

void KnotSplineGeometry::buildVertices()
{
    const int64_t n = getNumSegments();
    const auto count = static_cast<uint64_t>(n) + 1;
    reserveSplineVertices(*this, count);
    const int64_t type = knotType.getValue();
    const float step = splineTwoPiF / static_cast<float>(n);
    // With one or two segments both neighbours of a sample lie on the same
    // point of the curve: its tangent has no direction, and is taken along z.
    const bool directionless = n <= 2;
    glm::vec3 previous = evaluateKnot(type, -step);
    glm::vec3 current = evaluateKnot(type, 0.0f);
    const auto fn = static_cast<float>(n);
    TangentVertexRun run(*this);
    for (int64_t i = 0; i <= n; ++i)
    {
        const glm::vec3 next = evaluateKnot(type, static_cast<float>(i + 1) * step);
        glm::vec3 tangent = directionless ? glm::vec3(0.0f) : splineDirection(next - previous);
        if (tangent == glm::vec3(0.0f))
            tangent = splineUp;
        const DirectionFrame frame = getDirectionFrame(tangent);
        const float f = static_cast<float>(i) / fn;
        run.add(current, frame.normal, glm::vec2(f, f), tangent, frame.bitangent);
        previous = current;
        current = next;
    }
    run.end();
    numCurveVertices = getNumVertices();
}

KnotSplineGeometry::Window KnotSplineGeometry::getWindow(uint64_t count, double offset, double begin, double end)
{
    // Clamped before the truncation to unsigned integers, which would wrap
    // below 0 and is undefined past their range: a window starting before
    // the curve starts at it, and one reaching past twice around ends there.
    const double n = static_cast<double>(count);
    const auto sample = [n](double fraction) {
        const double v = std::trunc(fraction * n);
        return v > 0.0 ? static_cast<uint64_t>(std::min(v, 2.0 * n)) : uint64_t{0};
    };
    Window window{sample(offset + begin), sample(offset + end)};
    if (window.end < window.first)
        window.end = window.first;
    window.end = std::min(window.end, window.first + count);
    return window;
}

void KnotSplineGeometry::buildPrimitives()
{
    const uint32_t count = numCurveVertices;
    const Window window = getWindow(count, offset.getValue(), slice.getBeginValue(), slice.getEndValue());
    const uint64_t length = window.end - window.first;
    // The window's samples k, as vertex (k mod 2^32) mod count: one run to
    // the curve's end, then one from its start.
    const auto addWindow = [this, count](uint64_t first, uint64_t indices) {
        if (count == 0 || indices == 0)
            return;
        const uint32_t start = static_cast<uint32_t>(first) % count;
        const uint64_t toEnd = std::min<uint64_t>(indices, count - start);
        addIndexRun(start, 1, toEnd);
        for (uint64_t done = toEnd; done < indices; done += count)
            addIndexRun(0, 1, std::min<uint64_t>(count, indices - done));
    };
    beginLineStrip("Knot", length);
    addWindow(window.first, length);
    if (length == count && count != 0)
        endClosedLineStrip();
    else
        endPrimitive();
    const uint64_t dots = length > 0 ? length - 1 : 0;
    addPrimitive("Knot Dots", graphics::PrimitiveType::points, dots);
    addWindow(window.first, dots);
    endPrimitive();
}
} // namespace kavel
