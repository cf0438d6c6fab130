#pragma once

#include <qix/Enumeration.h>
#include <qix/Real.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace kavel
{
// The order in which the three rotations of Euler angles apply, first letter first.
class EulerAnglesOrder : public qix::Enumeration
{
public:
    enum : int32_t
    {
        xyz = 0,
        xzy = 1,
        yxz = 2,
        yzx = 3,
        zxy = 4,
        zyx = 5
    };

    QIX_ENUMERATION(EulerAnglesOrder,
                    .elements = {{"xyz", xyz}, {"xzy", xzy}, {"yxz", yxz}, {"yzx", yzx}, {"zxy", zxy}, {"zyx", zyx}})
};

// A rotation as three angles (radians) about x, y and z, applied in the
// order of `order`. Changing the order re-expresses the same rotation in the
// new order; the order it was expressed in is remembered apart from the
// member, as the member has already changed when the change is told.
class EulerAngles : public qix::Object
{
public:
    EulerAngles();
    EulerAngles(double xValue, double yValue, double zValue, int64_t orderValue);
    EulerAngles(const EulerAngles& other);
    EulerAngles& operator=(const EulerAngles&) = delete;

    qix::Angle x, y, z;
    EulerAnglesOrder order;

    glm::mat4 getMatrix() const;
    void setFromMatrix(const glm::mat4& m);
    void setFromMatrixInOrder(const glm::mat4& m, int64_t newOrder);
    // Angles of the quaternion (x, y, z, w) in the order xyz.
    void setFromQuaternion(const glm::quat& q);
    void setAngles(const glm::vec3& angles);
    // Angles of the rotation about the unit axis in the order xzy.
    void setFromAxisAngle(const glm::dvec3& axis, double angle);
    // The rotation vector: unit axis times angle.
    glm::dvec3 toAxisAngle() const;

    int64_t getCachedOrder() const noexcept { return cachedOrder; }

    void copyTo(qix::Object& target) const override;
    int getNumNumericComponents() const override { return 3; }
    qix::Object* getNumericComponent(int index) const override;
    bool isTransactionUnit() const override { return true; }
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;
    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The matrix of the angles in an order (identity for an unknown order).
    static glm::mat4 computeMatrix(const glm::vec3& angles, int64_t order);

private:
    int64_t cachedOrder = EulerAnglesOrder::xyz;

    void setAnglesFromMatrix(const glm::mat4& m, int64_t inOrder);

    QIX_CLASS(EulerAngles, Object, .attributes = {{"learnable", "True"}},
              .members = {{QIX_MEMBER(x)}, {QIX_MEMBER(y)}, {QIX_MEMBER(z)}, {QIX_MEMBER(order)}})
};
} // namespace kavel
