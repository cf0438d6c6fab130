#pragma once

// What the spline geometries share: their class object (its "us-en"
// description), the bound on the segments one spline builds, and the
// vector operations their vertices are made with.

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>

#include <qix/core/ClassDeclaration.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kavel
{
// The most segments one spline builds, whatever its members ask for: about
// a million vertices, as the parametric meshes build at most. A document can
// ask for billions; the count is bounded when the spline is built, the member
// keeps its value.
inline constexpr int64_t maximumSplineSegments = int64_t{1} << 20;

inline constexpr double splineTwoPi = 6.283185307179586476925286766559;
inline constexpr auto splineTwoPiF = static_cast<float>(splineTwoPi);
// The normal of the curves in the XY plane.
inline const glm::vec3 splineUp{0.0f, 0.0f, 1.0f};

// The count to build with: the value within minimum and maximum.
inline int64_t boundedSplineCount(int64_t value, int64_t minimum, int64_t maximum = maximumSplineSegments)
{
    return std::clamp(value, minimum, std::max(minimum, maximum));
}

// The unit vector along v; zero for a vector of no length or one that is
// not finite, which has no direction.
inline glm::vec3 splineDirection(const glm::vec3& v)
{
    const float length = glm::length(v);
    if (!(length > 0.0f) || !std::isfinite(length))
        return glm::vec3(0.0f);
    return v / length;
}

// Room for exactly count vertices in the five buffers a spline writes: its
// positions, normals, texture coordinates, tangents and bitangents.
inline void reserveSplineVertices(BufferArrayGeometry& geometry, uint64_t count)
{
    geometry.reserveVertexAttributes(count, true, true, true, true, true, false);
}

// The class object of a spline geometry T: T gives its "us-en" description
// (getUsEnglishDescription, empty for none).
template <class T>
class SplineGeometryClass : public qix::DeclaredClass<T>
{
public:
    juce::String getDescription(const juce::String& language) const override
    {
        return language == "us-en" ? juce::String(T::getUsEnglishDescription()) : juce::String();
    }
};
} // namespace kavel
