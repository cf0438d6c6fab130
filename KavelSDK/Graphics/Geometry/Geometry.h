#pragma once

#include <KavelSDK/Graphics/Geometry/BoundingVolumes.h>
#include <KavelSDK/Graphics/Geometry/Geometry.kglsl.h>

#include <qix/containers/Buffer.h>
#include <qix/core/State.h>
#include <qix/values/Enumeration.h>

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <vector>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
class GraphicsRenderer;

// What a caller can require of a geometry.
class GeometryProperty : public qix::Enumeration
{
public:
    enum : int32_t
    {
        points = 0,
        lines = 1,
        linesAdjacency = 2,
        triangles = 3,
        ages = 4,
        velocities = 5,
        texCoords = 6,
        collidable = 7,
        samplable = 8
    };

    QIX_ENUMERATION(GeometryProperty, .elements = {{"points", points},
                                                   {"lines", lines},
                                                   {"linesAdjacency", linesAdjacency},
                                                   {"triangles", triangles},
                                                   {"ages", ages},
                                                   {"velocities", velocities},
                                                   {"texCoords", texCoords},
                                                   {"collidable", collidable},
                                                   {"samplable", samplable}})
};

// Which faces of a surface are drawn.
class SurfaceSide : public qix::Enumeration
{
public:
    enum : int32_t
    {
        front = 0,
        back = 1,
        both = 2
    };

    QIX_ENUMERATION(SurfaceSide, .elements = {{"front", front}, {"back", back}, {"both", both}})
};

// Everything a 3D node can draw, sample or hit. The base answers for a
// geometry without data: no volume, no path, no hit.
class Geometry : public qix::Object
{
public:
    // A GeometryProperty value.
    virtual bool hasProperty(int32_t property) = 0;
    virtual void update(graphics::GraphicsContext& /*context*/) {}
    virtual bool isValid(graphics::GraphicsContext& /*context*/) { return true; }
    virtual void releaseGraphicsResources(graphics::GraphicsContext& /*context*/) {}
    // The index of the distinct position each vertex shares, with the number
    // of distinct positions; none (and 0) when there is no such table.
    virtual qix::UInt32Buffer* getVertexToPositionIndices(uint64_t& numPositions)
    {
        numPositions = 0;
        return nullptr;
    }
    // A graphics::GeometryType value.
    virtual bool prepareRender(GraphicsRenderer& /*renderer*/, int32_t /*geometryType*/, bool /*flag*/,
                               juce::String& /*message*/)
    {
        return true;
    }
    // Whether something was drawn.
    virtual bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) = 0;
    virtual uint64_t getNumPoints() = 0;
    virtual uint64_t getNumLines() = 0;
    virtual uint64_t getNumTriangles() = 0;
    // Whether the data of the property is available now.
    virtual bool isComputed(int32_t /*property*/) { return true; }
    virtual BoundingBox getBoundingBox() { return BoundingBox::zero(); }
    virtual BoundingSphere getBoundingSphere() { return BoundingSphere::zero(); }
    // The ray is in the geometry's own space.
    virtual bool rayHitTest(const Ray& /*ray*/, glm::vec3& /*hitPosition*/) { return false; }
    virtual void drawBoundingBox(GraphicsRenderer& renderer, const glm::vec4& colour, bool cornersOnly);
    // The transform of the point at fraction t of the path length.
    virtual glm::mat4 getPathMatrix(double /*t*/) { return glm::mat4(1.0f); }
    virtual double getPathLength() { return 0.0; }

    // Draws the triangles on the faces a SurfaceSide selects; culling is off
    // afterwards. The answer is that of the last render.
    bool renderTriangles(GraphicsRenderer& renderer, int32_t side);

    QIX_CLASS(Geometry, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_Geometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/Geometry.kglsl\""},
                             {"creatableInteractively", "False"}})
};

// A geometry without data that only claims the properties its owner gives it.
class DummyGeometry : public Geometry
{
public:
    void addProperty(int32_t property) { properties.push_back(property); }

    bool hasProperty(int32_t property) override;
    bool render(GraphicsRenderer& /*renderer*/, int32_t /*geometryType*/, int /*instanceCount*/) override
    {
        return false;
    }
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }

private:
    std::vector<int32_t> properties;

    QIX_CLASS(DummyGeometry, Geometry)
};

// The properties a class requires of the geometries it works on, read from
// its class attribute "geometryRequirement": one quoted property name or a
// list of them.
class GeometryRequirement
{
public:
    void load(const qix::Class* classObject);
    // Appends the GeometryProperty values the attribute names, in its order;
    // names of no property are skipped.
    void getRequiredProperties(std::vector<int32_t>& list) const;
    // Whether the geometry has every required property; otherwise the
    // message names the missing ones.
    bool check(Geometry& geometry);

    const qix::Class* getLoadedClass() const noexcept { return loadedClass; }
    const juce::String& getMessage() const noexcept { return message; }

private:
    const qix::Class* loadedClass = nullptr;
    qix::StatePtr requirement;
    juce::String message;
};
} // namespace kavel
