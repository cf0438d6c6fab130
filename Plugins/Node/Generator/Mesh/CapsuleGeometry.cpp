#include <Plugins/Node/Generator/Mesh/CapsuleGeometry.h>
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
constexpr auto capsuleTwoPi = static_cast<float>(6.283185307179586);
constexpr auto capsulePi = static_cast<float>(3.141592653589793);
constexpr auto capsuleHalfPi = static_cast<float>(1.5707963267948966);

// The unit direction from the centre, or the fallback where the point is the
// centre (a capsule of no radius).
glm::vec3 capsuleNormal(const glm::vec3& position, const glm::vec3& centre, const glm::vec3& fallback)
{
    const glm::vec3 away = position - centre;
    const float length = glm::length(away);
    return length > 0.0f ? away / length : fallback;
}
} // namespace

CapsuleGeometry::CapsuleGeometry()
    : heightPrecision(1),
      capPrecision(50),
      rotationPrecision(50),
      horizontalSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0),
      verticalSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0)
{
}

glm::ivec3 CapsuleGeometry::getBoundedCounts() const
{
    return {boundedCount(capPrecision.getValue(), 3), boundedCount(heightPrecision.getValue(), 1),
            boundedCount(rotationPrecision.getValue(), 1)};
}

void CapsuleGeometry::buildVertices()
{
    const glm::ivec3 counts = getBoundedCounts();
    builtCounts = counts;
    const int nAround = counts.x;
    const int nSide = counts.y;
    const int nCap = counts.z;
    const auto rings = static_cast<uint64_t>(2 * nCap + nSide + 1);
    reserveVertexAttributes(static_cast<uint64_t>(nAround + 1) * rings, true, true, true, true, true, false);

    const auto h = static_cast<float>(height.getValue());
    // A document may hold a radius above half the height: the side is then
    // of no length rather than of a negative one.
    const float r = std::min(static_cast<float>(radius.getValue()), h / 2.0f);
    const float c = h - 2.0f * r;
    const float a = r * capsuleHalfPi;
    const float d = 2.0f * a + c;
    const float e = d > 0.0f ? a / d : 0.5f;
    const float f = d > 0.0f ? c / d : 0.0f;
    const auto fAround = static_cast<float>(nAround);
    const auto fSide = static_cast<float>(nSide);
    const auto fCap = static_cast<float>(nCap);
    const glm::vec3 bottomCentre(0.0f, r, 0.0f);
    const glm::vec3 topCentre(0.0f, r + c, 0.0f);

    // The angle around the axis depends on the column only: its sine and
    // cosine are taken once per column, with the same arithmetic.
    const auto columns = static_cast<size_t>(nAround) + 1;
    std::vector<float> sinTheta(columns), cosTheta(columns);
    for (int j = 0; j <= nAround; ++j)
    {
        const float theta = capsulePi + capsuleTwoPi * static_cast<float>(j) / fAround;
        sinTheta[static_cast<size_t>(j)] = std::sin(theta);
        cosTheta[static_cast<size_t>(j)] = std::cos(theta);
    }

    // One ring: its radius, height and texture v; the normal and bitangent
    // from the family.
    enum class Family
    {
        bottomCap,
        side,
        topCap
    };
    TangentVertexRun run(*this);
    const auto addRing = [&](Family family, float rho, float y, float v) {
        for (int j = 0; j <= nAround; ++j)
        {
            const float s = sinTheta[static_cast<size_t>(j)];
            const float co = cosTheta[static_cast<size_t>(j)];
            const glm::vec3 position(rho * s, y, rho * co);
            const glm::vec3 around(co, 0.0f, -s);
            glm::vec3 normal(s, 0.0f, co);
            glm::vec3 bitangent(0.0f, -d, 0.0f);
            if (family == Family::bottomCap)
                normal = capsuleNormal(position, bottomCentre, glm::vec3(0.0f, -1.0f, 0.0f));
            else if (family == Family::topCap)
                normal = capsuleNormal(position, topCentre, glm::vec3(0.0f, 1.0f, 0.0f));
            if (family != Family::side)
                bitangent = d * glm::cross(around, normal);
            run.add(position, normal, glm::vec2(static_cast<float>(j) / fAround, v), (capsuleTwoPi * rho) * around,
                    bitangent);
        }
    };
    for (int k = 0; k < nCap; ++k)
    {
        const float phi = capsuleHalfPi * static_cast<float>(k) / fCap;
        addRing(Family::bottomCap, r * std::sin(phi), r * (1.0f - std::cos(phi)),
                1.0f - e * static_cast<float>(k) / fCap);
    }
    for (int k = 0; k <= nSide; ++k)
        addRing(Family::side, r, r + static_cast<float>(k) * c / fSide, 1.0f - (e + f * static_cast<float>(k) / fSide));
    for (int k = 1; k <= nCap; ++k)
    {
        const float phi = capsuleHalfPi * static_cast<float>(k) / fCap;
        addRing(Family::topCap, r * std::cos(phi), r * std::sin(phi) + r + c,
                1.0f - (e + f + e * static_cast<float>(k) / fCap));
    }
    run.end();
    numMeshVertices = getNumVertices();
}

void CapsuleGeometry::buildPrimitives()
{
    const int nAround = builtCounts.x;
    const int64_t rings = 2 * static_cast<int64_t>(builtCounts.z) + builtCounts.y + 1;
    const int64_t n = nAround + 1;
    const auto numVertices = static_cast<uint64_t>(n * rings);
    if (numVertices == 0 || numMeshVertices != numVertices)
        return;
    const int64_t jS = sliceCount(n, horizontalSlice.getBeginValue());
    const int64_t jE = sliceCount(n, horizontalSlice.getEndValue());
    int64_t iS = sliceCount(rings, verticalSlice.getBeginValue());
    int64_t iE = sliceCount(rings, verticalSlice.getEndValue());
    const auto vertex = [n](int64_t i, int64_t j) { return static_cast<uint32_t>(i * n + j); };
    // Indices per ring from column jS, per column from ring iS.
    const uint64_t ringLength = jE > jS ? static_cast<uint64_t>(jE - jS) : 0;
    const uint64_t columnLength = iE > iS ? static_cast<uint64_t>(iE - iS) : 0;
    // Each line's indices, its restart and its closing index.
    const auto lineRoom = [](int64_t lines, uint64_t length) {
        return lines > 0 ? static_cast<uint64_t>(lines) * (length + 2) : 0;
    };
    const int32_t mode = static_cast<int32_t>(wireframe.getValue());

    addPrimitive("Capsule", graphics::PrimitiveType::triangleStrip, 2 * numVertices + static_cast<uint64_t>(rings));
    for (int64_t i = iS; i + 1 < iE; ++i)
    {
        addIndexPairs(vertex(i + 1, jS), vertex(i, jS), 1, ringLength);
        restartPrimitive();
    }
    if (mode == Wireframe::all || mode == Wireframe::onlyOnU)
    {
        // Only a whole ring comes back to its first position and closes.
        const bool wholeRing = jS == 0 && jE == n;
        beginLineStrip("Horizontal Lines", lineRoom(iE - iS, ringLength));
        for (int64_t i = iS; i < iE; ++i)
        {
            addIndexRun(vertex(i, jS), 1, ringLength);
            if (wholeRing)
                restartClosedLineStrip();
            else
                restartPrimitive();
        }
        endPrimitive();
    }
    if (mode == Wireframe::all || mode == Wireframe::onlyOnV)
    {
        // The last column of the range, on the whole ring the seam, gets no
        // line.
        beginLineStrip("Vertical Lines", lineRoom(iS < iE ? jE - 1 - jS : 0, columnLength));
        for (int64_t j = jS; j + 1 < jE && iS < iE; ++j)
        {
            addIndexRun(vertex(iS, j), n, columnLength);
            restartPrimitive();
        }
        endPrimitive();
    }
    // Each pole is one point, the seam column none.
    addPrimitive("Points", graphics::PrimitiveType::points, numVertices);
    if (iS == 0)
    {
        addIndex(0);
        iS = 1;
    }
    if (iE == rings)
    {
        addIndex(static_cast<uint32_t>(numVertices - 1));
        iE = rings - 1;
    }
    const uint64_t pointsPerRing = jE - 1 > jS ? static_cast<uint64_t>(jE - 1 - jS) : 0;
    for (int64_t i = iS; i < iE; ++i)
        addIndexRun(vertex(i, jS), 1, pointsPerRing);
}

BoundingBox CapsuleGeometry::getBoundingBox()
{
    const auto r = static_cast<float>(radius.getValue());
    return {glm::vec3(-r, 0.0f, -r), glm::vec3(r, static_cast<float>(height.getValue()), r)};
}

BoundingSphere CapsuleGeometry::getBoundingSphere()
{
    const auto half = static_cast<float>(height.getValue() / 2.0);
    return {glm::vec3(0.0f, half, 0.0f), half};
}

bool CapsuleGeometry::rayHitTest(const Ray& ray, glm::vec3& /*hitPosition*/)
{
    const glm::dvec3 start(ray.start);
    const glm::dvec3 along = glm::dvec3(ray.end) - start;
    const double length = glm::length(along);
    if (!(length > 0.0))
        return false;
    const glm::dvec3 d = along / length;
    const double h = height.getValue();
    const double r = std::min(radius.getValue(), h / 2.0);
    // The side x² + z² = r² between the two hemispheres' centres.
    const double a = d.x * d.x + d.z * d.z;
    if (a > 0.0)
    {
        const double b = 2.0 * (start.x * d.x + start.z * d.z);
        const double c = start.x * start.x + start.z * start.z - r * r;
        const double delta = b * b - 4.0 * a * c;
        if (delta >= 0.0)
        {
            const double root = std::sqrt(delta);
            for (const double t : {(-b - root) / (2.0 * a), (-b + root) / (2.0 * a)})
            {
                const double y = start.y + t * d.y;
                if (y >= r && y <= h - r)
                    return true;
            }
        }
    }
    // The hemispheres: the line's distance to either centre.
    for (const double y : {r, h - r})
    {
        const glm::dvec3 centre(0.0, y, 0.0);
        if (glm::length(glm::cross(centre - start, d)) <= r)
            return true;
    }
    return false;
}

void CapsuleGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &heightPrecision || variable == &capPrecision || variable == &rotationPrecision
        || variable == &radius || variable == &height)
    {
        if (variable == &radius && radius.getValue() > height.getValue() / 2.0)
        {
            const qix::ScopedVolatileTransaction transaction(&radius);
            radius.setValue(height.getValue() / 2.0, true);
        }
        else if (variable == &height && radius.getValue() > height.getValue() / 2.0)
        {
            const qix::ScopedVolatileTransaction transaction(&height);
            height.setValue(2.0 * radius.getValue(), true);
        }
        for (qix::Integer* count :
             {static_cast<qix::Integer*>(&capPrecision), static_cast<qix::Integer*>(&heightPrecision),
              static_cast<qix::Integer*>(&rotationPrecision)})
        {
            if (variable != count)
                continue;
            const int minimum = count == &capPrecision ? 3 : 1;
            const int bounded = boundedCount(count->getValue(), minimum);
            if (bounded != count->getValue())
            {
                const qix::ScopedVolatileTransaction transaction(count);
                count->setValue(bounded, true);
            }
        }
        invalidate();
    }
    else if (variable == &horizontalSlice || variable == &verticalSlice || variable == &wireframe)
        ParametricGeometry::invalidate();
}
} // namespace kavel
