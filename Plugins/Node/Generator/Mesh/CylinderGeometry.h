#pragma once

#include <Plugins/Node/Generator/Mesh/CylinderGeometry.kglsl.h>

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/Precision.h>
#include <KavelSDK/Type/Size2d.h>

#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <cstdint>

namespace kavel
{
// A cylinder or truncated cone standing on the XZ plane, its axis along +Y
// from 0 to `height`: radius.width is the radius of the top rim, radius.height
// that of the bottom rim. precision.x segments around the axis (each ring
// repeats its first vertex at the seam), precision.y along it; either end can
// be closed by a flat cap. A rim of no radius has no cap.
class CylinderGeometry : public ParametricGeometry
{
public:
    // A radius at or below it is no radius.
    static constexpr double smallestRadius = 0.000001;

    CylinderGeometry();

    Precision2d precision{50, 10};
    Size2d radius;
    qix::PositiveMeters height{2.0};
    Interval horizontalSlice;
    Interval verticalSlice;
    qix::Boolean topCap{true};
    qix::Boolean bottomCap{true};
    Wireframe wireframe;
    qix::Boolean wireframeCaps{false};

    void buildVertices() override;
    void buildPrimitives() override;
    BoundingBox getBoundingBox() override;
    // Holds every vertex: √2 × the largest of the two radii and half the
    // height, about the middle of the axis.
    BoundingSphere getBoundingSphere() override;
    // Whether the ray's whole line meets the side (the cone between the two
    // rims) or an enabled cap disc; no hit position is written.
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    double getTopRadius() const { return radius.getWidthValue(); }
    double getBottomRadius() const { return radius.getHeightValue(); }
    // The mesh's vertices in the last build, before the line ends the
    // primitives add past them.
    uint32_t getNumMeshVertices() const noexcept { return numMeshVertices; }
    // The cap centre vertices of the last build; -1 for a cap not built.
    int64_t getTopCapCentre() const noexcept { return topCapCentre; }
    int64_t getBottomCapCentre() const noexcept { return bottomCapCentre; }
    // The counts a build uses: x within 3..maximumPrecision, y within
    // 1..maximumPrecision.
    static glm::ivec2 getBoundedCounts(const Precision2d& precision);

private:
    uint32_t numMeshVertices = 0;
    int64_t topCapCentre = -1;
    int64_t bottomCapCentre = -1;
    // Whether the last build made side rings: some radius and some height.
    bool builtSide = false;

    void addCapVertices(float y, float capRadius, const glm::vec3& normal);

    QIX_CLASS(CylinderGeometry, ParametricGeometry,
              .attributes = {{"shaderSourceCode", shadersource::NodeGenerator_Mesh_CylinderGeometry},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Generator/Mesh/CylinderGeometry.kglsl\""}},
              .members = {
                  {QIX_MEMBER(precision), .attributes = {{"default", "{x=50,y=10,uniform=False}"}}},
                  {QIX_MEMBER(radius), .type = "Size2d(PositiveMeters)",
                   .attributes = {{"default", "{width=1.0, height=1.0, linked=True}"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(height), .attributes = {{"default", "2.0"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(horizontalSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(verticalSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(topCap), .attributes = {{"default", "True"}}},
                  {QIX_MEMBER(bottomCap), .attributes = {{"default", "True"}}},
                  {QIX_MEMBER(wireframe), .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(wireframeCaps), .attributes = {{"default", "False"}, {"advanced", "True"}}}})
};
} // namespace kavel
