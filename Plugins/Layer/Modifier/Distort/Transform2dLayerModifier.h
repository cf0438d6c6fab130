#pragma once

#include <Plugins/Layer/Modifier/PositionModifier.h>

#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Layer/Placement2d.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// The "2D Transform" modifier: shows its input as its placement `frame`
// would place it (each output point is mapped back through the placement),
// and is picked where the placed unit square is.
class Transform2dLayerModifier : public PositionLayerModifier, public HitTestable
{
public:
    // A new modifier places its input through a parametric placement at
    // its defaults (when the placements are registered).
    Transform2dLayerModifier();

    qix::OwnedPointer<Placement2d> frame;

    // The inverse of the placement's transform (kept by the placement);
    // none without placement.
    Transform2d* getTransform(const LayerTexture& input) override;

    // The ray's start, taken back through the placement, projected along z
    // onto the unit square; the direction plays no part.
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    bool hasBoundingBox() const override { return true; }
    // The unit box, placed by the placement's matrix when there is one.
    BoundingBox getBoundingBox() override;
    qix::Object* getPickedObject() override { return this; }

    QIX_CLASS(Transform2dLayerModifier, PositionLayerModifier, .attributes = {{"friendlyName", "\"2D Transform\""}},
              .members = {{QIX_MEMBER(frame), .attributes = {{"default", "=> 'Parametric2dPlacement void"}}}})
};
} // namespace kavel
