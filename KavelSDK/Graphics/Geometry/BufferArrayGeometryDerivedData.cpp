#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <qix/core/ExecutionContext.h>

#include <btBulletCollisionCommon.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
// The collision world through which rays hit the triangles; the world goes
// first, as it refers to everything else.
struct BufferArrayGeometry::PickingData
{
    bool built = false;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btCollisionWorld> world;

    ~PickingData()
    {
        if (world != nullptr && object != nullptr)
            world->removeCollisionObject(object.get());
        world.reset();
        dispatcher.reset();
        configuration.reset();
        broadphase.reset();
        object.reset();
        shape.reset();
        mesh.reset();
    }
};

BufferArrayGeometry::BufferArrayGeometry() = default;

BufferArrayGeometry::~BufferArrayGeometry() = default;

void BufferArrayGeometry::primitivesChanged()
{
    pointsDirty = linesDirty = trianglesDirty = true;
    boundsToCompute = true;
    pathToBuild = true;
    // Rebuilt at the next update: a table of former triangles may name
    // vertices that no longer exist.
    samplingToBuild = true;
    drawableToCheck = true;
    picking.reset();
}

// --- bounding volumes ------------------------------------------------------------------------------

void BufferArrayGeometry::computeBoundingVolumes()
{
    if (!boundsToCompute)
        return;
    boundsToCompute = false;
    boundingBox = BoundingBox::empty();
    boundingSphere = BoundingSphere::zero();
    std::vector<uint32_t> points;
    getPointList(points);
    if (points.empty() && positions.get() != nullptr)
    {
        const uint64_t count = std::min<uint64_t>(numVertices, positions->getNumElements());
        points.resize(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count; ++i)
            points[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
    }
    if (points.empty())
        return;
    glm::dvec3 sum(0.0);
    for (const uint32_t index : points)
    {
        const glm::vec3 p = (*positions.get())[index];
        boundingBox.extend(p);
        sum += glm::dvec3(p);
    }
    const glm::dvec3 centre = sum / static_cast<double>(points.size());
    double largest = 0.0;
    for (const uint32_t index : points)
    {
        const glm::dvec3 d = glm::dvec3((*positions.get())[index]) - centre;
        largest = std::max(largest, glm::dot(d, d));
    }
    boundingSphere.centre = glm::vec3(centre);
    boundingSphere.radius = static_cast<float>(std::sqrt(largest));
}

BoundingBox BufferArrayGeometry::getBoundingBox()
{
    computeBoundingVolumes();
    return boundingBox;
}

BoundingSphere BufferArrayGeometry::getBoundingSphere()
{
    computeBoundingVolumes();
    return boundingSphere;
}

// --- sampling table --------------------------------------------------------------------------------

void BufferArrayGeometry::update(graphics::GraphicsContext& /*context*/)
{
    updateSamplingTable();
}

void BufferArrayGeometry::updateSamplingTable()
{
    if (!samplingToBuild)
        return;
    std::vector<uint32_t> triangles;
    getTriangleList(triangles);
    const size_t count = triangles.size() / 3;
    std::vector<double> weights(count);
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const glm::vec3 a = (*positions.get())[triangles[3 * i]];
        const glm::vec3 b = (*positions.get())[triangles[3 * i + 1]];
        const glm::vec3 c = (*positions.get())[triangles[3 * i + 2]];
        weights[i] = static_cast<double>(glm::length(glm::cross(b - a, c - a)));
        sum += weights[i];
    }
    const size_t entries = 5 * count;
    samplingTriangles.resize(static_cast<uint64_t>(entries) * 3, false);
    uint32_t* table = samplingTriangles.getData();
    double accumulated = 0.0;
    const double step = entries != 0 ? sum / static_cast<double>(entries) : 0.0;
    size_t i = 0;
    for (size_t k = 0; k < entries; ++k)
    {
        if (i >= count)
            i = count - 1;
        std::copy(triangles.begin() + static_cast<std::ptrdiff_t>(3 * i),
                  triangles.begin() + static_cast<std::ptrdiff_t>(3 * i + 3), table + 3 * k);
        accumulated += step;
        while (i < count && accumulated > weights[i])
        {
            accumulated -= weights[i];
            ++i;
        }
    }
    samplingTriangles.changed();
    samplingToBuild = false;
}

// --- path ------------------------------------------------------------------------------------------

void BufferArrayGeometry::buildPathTable()
{
    if (!pathToBuild)
        return;
    pathToBuild = false;
    pathPrimitive = nullptr;
    pathLengths.clear();
    totalPathLength = 0.0;
    if (!hasProperty(GeometryProperty::lines))
        return;
    for (int p = 0; p < primitives.size() && pathPrimitive == nullptr; ++p)
    {
        const GeometryPrimitive* primitive = primitives[p];
        if (primitive != nullptr
            && GeometryPrimitive::getBaseArity(static_cast<int32_t>(primitive->type.getValue())) == 2)
            pathPrimitive = primitive;
    }
    if (pathPrimitive == nullptr)
        return;
    const qix::UInt32Buffer& indices = pathPrimitive->indexBuffer;
    const auto n = static_cast<size_t>(indices.getNumElements());
    // The position of the first vertex at or after each slot; indices that
    // name no vertex count as restarts.
    std::vector<int64_t> nextVertex(n + 1, -1);
    for (size_t i = n; i-- > 0;)
        nextVertex[i] = isVertex(indices[i]) ? static_cast<int64_t>(i) : nextVertex[i + 1];
    if (n == 0 || nextVertex[0] < 0)
    {
        // Nothing but restarts: no path.
        pathPrimitive = nullptr;
        return;
    }
    pathLengths.resize(n);
    const auto positionAt = [&](size_t slot) {
        const int64_t found = nextVertex[slot];
        return found < 0 ? glm::dvec3(0.0) : glm::dvec3(getPosition(indices[static_cast<size_t>(found)]));
    };
    glm::dvec3 previous = positionAt(0);
    double total = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const glm::dvec3 current = positionAt(i);
        if (!isVertex(indices[i]))
            previous = current;
        total += glm::length(current - previous);
        pathLengths[i] = total;
        previous = current;
    }
    totalPathLength = total;
}

double BufferArrayGeometry::getPathLength()
{
    buildPathTable();
    return pathPrimitive != nullptr ? totalPathLength : 0.0;
}

glm::mat4 BufferArrayGeometry::getPathMatrix(double t)
{
    buildPathTable();
    if (pathPrimitive == nullptr || pathLengths.empty())
        return glm::mat4(1.0f);
    const qix::UInt32Buffer& indices = pathPrimitive->indexBuffer;
    const size_t n = pathLengths.size();
    if (!(t >= 0.0))
        t = 0.0;
    t = std::min(t, 1.0);
    const double c = t * totalPathLength;
    // The last slot whose length does not pass c.
    size_t e = static_cast<size_t>(std::upper_bound(pathLengths.begin(), pathLengths.end(), c) - pathLengths.begin());
    e = e > 0 ? e - 1 : 0;
    size_t i = std::min(e + 1, n - 1);
    const double span = pathLengths[i] - pathLengths[e];
    const double f = span != 0.0 ? (c - pathLengths[e]) / span : 0.0;
    const auto valid = [&](size_t slot) { return isVertex(indices[slot]); };
    while ((!valid(e) || !valid(i)) && i + 1 < n)
    {
        ++e;
        ++i;
    }
    while ((!valid(e) || !valid(i)) && e > 0)
    {
        --e;
        --i;
    }
    if (!valid(e) || !valid(i))
    {
        // A single vertex between restarts: the path stands on it.
        size_t only = 0;
        while (only < n && !valid(only))
            ++only;
        e = i = std::min(only, n - 1);
    }
    const glm::dvec3 a(getPosition(indices[e]));
    const glm::dvec3 b(getPosition(indices[i]));
    const glm::dvec3 point = a + f * (b - a);
    return glm::translate(glm::mat4(1.0f), glm::vec3(point));
}

// --- tangents --------------------------------------------------------------------------------------

bool BufferArrayGeometry::generateTangents(juce::String& message)
{
    if (tangents.get() != nullptr || bitangents.get() != nullptr)
    {
        message = "Geometry already have tangents / bitangents informations";
        return false;
    }
    if (positions.get() == nullptr || positions->getNumElements() == 0)
    {
        message = "Could not generate tangents / bitangents informations: no positions informations";
        return false;
    }
    if (texCoords.get() == nullptr || texCoords->getNumElements() == 0)
    {
        message = "Could not generate tangents / bitangents informations: no texcoords informations";
        return false;
    }
    if (vertexToPositionIndices.getNumElements() == 0 || numPositions == 0)
    {
        message = "Could not generate tangents / bitangents informations: no vertexToPositions informations";
        return false;
    }
    std::vector<uint32_t> triangles;
    getTriangleList(triangles);
    if (triangles.empty())
    {
        message = "Could not generate tangents and bitangents, no triangles primitives";
        return false;
    }
    const uint64_t table = vertexToPositionIndices.getNumElements();
    const uint64_t numTexCoords = texCoords->getNumElements();
    const uint64_t numStored = positions->getNumElements();
    // The distinct positions are indexed into the positions buffer.
    const uint64_t distinct = std::min(numPositions, numStored);
    std::vector<glm::vec3> tangentSums(static_cast<size_t>(distinct), glm::vec3(0.0f));
    std::vector<glm::vec3> bitangentSums(static_cast<size_t>(distinct), glm::vec3(0.0f));
    std::vector<uint32_t> accepted;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const uint32_t v[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
        uint32_t p[3] = {0, 0, 0};
        bool usable = true;
        for (int k = 0; k < 3 && usable; ++k)
        {
            usable = v[k] < table && v[k] < numTexCoords && v[k] < numStored;
            if (usable)
            {
                p[k] = vertexToPositionIndices[v[k]];
                usable = p[k] < distinct;
            }
        }
        if (!usable)
            continue;
        const glm::vec3 e1 = (*positions.get())[p[1]] - (*positions.get())[p[0]];
        const glm::vec3 e2 = (*positions.get())[p[2]] - (*positions.get())[p[0]];
        const glm::vec2 t0 = (*texCoords.get())[v[0]];
        const glm::vec2 d1 = (*texCoords.get())[v[1]] - t0;
        const glm::vec2 d2 = (*texCoords.get())[v[2]] - t0;
        const float det = d1.x * d2.y - d2.x * d1.y;
        const float r = det != 0.0f ? 1.0f / det : 1.0f;
        const glm::vec3 tangent = (d2.y * e1 - d1.y * e2) * r;
        const glm::vec3 bitangent = (d1.x * e2 - d2.x * e1) * r;
        for (const uint32_t position : p)
        {
            tangentSums[position] += tangent;
            bitangentSums[position] += bitangent;
        }
        accepted.insert(accepted.end(), v, v + 3);
    }
    auto* tangentBuffer = createSlot(tangents, "tangent");
    auto* bitangentBuffer = createSlot(bitangents, "bitangent");
    tangentBuffer->resize(numStored, false);
    bitangentBuffer->resize(numStored, false);
    for (const uint32_t vertex : accepted)
    {
        const uint32_t position = vertexToPositionIndices[vertex];
        (*tangentBuffer)[vertex] = tangentSums[position];
        (*bitangentBuffer)[vertex] = bitangentSums[position];
    }
    tangentBuffer->changed();
    bitangentBuffer->changed();
    return true;
}

// --- ray hits --------------------------------------------------------------------------------------

bool BufferArrayGeometry::buildPicking()
{
    std::vector<uint32_t> triangles;
    getTriangleList(triangles);
    if (triangles.empty() || triangles.size() % 3 != 0)
        return false;
    PickingData& data = *picking;
    data.mesh = std::make_unique<btTriangleMesh>(true, true);
    const auto finite = [](const glm::vec3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        const glm::vec3 a = (*positions.get())[triangles[t]];
        const glm::vec3 b = (*positions.get())[triangles[t + 1]];
        const glm::vec3 c = (*positions.get())[triangles[t + 2]];
        // A point at infinity has no place in the tree's quantized bounds.
        if (!finite(a) || !finite(b) || !finite(c))
            continue;
        data.mesh->addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z), false);
    }
    const int numMeshTriangles = data.mesh->getNumTriangles();
    if (numMeshTriangles == 0)
        return false;
    const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(),
                                           "Making collision shape for " + getFriendlyName() + " ("
                                               + juce::String(numMeshTriangles) + " triangles)");
    if (data.shape == nullptr)
        data.shape = std::make_unique<btBvhTriangleMeshShape>(data.mesh.get(), true, true);
    if (data.broadphase == nullptr)
        data.broadphase = std::make_unique<btDbvtBroadphase>();
    if (data.configuration == nullptr)
        data.configuration = std::make_unique<btDefaultCollisionConfiguration>();
    if (data.dispatcher == nullptr)
        data.dispatcher = std::make_unique<btCollisionDispatcher>(data.configuration.get());
    if (data.world == nullptr)
        data.world =
            std::make_unique<btCollisionWorld>(data.dispatcher.get(), data.broadphase.get(), data.configuration.get());
    if (data.object == nullptr)
    {
        data.object = std::make_unique<btCollisionObject>();
        data.object->setCollisionShape(data.shape.get());
        data.world->addCollisionObject(data.object.get(), 1, -1);
    }
    data.built = true;
    return true;
}

bool BufferArrayGeometry::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    if (picking == nullptr)
        picking = std::make_unique<PickingData>();
    if (!picking->built)
    {
        // A failed build leaves nothing half made; the next test tries again.
        if (!buildPicking())
        {
            picking = std::make_unique<PickingData>();
            return false;
        }
    }
    const glm::vec3 along = ray.end - ray.start;
    const float length = glm::length(along);
    if (!(length > 0.0f) || !std::isfinite(length) || !std::isfinite(ray.start.x) || !std::isfinite(ray.start.y)
        || !std::isfinite(ray.start.z))
        return false;
    const glm::vec3 d = along / length;
    // Hits behind the start count too.
    const glm::vec3 from = ray.start - 1000.0f * d;
    const glm::vec3 to = ray.start + 1000.0f * d;
    const btVector3 btFrom(from.x, from.y, from.z);
    const btVector3 btTo(to.x, to.y, to.z);
    btCollisionWorld::ClosestRayResultCallback result(btFrom, btTo);
    result.m_collisionFilterGroup = 1;
    result.m_collisionFilterMask = -1;
    picking->world->rayTest(btFrom, btTo, result);
    if (!result.hasHit())
        return false;
    hitPosition = glm::vec3(result.m_hitPointWorld.x(), result.m_hitPointWorld.y(), result.m_hitPointWorld.z());
    return true;
}
} // namespace kavel
