#pragma once

#include <glm/vec2.hpp>

#include <array>
#include <vector>

namespace kavel
{
using Quad2d = std::array<glm::vec2, 4>;

// The convex hull by gift wrapping, clockwise in a y-up frame from the
// leftmost point: pointers into points, which must outlive the result.
// Empty for fewer than three points.
std::vector<const glm::vec2*> computeConvexHull(const std::vector<glm::vec2>& points);

// The area by the cyclic-quadrilateral formula: exact for corners on a
// circle, an upper bound otherwise.
float quadrilateralArea(const Quad2d& q);

// Points on an edge's line count as inside.
bool isInsideConvexQuadrilateral(const Quad2d& q, const glm::vec2& point);
bool isInsideConvexPolygon(const std::vector<glm::vec2>& polygon, const glm::vec2& point);

// The smallest quadrilateral with corners among points that holds point, its
// corners in hull order; false (output unchanged) when there is none. Tries
// every four-point subset: meant for a handful of points.
bool findSmallestEnclosingQuadrilateral(const std::vector<glm::vec2>& points, const glm::vec2& point, Quad2d& out);

// The weights of q0..q3 that give point by bilinear interpolation; false
// for a point outside the quadrilateral.
bool inverseBilinearWeights(const glm::vec2& point, const Quad2d& q, std::array<float, 4>& weights);
} // namespace kavel
