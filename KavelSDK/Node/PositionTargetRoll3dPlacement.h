#pragma once

#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Type/Position3d.h>

#include <qix/values/Real.h>

namespace kavel
{
// A position looking at a target, turned by a roll about the line between
// them; the anchor is not used.
class PositionTargetRoll3dPlacement : public Placement3d
{
public:
    Position3d position;
    Position3d target;
    qix::SignedAngle roll;

    // The target lands one metre ahead along the matrix's -z; a matrix whose
    // -z is zero keeps the current target.
    void setFromMatrix(const glm::mat4& matrix) override;
    // With the target at the position the matrix does not turn; with the
    // target straight above or below, it pitches by a quarter turn without yaw.
    void computeMatrix(glm::mat4& result, qix::Object* state) const override;

    static glm::mat4 computeMatrix(const glm::vec3& position, const glm::vec3& target, double roll);

    QIX_CLASS(PositionTargetRoll3dPlacement, Placement3d,
              .members = {{QIX_MEMBER(position), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(target), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(roll), .attributes = {{"oftenAnimated", "True"}}}})
};
} // namespace kavel
