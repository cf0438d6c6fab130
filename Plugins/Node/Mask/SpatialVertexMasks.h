#pragma once

#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Type/Shapes.h>
#include <KavelSDK/Type/Size3d.h>

#include <Plugins/Node/Generator/Mesh/BoxGeometry.h>
#include <Plugins/Node/Generator/Mesh/CylinderGeometry.h>
#include <Plugins/Node/Mask/BoxVertexMask.kglsl.h>
#include <Plugins/Node/Mask/CylinderVertexMask.kglsl.h>
#include <Plugins/Node/Mask/LinearVertexMask.kglsl.h>
#include <Plugins/Node/Mask/SphereVertexMask.kglsl.h>

#include <graphics/Matrix.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <glm/mat4x4.hpp>

namespace kavel
{
// A ramp along a segment: 0 at the plane through its begin, 1 at the plane
// through its end, across the segment's direction. The segment draws its own
// helper.
class LinearVertexMask : public VertexMask
{
public:
    LinearVertexMask();

    Segment3d segment;

    // Older masks kept "begin" and "end" as their own: the segment loads them.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;

    QIX_CLASS(LinearVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_LinearVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/LinearVertexMask.kglsl\""}},
              .members = {{QIX_MEMBER(segment), .attributes = {{"default", "{end={y=1.0}}"}}}})
};

// Full at a sphere's centre, fading to nothing at its surface.
class SphereVertexMask : public VertexMask
{
public:
    Sphere sphere;
    qix::PositiveReal exponent{1.0};

    // When selected: the centre and the sphere's three circles, in the
    // colour label's colour.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    QIX_CLASS(SphereVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_SphereVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/SphereVertexMask.kglsl\""}},
              .members = {{QIX_MEMBER(sphere)}, {QIX_MEMBER(exponent), .attributes = {{"default", "1.0"}}}})
};

// A placed cylinder standing on its placement's origin along +Y, `height`
// tall, full inside and fading to nothing at its surface; `capsulify`
// rounds its edges up to a capsule. Keeps the inverse of the placement's
// matrix for the shader, and a unit cylinder mesh as its helper.
class CylinderVertexMask : public VertexMask
{
public:
    CylinderVertexMask();

    qix::PositiveMeters radius{1.0};
    qix::PositiveMeters height{2.0};
    qix::OwnedPointer<Placement3d> placement;
    qix::PositiveReal exponent{1.0};
    graphics::Matrix4d matrix;
    qix::Percentage capsulify{0.0};

    // The helper scale and the inverse placement follow their members.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // The members' helpers; when selected, the helper cylinder placed and
    // scaled, in the colour label's colour.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    const glm::mat4& getHelperScale() const noexcept { return helperScale; }
    CylinderGeometry& getHelperGeometry() noexcept { return helperGeometry; }

    QIX_CLASS(CylinderVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_CylinderVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/CylinderVertexMask.kglsl\""}},
              .members = {{QIX_MEMBER(radius), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(height), .attributes = {{"default", "2.0"}}},
                          {QIX_MEMBER(placement), .attributes = {{"default", "=> 'PositionOrientation3dPlacement void"},
                                                                 {"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(exponent), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(matrix), .readOnly = true, .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(capsulify), .attributes = {{"default", "0"}}}})

private:
    CylinderGeometry helperGeometry;
    glm::mat4 helperScale{1.0f};

    void updateHelperScale();
};

// A placed box centred on its placement's origin, full at its centre and
// fading to nothing at its surface, its edges rounded by `roudness` (a
// share of half its smallest side). Keeps the inverse of the placement's
// matrix and the rounding radius for the shader, and a unit box mesh as its
// helper.
class BoxVertexMask : public VertexMask
{
public:
    BoxVertexMask();

    Size3d size;
    qix::OwnedPointer<Placement3d> placement;
    qix::PositiveReal exponent{1.0};
    qix::Percentage roudness{0.0};
    graphics::Matrix4d matrix;
    qix::PositiveReal roudnessRadius{0.0};

    // The helper scale, the inverse placement and the rounding radius follow
    // their members; the radius is written without an undo step of its own.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // The members' helpers; when selected, the helper box placed and scaled,
    // in the colour label's colour.
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    const glm::mat4& getHelperScale() const noexcept { return helperScale; }
    BoxGeometry& getHelperGeometry() noexcept { return helperGeometry; }

    QIX_CLASS(BoxVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode", shadersource::NodeMask_BoxVertexMask},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Mask/BoxVertexMask.kglsl\""}},
              .members = {{QIX_MEMBER(size), .type = "Size3d(PositiveMeters)",
                           .attributes = {{"default", "{ x=1, y=1, z=1 }"}}},
                          {QIX_MEMBER(placement), .attributes = {{"default", "=> 'PositionOrientation3dPlacement void"},
                                                                 {"propagateChildrenChanges", "True"}}},
                          {QIX_MEMBER(exponent), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(roudness), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(matrix), .readOnly = true, .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(roudnessRadius), .attributes = {{"default", "0.0"}, {"internal", "True"}}}})

private:
    BoxGeometry helperGeometry;
    glm::mat4 helperScale{1.0f};

    void updateHelperScale();
    void updateRoundingRadius();
};
} // namespace kavel
