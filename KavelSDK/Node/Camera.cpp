#include <KavelSDK/Node/Camera.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Node/InheritedDefaultClass.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Node/TargetOrientationDistance3dPlacement.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/Stage/MappingStageElement.h>
#include <KavelSDK/Stage/StageCamera.h>
#include <KavelSDK/Stage/VideoProjector.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/VariableDependencies.h>

#include <glm/matrix.hpp>

namespace kavel
{
namespace
{
glm::mat4 placementMatrixOf(const Placement3d* placement)
{
    return placement != nullptr ? placement->getMatrix() : glm::mat4(1.0f);
}
} // namespace

// --- Camera ------------------------------------------------------------------------------------------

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
    // Moving the camera is a change of the camera.
    placement.setFlag(PropagateChildrenChanges);
}

glm::mat4 Camera::getWorldMatrix() const
{
    glm::mat4 parentMatrix(1.0f);
    for (const qix::Object* o = getOwner(); o != nullptr; o = o->getOwner())
        if (const auto* renderable = castTo<Renderable>(o))
        {
            parentMatrix = renderable->worldMatrix.getMatrix();
            break;
        }
    return parentMatrix * placementMatrixOf(getPlacement());
}

glm::mat4 Camera::getViewMatrix() const
{
    // A placement scaled to nothing has no view: nothing a view-projection
    // built on it draws is worth infinities and NaN.
    const glm::mat4 view = glm::inverse(getWorldMatrix());
    return isFiniteMatrix(view) ? view : glm::mat4(1.0f);
}

glm::mat4 Camera::getViewProjectionMatrix(float aspectRatio)
{
    const glm::mat4 viewProjection = getProjectionMatrix(aspectRatio) * getViewMatrix();
    return isFiniteMatrix(viewProjection) ? viewProjection : glm::mat4(1.0f);
}

void Camera::renderThroughCamera(Renderable& renderable, GraphicsRenderer& renderer, LayerInterpreter& interpreter,
                                 float aspectRatio)
{
    const glm::mat4 savedProjection = renderer.getProjectionMatrix();
    const glm::mat4 savedView = renderer.getViewMatrix();
    renderer.setCamera(getProjectionMatrix(aspectRatio), getViewMatrix(), this);
    renderable.render3d(renderer, interpreter);
    renderer.setCamera(savedProjection, savedView, this);
}

uint32_t Camera::getTypeColour() const
{
    return 0xFFAAAAAAu;
}

bool Camera::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &numComposReferencingThisAsCurrentCamera)
        return false;
    return Placed3dElement::isVariableVisible(variable);
}

void Camera::copyTo(qix::Object& target) const
{
    Placed3dElement::copyTo(target);
    // The compositions count themselves on the original only.
    if (auto* copy = castTo<Camera>(&target))
        copy->numComposReferencingThisAsCurrentCamera.setValue(0);
}

Geometry* Camera::getGeometry(glm::mat4& worldMatrix)
{
    worldMatrix = placementMatrixOf(getPlacement());
    GraphicsStandardResources* resources = GraphicsStandardResources::getInstance();
    return resources != nullptr ? resources->getHelperGeometry(getClass()) : nullptr;
}

void Camera::drawCameraHelper(GraphicsRenderer& renderer, bool detailed)
{
    Placement3d* const own = getPlacement();
    if (own != nullptr)
        renderer.pushModelMatrix(own->getMatrix());
    if (GraphicsStandardResources* resources = renderer.getStandardResources())
        if (Geometry* model = resources->getHelperGeometry(getClass()))
        {
            const bool current = numComposReferencingThisAsCurrentCamera.getValue() >= 1;
            const glm::vec4 colour = current ? glm::vec4(1.0f, 0.5f, 0.5f, 1.0f) : glm::vec4(1.0f);
            renderer.drawGeometry(*resources->getUniformColorShader(colour), *model, graphics::GeometryType::triangles);
        }
    if (detailed)
        drawDetailedHelpers(renderer);
    if (own != nullptr)
        renderer.popModelMatrix();
}

// --- AffineCamera ------------------------------------------------------------------------------------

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
    frustum.setFlag(PropagateChildrenChanges);
}

AffineCamera::AffineCamera(Placement3d* newPlacement, Frustum* newFrustum)
{
    placement.set(newPlacement, false);
    frustum.set(newFrustum, false);
    frustum.setFlag(PropagateChildrenChanges);
}

void AffineCamera::addHelpers(GraphicsRenderer& renderer)
{
    if (!isActive())
        return;
    Placement3d* const own = getPlacement();
    if (own != nullptr)
        renderer.pushModelMatrix(own->getMatrix());
    if (Frustum* lens = frustum.get())
        renderer.addHelper(*lens);
    if (own != nullptr)
        renderer.popModelMatrix();
    renderer.addHelper(*this);
}

glm::mat4 AffineCamera::getProjectionMatrix(float aspectRatio)
{
    Frustum* const lens = frustum.get();
    return lens != nullptr ? lens->getProjectionMatrix(aspectRatio) : glm::mat4(1.0f);
}

bool AffineCamera::isAxisAlignedOrthographic() const
{
    const Frustum* const lens = frustum.get();
    const Placement3d* const own = getPlacement();
    return lens != nullptr && !lens->isPerspective() && own != nullptr && own->isAxisAligned();
}

bool AffineCamera::isPerspective() const
{
    const Frustum* const lens = frustum.get();
    return lens != nullptr && lens->isPerspective();
}

juce::String AffineCamera::getDefaultFriendlyName() const
{
    if (const Frustum* lens = frustum.get())
        return lens->getFriendlyName() + " Camera";
    return Camera::getDefaultFriendlyName();
}

void AffineCamera::declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const
{
    declarator.declare(const_cast<qix::OwnedPointer<Frustum>*>(&frustum));
    Camera::declareFriendlyNameDependencies(declarator);
}

void AffineCamera::drawDetailedHelpers(GraphicsRenderer& renderer)
{
    if (Frustum* lens = frustum.get())
        lens->drawHelper(renderer);
}

// --- mappings of elements ------------------------------------------------------------------------------

Mapping3d* getElementMapping(Element* element, glm::mat4& worldMatrix)
{
    if (auto* camera = qix::Object::castTo<AffineCamera>(element))
    {
        worldMatrix = camera->getWorldMatrix();
        return camera->frustum.get();
    }
    auto* stageElement = qix::Object::castTo<StageElement>(element);
    if (stageElement == nullptr)
        return nullptr;
    worldMatrix = stageElement->worldMatrix.getMatrix();
    if (auto* mappingElement = qix::Object::castTo<MappingStageElement>(element))
        return mappingElement->mapping.get();
    if (auto* projector = qix::Object::castTo<VideoProjector>(element))
        return &projector->optics;
    if (auto* stageCamera = qix::Object::castTo<StageCamera>(element))
        return stageCamera->frustum.get();
    return nullptr;
}
} // namespace kavel
