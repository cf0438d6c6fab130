#pragma once

#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Type/EulerAngles.h>
#include <KavelSDK/Type/Position3d.h>
#include <KavelSDK/Type/Size3d.h>

namespace kavel
{
// A position, an orientation and a scale per axis, turning and scaling about
// the anchor. The scene importer places nodes with it when it can.
class PositionOrientationSize3dPlacement : public Placement3d
{
public:
    PositionOrientationSize3dPlacement();

    Position3d position;
    EulerAngles orientation;
    Size3d size;

    // A matrix that does not decompose (its last element 0) leaves the
    // placement at the origin, unrotated and unscaled.
    void setFromMatrix(const glm::mat4& matrix) override;
    void computeMatrix(glm::mat4& result, qix::Object* state) const override;

    // Whether the matrix is a translation, rotation and axis scale, with
    // neither skew nor a projective part.
    static bool canRepresent(const glm::mat4& matrix);

    QIX_CLASS(PositionOrientationSize3dPlacement, Placement3d,
              .members = {{QIX_MEMBER(position), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(orientation), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(size), .type = "Size3d(Real)",
                           .attributes = {{"default", "{linked=True,x=1.0,y=1.0,z=1.0}"}, {"oftenAnimated", "True"}}}})
};
} // namespace kavel
