#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace kavel
{
class GraphicsRenderer;
struct BoundingSphere;

// A ray is the line through two points, not only the segment between them.
struct Ray
{
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f, 0.0f, 1.0f};
};

// The ray from the point along the direction.
Ray makeRay(const glm::vec3& point, const glm::vec3& direction);
// Both points moved by the matrix, divided by w.
Ray transformRay(const Ray& ray, const glm::mat4& matrix);
// The ray in the local space of an object placed by the matrix.
Ray transformRayByInverse(const Ray& ray, const glm::mat4& matrix);

// Points and vectors of hit testing share one representation; these say
// which one a value is meant as.
inline glm::vec3 pointToVector(const glm::vec3& point)
{
    return point;
}
inline glm::vec3 vectorToPoint(const glm::vec3& vector)
{
    return vector;
}
inline glm::vec3 addPoints(const glm::vec3& a, const glm::vec3& b)
{
    return a + b;
}

// An axis-aligned box. The empty box has its corners inverted at the float
// limits, so that growing it by any point gives that point; objects without
// volume answer the zero box, both corners at the origin.
struct BoundingBox
{
    static constexpr float limit = 3.4028235e38f;

    glm::vec3 min{limit};
    glm::vec3 max{-limit};

    static BoundingBox empty() { return {}; }
    static BoundingBox zero() { return {glm::vec3(0.0f), glm::vec3(0.0f)}; }
    static BoundingBox fromSphere(const BoundingSphere& sphere);

    bool isEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    glm::vec3 getCentre() const { return (min + max) * 0.5f; }
    float getDiagonalLength() const;

    void extend(const glm::vec3& point);
    void extend(const BoundingBox& box);
    // The box around the 8 transformed corners (points, divided by w). An
    // empty box stays empty: its corners at the float limits are no points.
    void transform(const glm::mat4& matrix);
    void extendTransformed(const glm::mat4& matrix, const BoundingBox& box);

    void draw(GraphicsRenderer& renderer, const glm::vec4& colour, bool cornersOnly) const;
};

// A centre and a radius. A radius of exactly the float limit marks a sphere
// that carries no volume: merges ignore it and transforms leave it alone.
struct BoundingSphere
{
    glm::vec3 centre{0.0f};
    float radius = 0.0f;

    static BoundingSphere zero() { return {}; }
    static BoundingSphere withoutVolume() { return {glm::vec3(0.0f), BoundingBox::limit}; }
    // Half the diagonal around the box's centre; the zero sphere for an empty box.
    static BoundingSphere fromBox(const BoundingBox& box);

    bool hasVolume() const { return radius != BoundingBox::limit; }

    void include(const glm::vec3& point);
    void include(const BoundingBox& box);
    void transform(const glm::mat4& matrix);
    void merge(const BoundingSphere& other);
    void mergeTransformed(const glm::mat4& matrix, const BoundingSphere& other);
    // Whether the line of the ray passes at most the radius from the centre.
    bool intersectsLine(const Ray& ray) const;
};

// The point transformed by the matrix, divided by w.
glm::vec3 transformPoint(const glm::mat4& matrix, const glm::vec3& point);
} // namespace kavel
