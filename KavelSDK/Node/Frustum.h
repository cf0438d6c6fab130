#pragma once

#include <KavelSDK/Node/Frustum.kglsl.h>
#include <KavelSDK/Node/Mapping3d.h>
#include <KavelSDK/Type/Canvas2d.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/Size2d.h>

#include <graphics/Matrix.h>

#include <qix/values/Number.h>
#include <qix/values/Rational.h>
#include <qix/values/Real.h>

namespace kavel
{
// The near and far distances of a frustum, in metres: begin is the near
// plane, end the far one. While `automatic` holds, the distances are the
// frustum's to choose and not the user's to edit.
class ClippingDistanceInterval : public Interval
{
public:
    ClippingDistanceInterval();

    qix::Boolean automatic{true};

    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    class ClippingDistanceIntervalClass;
    static qix::Class* createClippingDistanceIntervalClass();

    QIX_CLASS(ClippingDistanceInterval, Interval, .abstract = false,
              .members = {{QIX_MEMBER(automatic), .attributes = {{"default", "True"}}}})
};

// A projection of the scene onto the unit square, between two clipping
// distances. The projection takes local (eye) space to image space: x from
// 0 at the left to 1 at the right, y from 0 at the top to 1 at the bottom,
// z from -1 at the near plane to 1 at the far one after the division by w.
class Frustum : public Mapping3d
{
public:
    ClippingDistanceInterval clippingDistances;
    // The projection for the frustum's own aspect ratio, refreshed at the
    // update or query after a change that affects it; the identity until then.
    graphics::Matrix4d projectionMatrix;

    // Width over height of the frustum's own image.
    virtual float getAspectRatio() const = 0;
    virtual bool isPerspective() const = 0;
    // The projection for an image of that aspect ratio; the identity for
    // degenerate clipping distances or an aspect ratio of 0 or not finite.
    virtual glm::mat4 computeProjectionMatrix(float aspectRatio) const = 0;
    // Whether a change of the variable changes the projection.
    virtual bool affectsProjection(const qix::Object* variable) const;

    // The cached projection when the aspect ratio is the frustum's own,
    // otherwise one computed for it and not kept.
    glm::mat4 getProjectionMatrix(float aspectRatio);
    void updateProjectionMatrix();
    bool isProjectionOutOfDate() const noexcept { return projectionDirty; }

    // The wireframe of the frustum in its local space.
    void drawHelper(GraphicsRenderer& renderer) override;
    void renderBuiltinHelpers(GraphicsRenderer& renderer, bool selected) override;

    void update(const FrameInformation& frame) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    bool checkValidity(qix::SuccessStatus& result) override;

    double getNearDistance() const { return clippingDistances.getBeginValue(); }
    double getFarDistance() const { return clippingDistances.getEndValue(); }

    // Image space from OpenGL clip space: x and y from [-1, 1] to [0, 1], y
    // flipped; z and w unchanged.
    static glm::mat4 getImageBiasMatrix();

    QIX_CLASS(Frustum, Mapping3d, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Node_Frustum},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Node/Frustum.kglsl\""}},
              .members = {{QIX_MEMBER(clippingDistances)},
                          {QIX_MEMBER(projectionMatrix), .readOnly = true,
                           .attributes = {{"internal", "True"}, {"dynamic", "True"}}}})

private:
    bool projectionDirty = true;
};

// A frustum whose rays meet at its origin; its image can be shifted and
// turned in the image plane.
class PerspectiveFrustum : public Frustum
{
public:
    PerspectiveFrustum();

    Canvas2dPosition shift;
    qix::Angle rotation;

    bool isPerspective() const override { return true; }
    // The projection before the shift and the rotation.
    virtual glm::mat4 computeBaseProjectionMatrix(float aspectRatio) const = 0;
    // The base projection, its image shifted by minus `shift`, then turned
    // by `rotation` about its centre in a space stretched by the frustum's
    // own aspect ratio, so that right angles stay right.
    glm::mat4 computeProjectionMatrix(float aspectRatio) const override;
    bool affectsProjection(const qix::Object* variable) const override;

    class PerspectiveFrustumClass;
    static qix::Class* createPerspectiveFrustumClass();

    QIX_CLASS(PerspectiveFrustum, Frustum, .abstract = true, .members = {{QIX_MEMBER(shift)}, {QIX_MEMBER(rotation)}})
};

// A perspective given by its horizontal and vertical angles of view. Editing
// one angle keeps the other (and sets the ratio of their tangents) or, when
// `linked`, keeps that ratio; editing the ratio keeps the product of the
// two tangents.
class FieldOfViewPerspectiveFrustum : public PerspectiveFrustum
{
public:
    FieldOfViewPerspectiveFrustum() = default;

    // Sixty degrees each; the declared default is the same angle to 32 digits.
    qix::PositiveAngle horizontal{1.0471975511965976};
    qix::PositiveAngle vertical{1.0471975511965976};
    qix::Boolean linked{false};
    qix::Rational ratio{1, 1};

    // tan(horizontal / 2) / tan(vertical / 2).
    float getAspectRatio() const override;
    // The vertical angle holds for any aspect ratio.
    glm::mat4 computeBaseProjectionMatrix(float aspectRatio) const override;
    bool affectsProjection(const qix::Object* variable) const override;
    double getNearPlaneWidth() const;
    double getNearPlaneHeight() const;

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(FieldOfViewPerspectiveFrustum, PerspectiveFrustum, .attributes = {{"friendlyName", "\"Perspective\""}},
              .members = {{QIX_MEMBER(horizontal), .attributes = {{"default", "1.0471975511965977461542144610932"}}},
                          {QIX_MEMBER(vertical), .attributes = {{"default", "1.0471975511965977461542144610932"}}},
                          {QIX_MEMBER(linked), .attributes = {{"advanced", "True"}}},
                          {QIX_MEMBER(ratio), .attributes = {{"default", "{p=1,q=1}"}, {"advanced", "True"}}}})

private:
    void adjustLinkedAngles(const qix::Object* variable);
};

// A parallel projection of a rectangle of the given size; it reaches behind
// its origin too.
class OrthographicFrustum : public Frustum
{
public:
    OrthographicFrustum();

    Size2d size;

    glm::vec2 getSize() const override;
    float getAspectRatio() const override;
    bool isPerspective() const override { return false; }
    // The rectangle widened, never narrowed, to the aspect ratio.
    glm::mat4 computeProjectionMatrix(float aspectRatio) const override;
    bool affectsProjection(const qix::Object* variable) const override;

    class OrthographicFrustumClass;
    static qix::Class* createOrthographicFrustumClass();

    QIX_CLASS(OrthographicFrustum, Frustum, .attributes = {{"friendlyName", "\"Orthographic\""}},
              .members = {{QIX_MEMBER(size), .type = "Size2d(PositiveMeters)",
                           .attributes = {{"default", "{width = 10.0, height = 10.0}"}}}})
};
} // namespace kavel
