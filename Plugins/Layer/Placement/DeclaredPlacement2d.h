#pragma once

#include <KavelSDK/Layer/Placement2d.h>

namespace kavel
{
// The common ground of the placements whose members and mapping have not
// joined the module yet: they are registered and can be made and stored,
// and place the content over the whole canvas (no transform) meanwhile.
class DeclaredPlacement2d : public Placement2d
{
public:
    void setFromMatrix(const glm::mat4& /*matrix*/) override {}
    void updateTransform(Transform2d& /*transform*/) override {}
    qix::Class* getTransformClass() const override { return nullptr; }
};
} // namespace kavel
