#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/TransactionBuilder.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// The ray's start and unit direction, in double precision; false for a ray
// of no length (or a length that is not a number), which hits nothing.
bool getUnitParametricRay(const Ray& ray, glm::dvec3& start, glm::dvec3& direction)
{
    start = glm::dvec3(ray.start);
    const glm::dvec3 along = glm::dvec3(ray.end) - start;
    const double length = glm::length(along);
    if (!(length > 0.0))
        return false;
    direction = along / length;
    return true;
}
} // namespace

// --- parametric geometry ---------------------------------------------------------------------------

void ParametricGeometry::ensureUpToDate()
{
    if (!verticesToRebuild && !primitivesToRebuild)
        return;
    const bool vertices = verticesToRebuild;
    if (vertices)
    {
        clear();
        buildVertices();
    }
    if (!vertices)
        removeAllPrimitives();
    buildPrimitives();
    verticesToRebuild = false;
    primitivesToRebuild = false;
}

void ParametricGeometry::invalidate()
{
    verticesToRebuild = true;
    primitivesToRebuild = true;
    BufferArrayGeometry::invalidate();
}

bool ParametricGeometry::hasProperty(int32_t property)
{
    ensureUpToDate();
    return BufferArrayGeometry::hasProperty(property);
}

void ParametricGeometry::update(graphics::GraphicsContext& context)
{
    ensureUpToDate();
    BufferArrayGeometry::update(context);
}

bool ParametricGeometry::isValid(graphics::GraphicsContext& /*context*/)
{
    ensureUpToDate();
    return true;
}

bool ParametricGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    ensureUpToDate();
    return BufferArrayGeometry::render(renderer, geometryType, instanceCount);
}

uint64_t ParametricGeometry::getNumPoints()
{
    ensureUpToDate();
    return BufferArrayGeometry::getNumPoints();
}

uint64_t ParametricGeometry::getNumLines()
{
    ensureUpToDate();
    return BufferArrayGeometry::getNumLines();
}

uint64_t ParametricGeometry::getNumTriangles()
{
    ensureUpToDate();
    return BufferArrayGeometry::getNumTriangles();
}

bool ParametricGeometry::isComputed(int32_t /*property*/)
{
    ensureUpToDate();
    return true;
}

glm::ivec2 ParametricGeometry::getBoundedPrecision(const Precision2d& precision, int minimum)
{
    const auto bound = [minimum](int64_t v) {
        return static_cast<int>(std::clamp<int64_t>(v, minimum, maximumPrecision));
    };
    return {bound(precision.x.getValue()), bound(precision.y.getValue())};
}

void ParametricGeometry::boundPrecision(Precision2d& precision, int minimum)
{
    const glm::ivec2 bounded = getBoundedPrecision(precision, minimum);
    if (bounded.x == precision.x.getValue() && bounded.y == precision.y.getValue())
        return;
    const qix::ScopedVolatileTransaction transaction(&precision);
    precision.setPrecision(bounded.x, bounded.y, precision.uniform.getValue());
}

qix::Class* ParametricGeometry::findPercentageClass()
{
    return qix::findClass("Percentage");
}

// --- plane -----------------------------------------------------------------------------------------

PlaneGeometry::PlaneGeometry()
    : widthSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0), heightSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0)
{
}

void PlaneGeometry::buildVertices()
{
    const glm::ivec2 p = getBoundedPrecision(precision, 1);
    const auto nu = static_cast<uint32_t>(p.x + 1);
    const auto nv = static_cast<uint32_t>(p.y + 1);
    reserveVertices(static_cast<uint64_t>(nu) * nv, true, true, true);
    addVertexGrid({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, nu, nv, {0.0f, 0.0f, 0.0f},
                  false);
}

void PlaneGeometry::buildPrimitives()
{
    const glm::ivec2 p = getBoundedPrecision(precision, 1);
    addGridPrimitives(static_cast<uint32_t>(p.x + 1), static_cast<uint32_t>(p.y + 1), 0,
                      static_cast<int32_t>(wireframe.getValue()), widthSlice.getBeginValue(), widthSlice.getEndValue(),
                      heightSlice.getBeginValue(), heightSlice.getEndValue(), false);
}

BoundingBox PlaneGeometry::getBoundingBox()
{
    return {{-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}};
}

BoundingSphere PlaneGeometry::getBoundingSphere()
{
    return {glm::vec3(0.0f), 0.70710677f};
}

bool PlaneGeometry::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    glm::dvec3 start;
    glm::dvec3 direction;
    if (!getUnitParametricRay(ray, start, direction))
        return false;
    const glm::dvec3 normal(0.0, 1.0, 0.0);
    const double facing = glm::dot(normal, direction);
    if (facing == 0.0)
        return false;
    const double t = glm::dot(normal, -start) / facing;
    const glm::dvec3 crossing = start + t * direction;
    if (!(crossing.x >= -0.5 && crossing.x <= 0.5 && crossing.z >= -0.5 && crossing.z <= 0.5))
        return false;
    hitPosition = glm::vec3(crossing);
    return true;
}

void PlaneGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    ParametricGeometry::variableChanged(variable, origin);
    if (variable == &precision)
        boundPrecision(precision, 1);
    if (variable == &precision || variable == &widthSlice || variable == &heightSlice || variable == &wireframe)
        invalidate();
}

// --- spheres ---------------------------------------------------------------------------------------

BoundingBox BaseSphereGeometry::getBoundingBox()
{
    return {glm::vec3(-1.0f), glm::vec3(1.0f)};
}

BoundingSphere BaseSphereGeometry::getBoundingSphere()
{
    return {glm::vec3(0.0f), 1.0f};
}

bool BaseSphereGeometry::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    glm::dvec3 start;
    glm::dvec3 direction;
    if (!getUnitParametricRay(ray, start, direction))
        return false;
    // |start + t·direction|² = 1, with b the projection of start on the line.
    const double b = glm::dot(start, direction);
    const double c = glm::dot(start, start) - 1.0;
    const double closestSquared = c + 1.0 - b * b;
    if (!(closestSquared < 1.0))
        return false;
    const double half = std::sqrt(std::max(0.0, b * b - c));
    const double near = -b - half;
    const double far = -b + half;
    const double t = std::abs(near) <= std::abs(far) ? near : far;
    hitPosition = glm::vec3(start + t * direction);
    return true;
}

SphereGeometry::SphereGeometry()
    : longitudeSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0),
      latitudeSlice(findPercentageClass(), 0.5, 1.0, 0.0, 1.0)
{
    precision.uniform.setValue(false, false);
}

void SphereGeometry::buildVertices()
{
    const glm::ivec2 p = getBoundedPrecision(precision, 3);
    const auto a = static_cast<uint32_t>(p.x);
    const auto n = static_cast<uint32_t>(p.y);
    reserveVertices(static_cast<uint64_t>(n) * (a + 1), true, true, true);
    const double pi = glm::pi<double>();
    for (uint32_t i = 0; i < n; ++i)
    {
        const double phi = static_cast<double>(i) * pi / static_cast<double>(n - 1);
        for (uint32_t j = 0; j <= a; ++j)
        {
            const double theta = static_cast<double>(j) * 2.0 * pi / static_cast<double>(a) + pi;
            const glm::dvec3 position(std::sin(theta) * std::sin(phi), std::cos(phi), std::cos(theta) * std::sin(phi));
            const glm::dvec3 normal = glm::normalize(position);
            const glm::dvec3 around(std::cos(theta), 0.0, -std::sin(theta));
            const glm::dvec3 tangent = 2.0 * pi * std::sin(phi) * around;
            const glm::dvec3 bitangent = pi * glm::cross(around, normal);
            const glm::vec2 texCoord(static_cast<float>(j) / static_cast<float>(a),
                                     static_cast<float>(i) / static_cast<float>(n - 1));
            addVertexWithTangents(glm::vec3(position), glm::vec3(normal), texCoord, glm::vec3(tangent),
                                  glm::vec3(bitangent));
        }
    }
}

void SphereGeometry::buildPrimitives()
{
    const glm::ivec2 p = getBoundedPrecision(precision, 3);
    const auto a = static_cast<uint32_t>(p.x);
    const auto n = static_cast<uint32_t>(p.y);
    const auto cut = [](uint32_t count, double fraction) {
        const double v = std::floor(static_cast<double>(count) * fraction);
        return v >= 0.0 ? static_cast<uint32_t>(std::min(v, static_cast<double>(count))) : 0u;
    };
    const uint32_t c0 = cut(a, longitudeSlice.getBeginValue());
    const uint32_t c1 = cut(a, longitudeSlice.getEndValue());
    const uint32_t r0 = cut(n, latitudeSlice.getBeginValue());
    const uint32_t r1 = cut(n, latitudeSlice.getEndValue());
    const auto vertex = [a](uint32_t i, uint32_t j) { return i * (a + 1) + j; };
    // Room for the restarts and the polyline ends as well.
    const uint64_t cells = static_cast<uint64_t>(a + 1) * n + 3 * static_cast<uint64_t>(a + n);
    const int32_t mode = static_cast<int32_t>(wireframe.getValue());

    addPrimitive("Sphere surface", graphics::PrimitiveType::triangleStrip, 2 * cells);
    for (uint32_t i = r0; i + 1 < r1; ++i)
    {
        for (uint32_t j = c0; j <= c1; ++j)
        {
            addIndex(vertex(i, j));
            addIndex(vertex(i + 1, j));
        }
        restartPrimitive();
    }
    if (mode == Wireframe::all || mode == Wireframe::onlyOnV)
    {
        // Meridians run from pole to pole: open strips, whose adjacency ends
        // continue them outwards.
        beginLineStrip("Sphere vertical lines", cells);
        for (uint32_t j = c0; j < c1; ++j)
        {
            for (uint32_t i = r0; i < r1; ++i)
                addIndex(vertex(i, j));
            restartPrimitive();
        }
        endPrimitive();
    }
    if (mode == Wireframe::all || mode == Wireframe::onlyOnU)
    {
        // Only a full ring comes back to its first position and closes.
        const bool fullRings = c0 == 0 && c1 == a;
        beginLineStrip("Sphere horizontal lines", cells);
        for (uint32_t i = r0; i < r1; ++i)
        {
            for (uint32_t j = c0; j <= c1; ++j)
                addIndex(vertex(i, j));
            if (fullRings)
                restartClosedLineStrip();
            else
                restartPrimitive();
        }
        endPrimitive();
    }
    addPrimitive("Sphere points", graphics::PrimitiveType::points, cells);
    const bool sliceEmpty = !(static_cast<double>(a) * longitudeSlice.getSizeValue() > 0.0);
    if (r0 == 0 && !sliceEmpty)
        addIndex(vertex(0, a / 2));
    const bool partial = c0 != 0 || c1 < a;
    const uint32_t lastColumn = partial && !sliceEmpty ? c1 : (c1 > 0 ? c1 - 1 : 0);
    const bool anyColumn = partial && !sliceEmpty ? c0 <= c1 : c0 < c1;
    const uint32_t lastRing = r1 == n ? n - 1 : r1;
    for (uint32_t i = std::max(r0, 1u); i < lastRing && anyColumn; ++i)
        for (uint32_t j = c0; j <= lastColumn; ++j)
            addIndex(vertex(i, j));
    if (r1 == n && !sliceEmpty)
        addIndex(vertex(n - 1, a / 2));
    endPrimitive();
}

void SphereGeometry::variableChanged(qix::Object* variable, qix::Object* origin)
{
    BaseSphereGeometry::variableChanged(variable, origin);
    if (variable == &precision)
        boundPrecision(precision, 3);
    if (variable == &precision || variable == &longitudeSlice || variable == &latitudeSlice || variable == &wireframe)
        invalidate();
}
} // namespace kavel
