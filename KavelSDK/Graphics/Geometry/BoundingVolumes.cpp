#include <KavelSDK/Graphics/Geometry/BoundingVolumes.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Type/VectorMath.h>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
Ray makeRay(const glm::vec3& point, const glm::vec3& direction)
{
    return {point, point + direction};
}

Ray transformRay(const Ray& ray, const glm::mat4& matrix)
{
    return {transformPointProjective(matrix, ray.start), transformPointProjective(matrix, ray.end)};
}

Ray transformRayByInverse(const Ray& ray, const glm::mat4& matrix)
{
    return transformRay(ray, glm::inverse(matrix));
}

glm::vec3 transformPoint(const glm::mat4& matrix, const glm::vec3& point)
{
    const glm::vec4 p = matrix * glm::vec4(point, 1.0f);
    return glm::vec3(p) / p.w;
}

BoundingBox BoundingBox::fromSphere(const BoundingSphere& sphere)
{
    const float reach = std::sqrt(3.0f) * sphere.radius;
    return {sphere.centre - glm::vec3(reach), sphere.centre + glm::vec3(reach)};
}

float BoundingBox::getDiagonalLength() const
{
    return glm::length(max - min);
}

void BoundingBox::extend(const glm::vec3& point)
{
    min = glm::min(min, point);
    max = glm::max(max, point);
}

void BoundingBox::extend(const BoundingBox& box)
{
    extend(box.min);
    extend(box.max);
}

void BoundingBox::transform(const glm::mat4& matrix)
{
    if (isEmpty())
        return;
    const BoundingBox before = *this;
    *this = empty();
    for (int corner = 0; corner < 8; ++corner)
    {
        const glm::vec3 p((corner & 1) != 0 ? before.max.x : before.min.x,
                          (corner & 2) != 0 ? before.max.y : before.min.y,
                          (corner & 4) != 0 ? before.max.z : before.min.z);
        extend(transformPoint(matrix, p));
    }
}

void BoundingBox::extendTransformed(const glm::mat4& matrix, const BoundingBox& box)
{
    BoundingBox moved = box;
    moved.transform(matrix);
    extend(moved);
}

void BoundingBox::draw(GraphicsRenderer& renderer, const glm::vec4& colour, bool cornersOnly) const
{
    // The share of an edge each corner piece covers.
    constexpr float cornerPiece = 0.15f;

    GraphicsStandardResources* resources = renderer.getStandardResources();
    if (resources == nullptr || !renderer.beginDraw(*resources->getUniformColorShader(colour), nullptr))
        return;
    const auto corner = [this](int index) {
        return glm::vec3((index & 1) != 0 ? max.x : min.x, (index & 2) != 0 ? max.y : min.y,
                         (index & 4) != 0 ? max.z : min.z);
    };
    // Each edge joins two corners whose indices differ in one axis bit.
    for (int from = 0; from < 8; ++from)
        for (int axis = 1; axis < 8; axis <<= 1)
        {
            if ((from & axis) != 0)
                continue;
            const glm::vec3 a = corner(from);
            const glm::vec3 b = corner(from | axis);
            if (!cornersOnly)
            {
                renderer.drawLine(a, b);
                continue;
            }
            renderer.drawLine(a, a + (b - a) * cornerPiece);
            renderer.drawLine(b, b + (a - b) * cornerPiece);
        }
    renderer.endDraw();
}

BoundingSphere BoundingSphere::fromBox(const BoundingBox& box)
{
    if (box.isEmpty())
        return zero();
    return {box.getCentre(), box.getDiagonalLength() * 0.5f};
}

void BoundingSphere::include(const glm::vec3& point)
{
    radius = std::max(radius, glm::length(point - centre));
}

void BoundingSphere::include(const BoundingBox& box)
{
    for (int corner = 0; corner < 8; ++corner)
        include(glm::vec3((corner & 1) != 0 ? box.max.x : box.min.x, (corner & 2) != 0 ? box.max.y : box.min.y,
                          (corner & 4) != 0 ? box.max.z : box.min.z));
}

void BoundingSphere::transform(const glm::mat4& matrix)
{
    if (!hasVolume())
        return;
    centre = transformPoint(matrix, centre);
    // The longest image of a unit axis bounds how far any radius can stretch:
    // a rotation keeps it at 1 whatever its diagonal holds.
    const float scale = std::max(
        {glm::length(glm::vec3(matrix[0])), glm::length(glm::vec3(matrix[1])), glm::length(glm::vec3(matrix[2]))});
    radius *= scale;
}

void BoundingSphere::merge(const BoundingSphere& other)
{
    if (!other.hasVolume())
        return;
    if (!hasVolume())
    {
        *this = other;
        return;
    }
    const float d = glm::length(other.centre - centre);
    if (radius >= other.radius + d)
        return;
    if (other.radius >= radius + d)
    {
        *this = other;
        return;
    }
    const glm::vec3 u = (other.centre - centre) / d;
    const glm::vec3 a = centre - radius * u;
    const glm::vec3 b = other.centre + other.radius * u;
    centre = (a + b) * 0.5f;
    radius = glm::length(b - a) * 0.5f;
}

void BoundingSphere::mergeTransformed(const glm::mat4& matrix, const BoundingSphere& other)
{
    BoundingSphere moved = other;
    moved.transform(matrix);
    merge(moved);
}

bool BoundingSphere::intersectsLine(const Ray& ray) const
{
    const glm::dvec3 start(ray.start);
    const glm::dvec3 direction = glm::dvec3(ray.end) - start;
    const glm::dvec3 toCentre = glm::dvec3(centre) - start;
    const double lengthSquared = glm::dot(direction, direction);
    double distance = glm::length(toCentre);
    if (lengthSquared > 0.0)
        distance = glm::length(glm::cross(toCentre, direction)) / std::sqrt(lengthSquared);
    return distance <= static_cast<double>(radius);
}
} // namespace kavel
