#pragma once

#include <KavelSDK/Graphics/Geometry/BoundingVolumes.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <array>

namespace qix
{
class Object;
}

namespace kavel
{
class Geometry;
class GraphicsRenderer;

// What picking and framing ask of a scene object: ray hits, bounding volumes
// and whether its centre lies inside a screen quadrilateral. A class that
// answers true to hasBoundingBox or hasBoundingSphere provides that getter;
// the base getters fall back on each other otherwise.
class HitTestable
{
public:
    virtual ~HitTestable() = default;

    // Whether the line of the ray meets the bounding sphere; the hit position
    // is not written here.
    virtual bool rayHitTest(const Ray& ray, glm::vec3& hitPosition);
    virtual bool isCentreInside(const glm::mat4& matrix, const std::array<glm::vec2, 4>& quadrilateral);
    virtual bool hasBoundingBox() const { return false; }
    virtual BoundingBox getBoundingBox();
    virtual bool hasBoundingSphere() const { return false; }
    virtual BoundingSphere getBoundingSphere();
    virtual void drawBoundingBox(GraphicsRenderer& renderer, const glm::vec4& colour, bool cornersOnly);
    // The object that picking selects when this one is hit.
    virtual qix::Object* getPickedObject() { return nullptr; }

    // Whether the point lies inside the quadrilateral or on its edges,
    // whichever way its corners turn.
    static bool isInsideQuadrilateral(const glm::vec2& point, const std::array<glm::vec2, 4>& quadrilateral);
};

// Picking for an object whose shape is a geometry placed by a world matrix:
// the questions are moved into the geometry's space and the answers back.
class GeometryBasedHitTestable : public HitTestable
{
public:
    // Sets the matrix (identity on entry) to the transform from the
    // geometry's space to the space of the questions; none without a geometry.
    virtual Geometry* getGeometry(glm::mat4& worldMatrix) = 0;

    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    bool hasBoundingBox() const override { return true; }
    BoundingBox getBoundingBox() override;
    bool hasBoundingSphere() const override { return true; }
    BoundingSphere getBoundingSphere() override;
    void drawBoundingBox(GraphicsRenderer& renderer, const glm::vec4& colour, bool cornersOnly) override;
};
} // namespace kavel
