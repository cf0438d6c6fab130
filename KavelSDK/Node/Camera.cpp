#include <KavelSDK/Node/Camera.h>

#include <KavelSDK/Node/InheritedDefaultClass.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Node/TargetOrientationDistance3dPlacement.h>

namespace kavel
{
class Camera::CameraClass : public InheritedDefaultClass<Camera>
{
public:
    CameraClass() : InheritedDefaultClass("placement", "=> 'PositionOrientation3dPlacement void") {}
};

qix::Class* Camera::createCameraClass()
{
    return new CameraClass();
}

Camera::Camera()
{
    placement.set(new PositionOrientation3dPlacement(), false);
}

class AffineCamera::AffineCameraClass : public InheritedDefaultClass<AffineCamera>
{
public:
    AffineCameraClass()
        : InheritedDefaultClass("placement",
                                "=> 'TargetOrientationDistance3dPlacement {orientation = void, distance = 3.5}")
    {
    }
};

qix::Class* AffineCamera::createAffineCameraClass()
{
    return new AffineCameraClass();
}

AffineCamera::AffineCamera()
{
    auto* orbit = new TargetOrientationDistance3dPlacement();
    orbit->distance.setValue(3.5, false);
    placement.set(orbit, false);
    frustum.set(new FieldOfViewPerspectiveFrustum(), false);
}

AffineCamera::AffineCamera(Placement3d* newPlacement, Frustum* newFrustum)
{
    placement.set(newPlacement, false);
    frustum.set(newFrustum, false);
}
} // namespace kavel
