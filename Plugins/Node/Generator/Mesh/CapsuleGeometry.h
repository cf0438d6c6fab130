#pragma once

#include <Plugins/Node/Generator/Mesh/CapsuleGeometry.kglsl.h>

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Type/Interval.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

#include <cstdint>

namespace kavel
{
// A capsule standing on the XZ plane: a cylinder of radius `radius` closed
// by two hemispheres, `height` tall in all, its axis along +Y. Around the
// axis `capPrecision` segments (each ring repeats its first vertex at the
// seam); `heightPrecision` segments along the straight side and
// `rotationPrecision` along each hemisphere, equator to pole. The radius
// never exceeds half the height.
class CapsuleGeometry : public ParametricGeometry
{
public:
    CapsuleGeometry();

    qix::StrictlyPositiveInteger heightPrecision;
    qix::StrictlyPositiveInteger capPrecision;
    qix::StrictlyPositiveInteger rotationPrecision;
    qix::PositiveMeters radius{0.1};
    qix::PositiveMeters height{1.0};
    Interval horizontalSlice;
    Interval verticalSlice;
    Wireframe wireframe;

    void buildVertices() override;
    void buildPrimitives() override;
    BoundingBox getBoundingBox() override;
    BoundingSphere getBoundingSphere() override;
    // Whether the ray's whole line comes within the radius of the axis
    // segment between the two hemispheres' centres; no hit position is
    // written.
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The mesh's vertices in the last build, before the line ends the
    // primitives add past them.
    uint32_t getNumMeshVertices() const noexcept { return numMeshVertices; }
    // The counts a build uses, (around, side, hemisphere): at least 3, 1
    // and 1, at most ParametricGeometry::maximumPrecision.
    glm::ivec3 getBoundedCounts() const;

private:
    uint32_t numMeshVertices = 0;
    glm::ivec3 builtCounts{0};

    QIX_CLASS(CapsuleGeometry, ParametricGeometry,
              .attributes = {{"shaderSourceCode", shadersource::NodeGenerator_Mesh_CapsuleGeometry},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Generator/Mesh/CapsuleGeometry.kglsl\""}},
              .members = {
                  {QIX_MEMBER(heightPrecision), .attributes = {{"default", "1"}}},
                  {QIX_MEMBER(capPrecision), .attributes = {{"default", "50"}, {"minimum", "3"}}},
                  {QIX_MEMBER(rotationPrecision), .attributes = {{"default", "50"}}},
                  {QIX_MEMBER(radius), .attributes = {{"default", "0.1"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(height), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}},
                  {QIX_MEMBER(horizontalSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(verticalSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(wireframe), .attributes = {{"advanced", "True"}}}})
};
} // namespace kavel
