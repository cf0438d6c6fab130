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
    QIX_OBJECT(Matrix3d)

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
};

// A 4x4 matrix whose member i holds column i, so that a transform's translation
// lies in w; the identity by default.
class Matrix4d : public qix::Object
{
    QIX_OBJECT(Matrix4d)

public:
    Matrix4d();
    explicit Matrix4d(const glm::mat4& m);

    Vector4d x, y, z, w;

    // Each component in single precision.
    glm::mat4 getMatrix() const;
    // Writes all sixteen components, or none when the new matrix is within
    // 1e-9 (sum of squared differences, single precision) of the current one:
    // a matrix set again to its value reports no change.
    void setMatrix(const glm::mat4& m);
    bool isIdentity() const;
    bool isMirroringTransform() const;

    void copyTo(qix::Object& target) const override;
    bool equals(const qix::Object& other) const override;
    juce::String toString() const override;

private:
    void adoptMembers();
};

// Whether the transform mirrors (its upper-left 3x3 block has a negative
// determinant): renderers then flip the front-face winding.
bool isMirroringTransform(const glm::mat4& m);
} // namespace graphics
