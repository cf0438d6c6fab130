#pragma once

#include <graphics/Vector.h>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

namespace graphics
{
// A 3x3 matrix whose member i holds column i ("Vector3d(Real)" values); the
// identity by default.
class Matrix3d : public qix::Object
{
public:
    Matrix3d();
    explicit Matrix3d(const glm::mat3& m);

    Vector3d x, y, z;

    glm::mat3 getMatrix() const;
    // Every component with change notification.
    void setMatrix(const glm::mat3& m);

    void copyTo(qix::Object& target) const override;
    bool equals(const qix::Object& other) const override;
    juce::String toString() const override;

    QIX_CLASS(Matrix3d, Object,
              .members = {
                  {QIX_MEMBER(x), .type = "Vector3d(Real)", .attributes = {{"default", "{x=1.0, y=0.0, z=0.0}"}}},
                  {QIX_MEMBER(y), .type = "Vector3d(Real)", .attributes = {{"default", "{x=0.0, y=1.0, z=0.0}"}}},
                  {QIX_MEMBER(z), .type = "Vector3d(Real)", .attributes = {{"default", "{x=0.0, y=0.0, z=1.0}"}}}})
};

// A 4x4 matrix whose member i holds column i, so that a transform's translation
// lies in w; the identity by default.
class Matrix4d : public qix::Object
{
public:
    Matrix4d();
    explicit Matrix4d(const glm::mat4& m);

    Vector4d x, y, z, w;

    // Each component in single precision.
    glm::mat4 getMatrix() const;
    // Writes all sixteen components, or none when the new matrix is within
    // 1e-9 (sum of squared differences, single precision) of the current one:
    // a matrix set again to its value reports no change. True when written.
    bool setMatrix(const glm::mat4& m);
    bool isIdentity() const;
    bool isMirroringTransform() const;

    void copyTo(qix::Object& target) const override;
    bool equals(const qix::Object& other) const override;
    juce::String toString() const override;

    QIX_CLASS(Matrix4d, Object,
              .attributes = {{"heightWhenUsedInParameterRow", "70"}, {"resizableWhenUsedInParameterRow", "False"}},
              .members = {{QIX_MEMBER(x), .attributes = {{"default", "{x=1.0, y=0.0, z=0.0, w=0.0}"}}},
                          {QIX_MEMBER(y), .attributes = {{"default", "{x=0.0, y=1.0, z=0.0, w=0.0}"}}},
                          {QIX_MEMBER(z), .attributes = {{"default", "{x=0.0, y=0.0, z=1.0, w=0.0}"}}},
                          {QIX_MEMBER(w), .attributes = {{"default", "{x=0.0, y=0.0, z=0.0, w=1.0}"}}}})
};

// Whether the transform mirrors (its upper-left 3x3 block has a negative
// determinant): renderers then flip the front-face winding.
bool isMirroringTransform(const glm::mat4& m);
} // namespace graphics
