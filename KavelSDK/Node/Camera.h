#pragma once

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/Placed3dElement.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Integer.h>

namespace kavel
{
// A placed element that compositions look at their scene through.
class Camera : public Placed3dElement, public GeometryBasedHitTestable
{
public:
    Camera();

    // How many compositions use this camera as their current one; theirs to count.
    qix::PositiveInteger numComposReferencingThisAsCurrentCamera;

    void accept(ElementVisitor& visitor) override { visitor.visitCamera(*this); }
    Geometry* getGeometry(glm::mat4& /*worldMatrix*/) override { return nullptr; }

    class CameraClass;
    static qix::Class* createCameraClass();

    QIX_CLASS(Camera, Placed3dElement, .abstract = true,
              .members = {{QIX_MEMBER(numComposReferencingThisAsCurrentCamera), .readOnly = true}})
};

// A camera that looks through a frustum from where its placement puts it.
class AffineCamera : public Camera
{
public:
    // Three and a half metres from its target, through a 60-degree perspective.
    AffineCamera();
    // Takes both.
    AffineCamera(Placement3d* placement, Frustum* frustum);

    qix::OwnedPointer<Frustum> frustum;

    class AffineCameraClass;
    static qix::Class* createAffineCameraClass();

    QIX_CLASS(AffineCamera, Camera, .attributes = {{"friendlyName", "\"Camera\""}},
              .members = {{QIX_MEMBER(frustum), .attributes = {{"default", "=> 'FieldOfViewPerspectiveFrustum void"}}}})
};
} // namespace kavel
