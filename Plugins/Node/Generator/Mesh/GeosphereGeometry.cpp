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
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);
    const float sinPhi = std::sin(phi);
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
    for (uint32_t i = 0; i < numDistinct; ++i)
        addIndex(i);
    endPrimitive();

    addPrimitive("geosphere triangle", graphics::PrimitiveType::triangles, 3 * kept);
    for (uint64_t k = first; k < last; ++k)
        for (int corner = 0; corner < 3; ++corner)
            addIndex(triangles[k][corner]);
    endPrimitive();

    // Room for the closing index, the restart and the adjacency ends.
    beginLineStrip("geosphere wireframe", 7 * kept);
    for (uint64_t k = first; k < last; ++k)
    {
        const glm::uvec3& triangle = triangles[k];
        addIndex(triangle[0]);
        addIndex(triangle[1]);
        addIndex(triangle[2]);
        addIndex(triangle[0]);
        restartClosedLineStrip();
    }
    endPrimitive();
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
