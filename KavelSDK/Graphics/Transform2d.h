#pragma once

#include <KavelSDK/Graphics/Bilerp2dTransform.kglsl.h>
#include <KavelSDK/Graphics/Homogeneous2dTransform.kglsl.h>
#include <KavelSDK/Graphics/Transform2d.kglsl.h>

#include <graphics/Matrix.h>
#include <graphics/Vector.h>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <vector>

namespace kavel
{
struct HomographyCorrespondence;

// What maps the coordinate matrix of a fragment (derivatives along window x
// and y, homogeneous texture position) to the transformed one. On the CPU a
// transform maps single positions and keeps the transform that undoes it.
class Transform2d : public qix::Object
{
public:
    ~Transform2d() override;

    // Maps p through the inverse; false when there is none or it cannot map p.
    virtual bool inverseTransformPosition(const glm::vec2& p, glm::vec2& q);
    // False, q untouched, when the transform cannot map p.
    virtual bool transformPosition(const glm::vec2& p, glm::vec2& q) const;
    virtual glm::mat4 getHomogeneousMatrix() const;
    // The class of an exact inverse, or none when the inverse is the
    // homography approximation.
    virtual qix::Class* getInverseClass() const;
    virtual void updateInverse(Transform2d& inverseObject);

    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The same object on every call; brought up to date after a change of a
    // writable member.
    qix::Ref<Transform2d> getInverse();
    // What carries the transform into a shader that maps target coordinates
    // back onto the source: an object of the transform's exact inverse class
    // when it has one, else the homogeneous transform by the inverse of the
    // homography of the unit square's corners. Kept apart from getInverse,
    // for the holder that owns it from then on; the same object on every
    // call, brought up to date after a change.
    qix::Ref<Transform2d> getShaderTransform();
    // (0, 0) when the transform cannot map p.
    glm::vec2 getTransformedPosition(const glm::vec2& p) const;
    // Width and height of the bounding box of the unit square's corners' images.
    glm::vec2 getUnitSquareExtent() const;

    bool isInverseOutdated() const noexcept { return inverseOutdated; }
    // For holders that rewrite the transform's members in ways its own change
    // handling does not see; the shader transform follows too.
    void markInverseOutdated() noexcept
    {
        inverseOutdated = true;
        shaderTransformOutdated = true;
    }

    QIX_CLASS(Transform2d, Object, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Transform2d},
                             {"shaderSourceCodeOrigin", "\"Graphics/Transform2d.kglsl\""},
                             {"nameForFriendlyNames", "\"2dTransform\""}})

private:
    glm::mat3 computeInverseHomography() const;
    // Makes the inverse object held there when there is none, and brings it
    // up to date when it is outdated.
    void refreshInverseObject(qix::Ref<Transform2d>& held, bool& outdated);

    qix::Ref<Transform2d> inverse;
    bool inverseOutdated = true;
    qix::Ref<Transform2d> shaderTransform;
    bool shaderTransformOutdated = true;
};

// A projective 3 × 3 transform H of (x, y, 1), column-vector convention.
class Homogeneous2dTransform : public Transform2d
{
public:
    Homogeneous2dTransform() = default;
    explicit Homogeneous2dTransform(const glm::mat3& h);

    graphics::Matrix3d matrix;

    bool transformPosition(const glm::vec2& p, glm::vec2& q) const override;
    glm::mat4 getHomogeneousMatrix() const override;
    qix::Class* getInverseClass() const override;
    void updateInverse(Transform2d& inverseObject) override;
    juce::String toString() const override;

    QIX_CLASS(Homogeneous2dTransform, Transform2d,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Homogeneous2dTransform},
                             {"shaderSourceCodeOrigin", "\"Graphics/Homogeneous2dTransform.kglsl\""}},
              .members = {{QIX_MEMBER(matrix)}})
};

// A bilinear warp of the unit square onto the quadrilateral a, b, c, d (the
// images of (0, 0), (1, 0), (1, 1), (0, 1)); `parameters` follows the corners.
class Bilerp2dTransform : public Transform2d
{
public:
    Bilerp2dTransform();
    Bilerp2dTransform(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d);

    graphics::Vector2d a, b, c, d;
    graphics::Matrix4d parameters;

    // The four corners, each coordinate with change notification, then `parameters`.
    void setCorners(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d);

    bool inverseTransformPosition(const glm::vec2& p, glm::vec2& q) override;
    bool transformPosition(const glm::vec2& p, glm::vec2& q) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool load(qix::ObjectImporter& importer) override;

    QIX_CLASS(Bilerp2dTransform, Transform2d,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Bilerp2dTransform},
                             {"shaderSourceCodeOrigin", "\"Graphics/Bilerp2dTransform.kglsl\""}},
              .members = {{QIX_MEMBER(a)},
                          {QIX_MEMBER(b)},
                          {QIX_MEMBER(c)},
                          {QIX_MEMBER(d)},
                          {QIX_MEMBER(parameters), .readOnly = true}})

private:
    void updateParameters();
};

// The least-squares homography H with H (x, y, 1) proportional to (u, v, 1)
// for each pair (source (x, y), target (u, v)), and the residual norm of the
// linear system. Non-finite points give a matrix of NaN and an infinite residual.
void fitHomography(const std::vector<HomographyCorrespondence>& pairs, glm::mat3& h, float& residual);
} // namespace kavel
