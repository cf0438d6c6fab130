#include <Plugins/Node/Generator/Mesh/CylinderGeometry.h>
#include <Plugins/Node/Generator/Mesh/MeshCounts.h>

#include <qix/state/TransactionBuilder.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kavel
{
namespace
{
constexpr auto cylinderTwoPi = static_cast<float>(6.283185307179586);
constexpr auto cylinderPi = static_cast<float>(3.141592653589793);

// Whether the line start + t × direction crosses the disc of that radius
// about (0, y, 0) in the plane of that height.
bool lineCrossesDisc(const glm::dvec3& start, const glm::dvec3& direction, double y, double discRadius)
{
    if (direction.y == 0.0)
    {
        if (start.y != y)
            return false;
        // Along the disc's plane: the line's nearest point to the axis.
        const glm::dvec2 o(start.x, start.z);
        const glm::dvec2 d(direction.x, direction.z);
        const double along = glm::dot(d, d);
        const glm::dvec2 nearest = along > 0.0 ? o - d * (glm::dot(o, d) / along) : o;
        return glm::dot(nearest, nearest) <= discRadius * discRadius;
    }
    const double t = (y - start.y) / direction.y;
    const double x = start.x + t * direction.x;
    const double z = start.z + t * direction.z;
    return x * x + z * z <= discRadius * discRadius;
}
} // namespace

CylinderGeometry::CylinderGeometry()
    : radius(qix::PositiveMeters::getStaticClass(), 1.0, 1.0),
      horizontalSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0),
      verticalSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0)
{
    precision.uniform.setValue(false, false);
    radius.linked.setValue(true, false);
}

glm::ivec2 CylinderGeometry::getBoundedCounts(const Precision2d& p)
{
    return {boundedCount(p.x.getValue(), 3), boundedCount(p.y.getValue(), 1)};
}

void CylinderGeometry::addCapVertices(float y, float capRadius, const glm::vec3& normal)
{
    const glm::ivec2 p = getBoundedCounts(precision);
    const auto fx = static_cast<float>(p.x);
    const glm::vec3 tangent(2.0f * capRadius, 0.0f, 0.0f);
    const glm::vec3 bitangent(0.0f, 0.0f, 2.0f * capRadius);
    TangentVertexRun run(*this);
    run.add(glm::vec3(0.0f, y, 0.0f), normal, glm::vec2(0.5f), tangent, bitangent);
    for (int k = 0; k <= p.x; ++k)
    {
        const float theta = cylinderPi + cylinderTwoPi * static_cast<float>(k) / fx;
        const float s = std::sin(theta);
        const float c = std::cos(theta);
        run.add(glm::vec3(capRadius * s, y, capRadius * c), normal, glm::vec2((s + 1.0f) / 2.0f, (c + 1.0f) / 2.0f),
                tangent, bitangent);
    }
}

void CylinderGeometry::buildVertices()
{
    const glm::ivec2 p = getBoundedCounts(precision);
    const auto nx = static_cast<uint64_t>(p.x);
    const auto ny = static_cast<uint64_t>(p.y);
    reserveVertexAttributes((ny + 3) * (nx + 1) + 2, true, true, true, true, true, false);
    const auto rt = static_cast<float>(getTopRadius());
    const auto rb = static_cast<float>(getBottomRadius());
    const auto h = static_cast<float>(height.getValue());
    const auto small = static_cast<float>(smallestRadius);
    topCapCentre = -1;
    bottomCapCentre = -1;
    // A cylinder of no height is its caps only.
    builtSide = (rt > small || rb > small) && h > 0.0f;
    if (builtSide)
    {
        const float l = rt - rb;
        const float slant = std::sqrt(l * l + h * h);
        const float slope = std::atan2(l, h);
        const float cosSlope = std::cos(slope);
        const float sinSlope = std::sin(slope);
        const auto fx = static_cast<float>(p.x);
        const auto fy = static_cast<float>(p.y);
        // The angle around the axis depends on the column only: its sine
        // and cosine are taken once per column, with the same arithmetic.
        const auto columns = static_cast<size_t>(p.x) + 1;
        std::vector<float> sinTheta(columns), cosTheta(columns);
        for (int k = 0; k <= p.x; ++k)
        {
            const float theta = cylinderPi + cylinderTwoPi * static_cast<float>(k) / fx;
            sinTheta[static_cast<size_t>(k)] = std::sin(theta);
            cosTheta[static_cast<size_t>(k)] = std::cos(theta);
        }
        TangentVertexRun run(*this);
        for (int j = 0; j <= p.y; ++j)
        {
            const float y = static_cast<float>(j) * h / fy;
            const auto rho = static_cast<float>(std::max(
                static_cast<double>(rb) + static_cast<double>(l) * static_cast<double>(y) / h, smallestRadius));
            for (int k = 0; k <= p.x; ++k)
            {
                const float s = sinTheta[static_cast<size_t>(k)];
                const float c = cosTheta[static_cast<size_t>(k)];
                run.add(glm::vec3(rho * s, y, rho * c), glm::vec3(cosSlope * s, -sinSlope, cosSlope * c),
                        glm::vec2(static_cast<float>(k) / fx, (h - y) / h),
                        (cylinderTwoPi * rho) * glm::vec3(c, 0.0f, -s),
                        -slant * glm::vec3(sinSlope * s, cosSlope, sinSlope * c));
            }
        }
        run.end();
    }
    if (rt > small)
    {
        topCapCentre = getNumVertices();
        addCapVertices(h, rt, glm::vec3(0.0f, 1.0f, 0.0f));
    }
    if (rb > small)
    {
        bottomCapCentre = getNumVertices();
        addCapVertices(0.0f, rb, glm::vec3(0.0f, -1.0f, 0.0f));
    }
    numMeshVertices = getNumVertices();
}

void CylinderGeometry::buildPrimitives()
{
    const auto small = static_cast<float>(smallestRadius);
    const bool topRim = static_cast<float>(getTopRadius()) > small && topCapCentre >= 0;
    const bool bottomRim = static_cast<float>(getBottomRadius()) > small && bottomCapCentre >= 0;
    if (!topRim && !bottomRim)
        return;
    const glm::ivec2 p = getBoundedCounts(precision);
    const int64_t n = p.x + 1;
    const int64_t m = p.y + 1;
    const int64_t kS = sliceCount(n, horizontalSlice.getBeginValue());
    const int64_t kE = sliceCount(n, horizontalSlice.getEndValue());
    const int64_t jS = sliceCount(m, verticalSlice.getBeginValue());
    const int64_t jE = sliceCount(m, verticalSlice.getEndValue());
    const bool top = topCap.getValue() && topRim && jE == m;
    const bool bottom = bottomCap.getValue() && bottomRim && jS == 0;
    // Without side rings the side's primitives stay empty.
    const int64_t sideEnd = builtSide ? jE : jS;
    const auto vertex = [n](int64_t j, int64_t k) { return static_cast<uint32_t>(j * n + k); };
    const auto grid = static_cast<uint64_t>(n * m);
    const uint64_t columns = kE > kS ? static_cast<uint64_t>(kE - kS) : 0;
    const int32_t mode = static_cast<int32_t>(wireframe.getValue());

    addPrimitive("Cylinder", graphics::PrimitiveType::triangleStrip, 2 * grid + static_cast<uint64_t>(m));
    for (int64_t j = jS; j + 1 < sideEnd; ++j)
    {
        addIndexPairs(vertex(j + 1, kS), vertex(j, kS), 1, columns);
        restartPrimitive();
    }
    const auto addFan = [&](const char* name, int64_t centre, bool reversed) {
        addPrimitive(name, graphics::PrimitiveType::triangleFan, columns + 1);
        if (columns == 0)
            return;
        addIndex(static_cast<uint32_t>(centre));
        addIndexRun(static_cast<uint32_t>(centre + 1 + (reversed ? kE - 1 : kS)), reversed ? -1 : 1, columns);
    };
    if (top)
        addFan("Top Cap", topCapCentre, false);
    if (bottom)
        addFan("Bottom Cap", bottomCapCentre, true);

    if (mode == Wireframe::all || mode == Wireframe::onlyOnU)
    {
        // Only a whole ring comes back to its first position and closes.
        const bool wholeRing = kS == 0 && kE == n;
        beginLineStrip("Horizontal Lines", grid + 2 * static_cast<uint64_t>(m));
        for (int64_t j = jS; j < sideEnd; ++j)
        {
            addIndexRun(vertex(j, kS), 1, columns);
            if (wholeRing)
                restartClosedLineStrip();
            else
                restartPrimitive();
        }
        endPrimitive();
    }
    if (mode == Wireframe::all || mode == Wireframe::onlyOnV)
    {
        // The last column of the range, on the whole ring the seam that
        // repeats column 0, gets no line.
        beginLineStrip("Vertical Lines", grid + 2 * static_cast<uint64_t>(n));
        for (int64_t k = kS; k + 1 < kE && jS < sideEnd; ++k)
        {
            addIndexRun(vertex(jS, k), n, static_cast<uint64_t>(sideEnd - jS));
            restartPrimitive();
        }
        endPrimitive();
        const auto addSpokes = [&](const char* name, int64_t centre) {
            beginLineStrip(name, 4 * columns);
            for (int64_t k = kS; k + 1 < kE; ++k)
            {
                addIndex(static_cast<uint32_t>(centre));
                addIndex(static_cast<uint32_t>(centre + 1 + k));
                restartPrimitive();
            }
            endPrimitive();
        };
        if (wireframeCaps.getValue() && top)
            addSpokes("Top Cap Lines", topCapCentre);
        if (wireframeCaps.getValue() && bottom)
            addSpokes("Bottom Cap Lines", bottomCapCentre);
    }

    addPrimitive("Points", graphics::PrimitiveType::points, static_cast<uint64_t>(p.x) * static_cast<uint64_t>(m) + 2);
    const uint64_t pointsPerRing = kE - 1 > kS ? static_cast<uint64_t>(kE - 1 - kS) : 0;
    for (int64_t j = jS; j < sideEnd; ++j)
        addIndexRun(vertex(j, kS), 1, pointsPerRing);
    if (wireframeCaps.getValue() && top)
        addIndex(static_cast<uint32_t>(topCapCentre));
    if (wireframeCaps.getValue() && bottom)
        addIndex(static_cast<uint32_t>(bottomCapCentre));
}

BoundingBox CylinderGeometry::getBoundingBox()
{
    const auto most = static_cast<float>(std::max(getTopRadius(), getBottomRadius()));
    return {glm::vec3(-most, 0.0f, -most), glm::vec3(most, static_cast<float>(height.getValue()), most)};
}

BoundingSphere CylinderGeometry::getBoundingSphere()
{
    const double h = height.getValue();
    const double most = std::max({getTopRadius(), getBottomRadius(), h / 2.0});
    return {glm::vec3(0.0f, static_cast<float>(h / 2.0), 0.0f), static_cast<float>(std::sqrt(2.0) * most)};
}

bool CylinderGeometry::rayHitTest(const Ray& ray, glm::vec3& /*hitPosition*/)
{
    const glm::dvec3 start(ray.start);
    const glm::dvec3 along = glm::dvec3(ray.end) - start;
    const double length = glm::length(along);
    if (!(length > 0.0))
        return false;
    const glm::dvec3 d = along / length;
    const double rt = getTopRadius();
    const double rb = getBottomRadius();
    const double h = height.getValue();
    const bool topRim = rt > smallestRadius;
    const bool bottomRim = rb > smallestRadius;
    if (!topRim && !bottomRim)
        return false;
    if (topCap.getValue() && topRim && lineCrossesDisc(start, d, h, rt))
        return true;
    if (bottomCap.getValue() && bottomRim && lineCrossesDisc(start, d, 0.0, rb))
        return true;
    if (!(h > 0.0))
        return false;
    // The side: x² + z² = ρ(y)² with ρ(y) = rb + k·y, for 0 ≤ y ≤ h.
    const double k = (rt - rb) / h;
    const double base = rb + k * start.y;
    const double a = d.x * d.x + d.z * d.z - k * k * d.y * d.y;
    const double b = 2.0 * (start.x * d.x + start.z * d.z - base * k * d.y);
    const double c = start.x * start.x + start.z * start.z - base * base;
    const auto onSide = [&](double t) {
        const double y = start.y + t * d.y;
        return y >= 0.0 && y <= h && rb + k * y >= 0.0;
    };
    if (std::abs(a) < 1e-12)
    {
        if (std::abs(b) < 1e-12)
            return false;
        return onSide(-c / b);
    }
    const double delta = b * b - 4.0 * a * c;
    if (delta < 0.0)
        return false;
    const double root = std::sqrt(delta);
    return onSide((-b - root) / (2.0 * a)) || onSide((-b + root) / (2.0 * a));
}

void CylinderGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &precision || variable == &radius || variable == &height)
    {
        const glm::ivec2 bounded = getBoundedCounts(precision);
        if (bounded.x != precision.x.getValue() || bounded.y != precision.y.getValue())
        {
            const qix::ScopedVolatileTransaction transaction(&precision);
            precision.setPrecision(bounded.x, bounded.y, precision.uniform.getValue());
        }
        invalidate();
    }
    else if (variable == &horizontalSlice || variable == &verticalSlice || variable == &topCap || variable == &bottomCap
             || variable == &wireframe || variable == &wireframeCaps)
        ParametricGeometry::invalidate();
}
} // namespace kavel
