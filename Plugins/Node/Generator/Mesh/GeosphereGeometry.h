#pragma once

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Type/Interval.h>

#include <qix/values/Integer.h>

#include <glm/vec3.hpp>

#include <cstdint>
#include <map>
#include <vector>

namespace kavel
{
// A unit sphere made by subdividing an icosahedron `subdivision` times into
// nearly even triangles, textured by longitude and latitude. The triangles
// that cross the texture seam (u = 1 against u = 0) get copies of their
// vertices on the far side of it, so that no triangle spans the whole
// texture.
class GeosphereGeometry : public BaseSphereGeometry
{
public:
    // Above it a mesh has more than a million triangles.
    static constexpr int maximumSubdivision = 8;

    GeosphereGeometry();

    qix::PositiveInteger subdivision{3};
    Interval sliceTriangles;

    void buildVertices() override;
    void buildPrimitives() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The distinct vertices of the last build (the seam copies aside) and its
    // triangles, after the seam repair.
    uint32_t getNumDistinctVertices() const noexcept { return static_cast<uint32_t>(vertices.size()); }
    const std::vector<glm::uvec3>& getTriangles() const noexcept { return triangles; }

    // The edge's key in the midpoint cache: the same in both directions.
    static uint64_t getEdgeKey(uint32_t p, uint32_t q) noexcept
    {
        const uint64_t low = p < q ? p : q;
        const uint64_t high = p < q ? q : p;
        return (low << 32) + high;
    }

private:
    std::vector<glm::vec3> vertices;
    std::vector<glm::uvec3> triangles;
    // Kept for one build only.
    std::map<uint64_t, uint32_t> midpoints;

    uint32_t addVertex(const glm::vec3& point);
    uint32_t findMidpoint(uint32_t p, uint32_t q);
    void fixTextureSeam();
    void fixPoles();

    QIX_CLASS(GeosphereGeometry, BaseSphereGeometry,
              .members = {
                  {QIX_MEMBER(subdivision), .attributes = {{"default", "3"}}},
                  {QIX_MEMBER(sliceTriangles), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}}})
};
} // namespace kavel
