#pragma once

#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Type/EulerAngles.h>
#include <KavelSDK/Type/Position3d.h>

#include <qix/values/Real.h>

namespace kavel
{
// An orbit: a target, the direction it is looked at from and the distance to
// it. Cameras are placed this way.
class TargetOrientationDistance3dPlacement : public Placement3d
{
public:
    TargetOrientationDistance3dPlacement() = default;

    Position3d target;
    EulerAngles orientation;
    qix::PositiveReal distance{1.0};

    // Where the placed object stands: the distance back from the target
    // along the viewing direction (not the matrix's translation when the
    // anchor is not zero).
    glm::vec3 getPosition() const;
    // Keeps the placed object where it stands and moves the target along the
    // viewing direction; a negative distance stores 0.
    void setDistance(double newDistance);

    // Keeps the matrix's position and viewing direction; a distance of 0 becomes 1 first.
    void setFromMatrix(const glm::mat4& matrix) override;
    // Carries the whole orbit along.
    void setPosition(const glm::vec3& point) override;
    void computeMatrix(glm::mat4& result, qix::Object* state) const override;

    QIX_CLASS(TargetOrientationDistance3dPlacement, Placement3d,
              .members = {{QIX_MEMBER(target), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(orientation), .attributes = {{"oftenAnimated", "True"}}},
                          {QIX_MEMBER(distance), .attributes = {{"default", "1.0"}, {"oftenAnimated", "True"}}}})
};
} // namespace kavel
