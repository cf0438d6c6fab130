#pragma once

#include <KavelSDK/Element/ElementVisitor.h>
#include <KavelSDK/Graphics/Geometry/HitTestable.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/Placed3dElement.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Rational.h>

#include <glm/mat4x4.hpp>

namespace kavel
{
class LayerInterpreter;
class Renderable;
class Texture;

// A placed element that compositions look at their scene through: its
// world position gives the view, its projection the image, for any aspect
// ratio. It keeps nothing per frame.
class Camera : public Placed3dElement, public GeometryBasedHitTestable
{
public:
    Camera();

    // How many compositions use this camera as their current one; theirs to count.
    qix::PositiveInteger numComposReferencingThisAsCurrentCamera;

    // The world matrix of the nearest renderable holding the camera (as the
    // frame's pre-pass wrote it) times the placement's matrix.
    virtual glm::mat4 getWorldMatrix() const;
    // Hands the camera's helpers to the renderer's helpers host.
    virtual void addHelpers(GraphicsRenderer& renderer) = 0;
    // Renders the renderable as this camera sees it, the renderer's
    // projection and view being restored afterwards.
    virtual void renderThroughCamera(Renderable& renderable, GraphicsRenderer& renderer, LayerInterpreter& interpreter,
                                     float aspectRatio);
    virtual glm::mat4 getProjectionMatrix(float aspectRatio) = 0;
    virtual bool isAxisAlignedOrthographic() const = 0;
    virtual bool isPerspective() const = 0;
    // The texture that unwraps what the camera sees into one image; none
    // unless the camera renders a cube.
    virtual bool getCubeMapUnwrapper(Texture*& unwrapper) = 0;
    virtual bool isAffine() const { return true; }
    // Whether flat layers can be shown through the camera.
    virtual bool canDisplayFlatLayers() const { return true; }
    // The aspect ratio images through the camera should have; none in general.
    virtual bool getRecommendedAspectRatio(qix::Rational& /*ratio*/) const { return false; }

    glm::mat4 getViewMatrix() const;
    glm::mat4 getViewProjectionMatrix(float aspectRatio);

    void accept(ElementVisitor& visitor) override { visitor.visitCamera(*this); }
    uint32_t getTypeColour() const override;
    bool isVariableVisible(const qix::Object* variable) const override;
    void copyTo(qix::Object& target) const override;

    // The helper model of the camera's class from the standard resources,
    // placed by the camera's placement.
    Geometry* getGeometry(glm::mat4& worldMatrix) override;
    qix::Object* getPickedObject() override { return this; }

    class CameraClass;
    static qix::Class* createCameraClass();

    QIX_CLASS(Camera, Placed3dElement, .abstract = true,
              .members = {{QIX_MEMBER(numComposReferencingThisAsCurrentCamera), .readOnly = true}})

protected:
    // The helper model in white, or in pink while a composition looks
    // through the camera, under the placement; with `detailed`, also what
    // the subclass adds (drawDetailedHelpers).
    void drawCameraHelper(GraphicsRenderer& renderer, bool detailed);
    virtual void drawDetailedHelpers(GraphicsRenderer& /*renderer*/) {}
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

    void addHelpers(GraphicsRenderer& renderer) override;
    // The frustum's projection; the identity without a frustum.
    glm::mat4 getProjectionMatrix(float aspectRatio) override;
    bool isAxisAlignedOrthographic() const override;
    bool isPerspective() const override;
    bool getCubeMapUnwrapper(Texture*& /*unwrapper*/) override { return false; }

    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override
    {
        drawCameraHelper(renderer, selected);
    }
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;

    class AffineCameraClass;
    static qix::Class* createAffineCameraClass();

    QIX_CLASS(AffineCamera, Camera, .attributes = {{"friendlyName", "\"Camera\""}},
              .members = {{QIX_MEMBER(frustum), .attributes = {{"default", "=> 'FieldOfViewPerspectiveFrustum void"}}}})

protected:
    void drawDetailedHelpers(GraphicsRenderer& renderer) override;
};

// The mapping through which an element projects, with the element's world
// matrix: an affine camera's frustum; a mapping stage element's mapping, a
// video projector's optics, a stage camera's frustum; none for anything else
// (a stage element still gives its world matrix).
Mapping3d* getElementMapping(Element* element, glm::mat4& worldMatrix);
} // namespace kavel
