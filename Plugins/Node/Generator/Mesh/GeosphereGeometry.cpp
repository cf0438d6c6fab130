#include <Plugins/Node/Generator/Mesh/GeosphereGeometry.h>
#include <Plugins/Node/Generator/Mesh/MeshCounts.h>

#include <qix/state/TransactionBuilder.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
GeosphereGeometry::GeosphereGeometry() : sliceTriangles(findPercentageClass(), 0.5, 1.0, 0.0, 1.0)
{
}

// Single precision throughout, so that the same points come out on every
// build: the midpoints of the y-axis edges land a hair below the poles.
uint32_t GeosphereGeometry::addVertex(const glm::vec3& p)
{
    const float length = std::sqrt(p.y * p.y + p.x * p.x + p.z * p.z);
    const float inverse = 1.0f / length;
    const glm::vec3 n(p.x * inverse, p.y * inverse, p.z * inverse);
    vertices.push_back(n);
    const float theta = std::atan2(n.x, n.z);
    const float phi = std::acos(n.y);
    constexpr auto twoPi = static_cast<float>(6.283185307179586);
    constexpr auto pi = static_cast<float>(3.141592653589793);
    const glm::vec2 texCoord(theta / twoPi + 0.5f, phi / pi);
    // The sines and cosine of the two angles from the point itself: the
    // distance from the y axis is sin(phi), and x and z over it are the sine
    // and cosine of theta (theta is 0 on the axis, as atan2(0, 0) gives).
    const float sinPhi = std::sqrt(n.x * n.x + n.z * n.z);
    const float sinTheta = sinPhi > 0.0f ? n.x / sinPhi : 0.0f;
    const float cosTheta = sinPhi > 0.0f ? n.z / sinPhi : 1.0f;
    // The derivatives of the position along u and v, not normalised.
    const glm::vec3 tangent = twoPi * sinPhi * glm::vec3(cosTheta, 0.0f, -sinTheta);
    const glm::vec3 bitangent = pi * glm::vec3(n.y * sinTheta, -(n.x * sinTheta + n.z * cosTheta), n.y * cosTheta);
    return addVertexWithTangents(n, n, texCoord, tangent, bitangent);
}

uint32_t GeosphereGeometry::findMidpoint(uint32_t p, uint32_t q)
{
    const uint64_t key = getEdgeKey(p, q);
    if (const auto found = midpoints.find(key); found != midpoints.end())
        return found->second;
    const glm::vec3 a = vertices[p];
    const glm::vec3 b = vertices[q];
    const uint32_t made = addVertex(glm::vec3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f));
    midpoints.emplace(key, made);
    return made;
}

void GeosphereGeometry::buildVertices()
{
    vertices.clear();
    triangles.clear();
    midpoints.clear();
    const int passes = static_cast<int>(std::clamp<int64_t>(subdivision.getValue(), 0, maximumSubdivision));
    const uint64_t distinct = 10 * (uint64_t{1} << (2 * passes)) + 2;
    // The seam and pole copies grow with the square root of the count.
    reserveVertexAttributes(distinct + (uint64_t{8} << passes) + 64, true, true, true, true, true, false);
    vertices.reserve(distinct);

    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    const auto tf = static_cast<float>(t);
    const glm::vec3 corners[12] = {{-1, tf, 0},  {1, tf, 0},  {-1, -tf, 0}, {1, -tf, 0}, {0, -1, tf},  {0, 1, tf},
                                   {0, -1, -tf}, {0, 1, -tf}, {tf, 0, -1},  {tf, 0, 1},  {-tf, 0, -1}, {-tf, 0, 1}};
    for (const glm::vec3& corner : corners)
        addVertex(corner);
    triangles = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                 {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};

    std::vector<glm::uvec3> next;
    for (int pass = 0; pass < passes; ++pass)
    {
        next.clear();
        next.reserve(triangles.size() * 4);
        for (const glm::uvec3& triangle : triangles)
        {
            const uint32_t ab = findMidpoint(triangle[0], triangle[1]);
            const uint32_t bc = findMidpoint(triangle[1], triangle[2]);
            const uint32_t ca = findMidpoint(triangle[2], triangle[0]);
            next.emplace_back(triangle[0], ab, ca);
            next.emplace_back(triangle[1], bc, ab);
            next.emplace_back(triangle[2], ca, bc);
            next.emplace_back(ab, bc, ca);
        }
        triangles.swap(next);
    }
    midpoints.clear();
    fixTextureSeam();
    fixPoles();
}

void GeosphereGeometry::fixTextureSeam()
{
    for (glm::uvec3& triangle : triangles)
    {
        const graphics::Vector2Buffer& uv = *getTexCoords();
        const float u[3] = {uv[triangle[0]].x, uv[triangle[1]].x, uv[triangle[2]].x};
        if (std::max({u[0], u[1], u[2]}) - std::min({u[0], u[1], u[2]}) <= 0.5f)
            continue;
        for (int k = 0; k < 3; ++k)
        {
            if (!(u[k] > 0.5f))
                continue;
            const float v = (*getTexCoords())[triangle[k]].y;
            const uint32_t copy = duplicateVertex(triangle[k]);
            (*getTexCoords())[copy] = glm::vec2(u[k] - 1.0f, v);
            triangle[k] = copy;
        }
    }
}

void GeosphereGeometry::fixPoles()
{
    for (glm::uvec3& triangle : triangles)
    {
        for (int k = 0; k < 3; ++k)
        {
            const float y = (*getPositions())[triangle[k]].y;
            if (y != 1.0f && y != -1.0f)
                continue;
            const graphics::Vector2Buffer& uv = *getTexCoords();
            const float u = (uv[triangle[(k + 1) % 3]].x + uv[triangle[(k + 2) % 3]].x) * 0.5f;
            const float v = uv[triangle[k]].y;
            const uint32_t copy = duplicateVertex(triangle[k]);
            (*getTexCoords())[copy] = glm::vec2(u, v);
            triangle[k] = copy;
            break;
        }
    }
}

void GeosphereGeometry::buildPrimitives()
{
    const auto count = static_cast<int64_t>(triangles.size());
    const auto first = static_cast<uint64_t>(sliceCount(count, sliceTriangles.getBeginValue()));
    const auto last = static_cast<uint64_t>(sliceCount(count, sliceTriangles.getEndValue()));
    const uint64_t kept = last > first ? last - first : 0;

    const auto numDistinct = static_cast<uint32_t>(vertices.size());
    addPrimitive("Points", graphics::PrimitiveType::points, numDistinct);
    addIndexRun(0, 1, numDistinct);
    endPrimitive();

    // The lists are written whole, as addIndex would fill them one index at
    // a time.
    qix::UInt32Buffer& corners =
        addPrimitive("geosphere triangle", graphics::PrimitiveType::triangles, 3 * kept)->indexBuffer;
    corners.resize(3 * kept, false);
    uint32_t* corner = corners.getData();
    for (uint64_t k = first; k < last; ++k, corner += 3)
        std::copy_n(&triangles[k][0], 3, corner);

    // The outlines, as closed strips of four indices after each other
    // (beginLineStrip, then four addIndex and restartClosedLineStrip per
    // triangle): the strip list holds a, b, c, a and a restart for each, its
    // adjacency companion c, a, b, c, a, b and a restart.
    qix::UInt32Buffer& adjacency =
        addPrimitive("geosphere wireframe", graphics::PrimitiveType::lineStripAdjacency, 7 * kept + 2)->indexBuffer;
    qix::UInt32Buffer& outlines =
        addPrimitive("geosphere wireframe", graphics::PrimitiveType::lineStrip, 7 * kept)->indexBuffer;
    adjacency.resize(7 * kept, false);
    outlines.resize(5 * kept, false);
    uint32_t* around = adjacency.getData();
    uint32_t* outline = outlines.getData();
    constexpr uint32_t restart = GeometryPrimitive::restartIndex;
    for (uint64_t k = first; k < last; ++k, around += 7, outline += 5)
    {
        const uint32_t a = triangles[k][0];
        const uint32_t b = triangles[k][1];
        const uint32_t c = triangles[k][2];
        const uint32_t strip[5] = {a, b, c, a, restart};
        const uint32_t withEnds[7] = {c, a, b, c, a, b, restart};
        std::copy_n(strip, 5, outline);
        std::copy_n(withEnds, 7, around);
    }
    primitivesChanged();
}

void GeosphereGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    BaseSphereGeometry::variableChanged(variable, origin);
    if (variable == &subdivision)
    {
        if (subdivision.getValue() > maximumSubdivision)
        {
            const qix::ScopedVolatileTransaction transaction(&subdivision);
            subdivision.setValue(maximumSubdivision, true);
        }
        invalidate();
    }
    else if (variable == &sliceTriangles)
        ParametricGeometry::invalidate();
}
} // namespace kavel
