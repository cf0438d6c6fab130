#pragma once

#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Type/EulerAngles.h>
#include <KavelSDK/Type/Position3d.h>

namespace kavel
{
// A position and an orientation, turning about the anchor.
class PositionOrientation3dPlacement : public Placement3d
{
public:
    Position3d position;
    EulerAngles orientation;

    // Scale in the matrix is dropped: the angles are read from its normalised axes.
    void setFromMatrix(const glm::mat4& matrix) override;
    void setPosition(const glm::vec3& point) override;
    void computeMatrix(glm::mat4& result, qix::Object* state) const override;

    QIX_CLASS(PositionOrientation3dPlacement, Placement3d,
              .members = {{QIX_MEMBER(position), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(orientation), .attributes = {{"oftenAnimated", "True"}}}})
};
} // namespace kavel
