#include <KavelSDK/Graphics/Geometry/HitTestable.h>

#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>

#include <glm/matrix.hpp>

namespace kavel
{
namespace
{
float crossOfQuadrilateralEdges(const glm::vec2& a, const glm::vec2& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace

bool HitTestable::rayHitTest(const Ray& ray, glm::vec3& /*hitPosition*/)
{
    return hasBoundingSphere() && getBoundingSphere().intersectsLine(ray);
}

bool HitTestable::isCentreInside(const glm::mat4& matrix, const std::array<glm::vec2, 4>& quadrilateral)
{
    glm::vec3 centre(0.0f);
    if (hasBoundingSphere())
        centre = getBoundingSphere().centre;
    else if (hasBoundingBox())
        centre = getBoundingBox().getCentre();
    else
        return false;
    return isInsideQuadrilateral(glm::vec2(transformPoint(matrix, centre)), quadrilateral);
}

bool HitTestable::isInsideQuadrilateral(const glm::vec2& p, const std::array<glm::vec2, 4>& quadrilateral)
{
    for (size_t k = 0; k < 4; ++k)
    {
        const glm::vec2& a = quadrilateral[k];
        const glm::vec2& b = quadrilateral[(k + 1) % 4];
        const glm::vec2& c = quadrilateral[(k + 2) % 4];
        const float inward = crossOfQuadrilateralEdges(b - a, c - a);
        const float side = crossOfQuadrilateralEdges(b - a, p - a);
        // On the edge (side 0) counts as inside.
        if ((inward > 0.0f && side < 0.0f) || (inward < 0.0f && side > 0.0f))
            return false;
    }
    return true;
}

BoundingBox HitTestable::getBoundingBox()
{
    return hasBoundingSphere() ? BoundingBox::fromSphere(getBoundingSphere()) : BoundingBox::zero();
}

BoundingSphere HitTestable::getBoundingSphere()
{
    return hasBoundingBox() ? BoundingSphere::fromBox(getBoundingBox()) : BoundingSphere::zero();
}

void HitTestable::drawBoundingBox(GraphicsRenderer& renderer, const glm::vec4& colour, bool cornersOnly)
{
    if (hasBoundingBox())
        getBoundingBox().draw(renderer, colour, cornersOnly);
}

bool GeometryBasedHitTestable::rayHitTest(const Ray& ray, glm::vec3& hitPosition)
{
    glm::mat4 world(1.0f);
    Geometry* geometry = getGeometry(world);
    if (geometry == nullptr)
        return false;
    const glm::mat4 inverse = glm::inverse(world);
    const Ray local{transformPoint(inverse, ray.start), transformPoint(inverse, ray.end)};
    glm::vec3 hit = transformPoint(inverse, hitPosition);
    if (!geometry->rayHitTest(local, hit))
        return false;
    hitPosition = transformPoint(world, hit);
    return true;
}

BoundingBox GeometryBasedHitTestable::getBoundingBox()
{
    glm::mat4 world(1.0f);
    Geometry* geometry = getGeometry(world);
    BoundingBox box;
    if (geometry != nullptr)
        box.extendTransformed(world, geometry->getBoundingBox());
    return box;
}

BoundingSphere GeometryBasedHitTestable::getBoundingSphere()
{
    glm::mat4 world(1.0f);
    Geometry* geometry = getGeometry(world);
    if (geometry == nullptr)
        return BoundingSphere::zero();
    BoundingSphere sphere = geometry->getBoundingSphere();
    sphere.transform(world);
    return sphere;
}

void GeometryBasedHitTestable::drawBoundingBox(GraphicsRenderer& renderer, const glm::vec4& colour, bool cornersOnly)
{
    glm::mat4 world(1.0f);
    Geometry* geometry = getGeometry(world);
    if (geometry == nullptr)
        return;
    renderer.pushWindowMatrix(world);
    geometry->drawBoundingBox(renderer, colour, cornersOnly);
    renderer.popWindowMatrix();
}
} // namespace kavel
