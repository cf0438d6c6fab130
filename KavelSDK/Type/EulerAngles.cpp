#include <KavelSDK/Type/EulerAngles.h>

#include <graphics/Vector.h>

#include <qix/ScopedAssignment.h>

#include <glm/gtc/constants.hpp>

#include <cmath>

namespace kavel
{
namespace
{
// The rotation by the angle about one axis (0 x, 1 y, 2 z), through its quaternion.
glm::mat4 axisRotation(int axis, float angle)
{
    glm::vec3 v(0.0f);
    v[axis] = std::sin(angle / 2.0f);
    return glm::mat4_cast(glm::quat(std::cos(angle / 2.0f), v.x, v.y, v.z));
}

float clampUnit(float value)
{
    return glm::clamp(value, -1.0f, 1.0f);
}

// acos of a/b, 0 when the quotient is no number (a rotation at gimbal lock).
float acosOfRatio(float a, float b)
{
    const float ratio = a / b;
    return std::isfinite(ratio) ? std::acos(clampUnit(ratio)) : 0.0f;
}
} // namespace

EulerAngles::EulerAngles() : EulerAngles(0.0, 0.0, 0.0, EulerAnglesOrder::xyz)
{
}

EulerAngles::EulerAngles(double xValue, double yValue, double zValue, int64_t orderValue)
    : x(xValue), y(yValue), z(zValue), cachedOrder(orderValue)
{
    order.setValue(orderValue);
}

EulerAngles::EulerAngles(const EulerAngles& other) : EulerAngles()
{
    other.copyTo(*this);
}

glm::mat4 EulerAngles::computeMatrix(const glm::vec3& angles, int64_t order)
{
    const glm::mat4 rx = axisRotation(0, angles.x);
    const glm::mat4 ry = axisRotation(1, angles.y);
    const glm::mat4 rz = axisRotation(2, angles.z);
    switch (order)
    {
        case EulerAnglesOrder::xyz: return rz * ry * rx;
        case EulerAnglesOrder::xzy: return ry * rz * rx;
        case EulerAnglesOrder::yxz: return rz * rx * ry;
        case EulerAnglesOrder::yzx: return rx * rz * ry;
        case EulerAnglesOrder::zxy: return ry * rx * rz;
        case EulerAnglesOrder::zyx: return rx * ry * rz;
        default: return glm::mat4(1.0f);
    }
}

glm::mat4 EulerAngles::getMatrix() const
{
    return computeMatrix(
        glm::vec3(static_cast<float>(x.getValue()), static_cast<float>(y.getValue()), static_cast<float>(z.getValue())),
        order.getValue());
}

void EulerAngles::setFromMatrix(const glm::mat4& m)
{
    setFromMatrixInOrder(m, order.getValue());
}

void EulerAngles::setFromMatrixInOrder(const glm::mat4& m, int64_t newOrder)
{
    order.setValue(newOrder);
    setAnglesFromMatrix(m, newOrder);
}

void EulerAngles::setAnglesFromMatrix(const glm::mat4& m, int64_t inOrder)
{
    qix::Angle* angles[3] = {&x, &y, &z};
    const auto column = [&m](int c) { return glm::vec4(glm::vec3(m[c]), 0.0f); };

    if (inOrder == EulerAnglesOrder::zxy)
    {
        const glm::vec3 u = glm::normalize(glm::vec3(m[2]));
        const float e = std::sqrt(u.x * u.x + u.z * u.z);
        const float angleY = acosOfRatio(m[1][1] < 0.0f ? -u.z : u.z, e);
        const glm::vec4 v = axisRotation(1, -angleY) * column(2);
        const float t = std::acos(clampUnit(v.z));
        const float angleX = v.y >= 0.0f ? 2.0f * glm::pi<float>() - t : t;
        const glm::vec4 w = axisRotation(0, -angleX) * axisRotation(1, -angleY) * column(1);
        const float angleZ = std::acos(clampUnit(w.y));
        y.setValue(angleY, true);
        x.setValue(angleX, true);
        z.setValue(angleZ, true);
        return;
    }

    float b = 0.0f;
    int i = 0, j = 0, k = 0;
    switch (inOrder)
    {
        case EulerAnglesOrder::xyz: b = 1.0f, i = 0, j = 1, k = 2; break;
        case EulerAnglesOrder::xzy: b = -1.0f, i = 0, j = 2, k = 1; break;
        case EulerAnglesOrder::yxz: b = -1.0f, i = 1, j = 0, k = 2; break;
        case EulerAnglesOrder::yzx: b = 1.0f, i = 1, j = 2, k = 0; break;
        case EulerAnglesOrder::zyx: b = -1.0f, i = 2, j = 1, k = 0; break;
        default: return;
    }
    const glm::vec3 u = glm::normalize(glm::vec3(m[i]));
    const float l = std::sqrt(u[i] * u[i] + u[j] * u[j]);
    float angleK = acosOfRatio(u[i], l);
    if (u[j] * b < 0.0f)
        angleK = -angleK;
    const glm::mat4 undoK = axisRotation(k, -angleK);
    const glm::vec4 v = undoK * column(i);
    float angleJ = std::acos(clampUnit(v[i]));
    if (b * v[k] >= 0.0f)
        angleJ = -angleJ;
    const glm::vec4 w = axisRotation(j, -angleJ) * undoK * column(j);
    float angleI = std::acos(clampUnit(w[j]));
    if (b * w[k] < 0.0f)
        angleI = -angleI;
    angles[k]->setValue(angleK, true);
    angles[j]->setValue(angleJ, true);
    angles[i]->setValue(angleI, true);
}

void EulerAngles::setFromQuaternion(const glm::quat& q)
{
    const qix::ScopedAssignment assignment(*this);
    const float a = 2.0f * (q.y * q.z + q.w * q.x);
    const float c = q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z;
    const float angleX = a == 0.0f && c == 0.0f ? 2.0f * std::atan2(q.x, q.w) : std::atan2(a, c);
    const float angleY = std::asin(clampUnit(-2.0f * (q.x * q.z - q.w * q.y)));
    const float angleZ = std::atan2(2.0f * (q.x * q.y + q.w * q.z), q.w * q.w + q.x * q.x - q.y * q.y - q.z * q.z);
    x.setValue(angleX, true);
    y.setValue(angleY, true);
    z.setValue(angleZ, true);
    order.setValue(EulerAnglesOrder::xyz);
}

void EulerAngles::setAngles(const glm::vec3& angles)
{
    x.setValue(angles.x, true);
    y.setValue(angles.y, true);
    z.setValue(angles.z, true);
}

void EulerAngles::setFromAxisAngle(const glm::dvec3& axis, double angle)
{
    // Under one assignment: the angles are already those of the order xzy, so
    // the order's change must not re-express them.
    const qix::ScopedAssignment assignment(*this);
    const double s = std::sin(angle);
    const double t = 1.0 - std::cos(angle);
    const double f = axis.x * axis.y * t + axis.z * s;
    double ax = 0.0, ay = 0.0, az = 0.0;
    if (f > 0.998)
    {
        ay = 2.0 * std::atan2(axis.x * std::sin(angle / 2.0), std::cos(angle / 2.0));
        az = glm::half_pi<double>();
    }
    else if (f < -0.998)
    {
        ay = -2.0 * std::atan2(axis.x * std::sin(angle / 2.0), std::cos(angle / 2.0));
        az = -glm::half_pi<double>();
    }
    else
    {
        ay = std::atan2(axis.y * s - axis.z * axis.x * t, 1.0 - (axis.z * axis.z + axis.y * axis.y) * t);
        az = std::asin(f);
        ax = std::atan2(axis.x * s - axis.z * axis.y * t, 1.0 - (axis.x * axis.x + axis.z * axis.z) * t);
    }
    x.setValue(ax, true);
    y.setValue(ay, true);
    z.setValue(az, true);
    order.setValue(EulerAnglesOrder::xzy);
}

glm::dvec3 EulerAngles::toAxisAngle() const
{
    const double c1 = std::cos(y.getValue() / 2.0), s1 = std::sin(y.getValue() / 2.0);
    const double c2 = std::cos(z.getValue() / 2.0), s2 = std::sin(z.getValue() / 2.0);
    const double c3 = std::cos(x.getValue() / 2.0), s3 = std::sin(x.getValue() / 2.0);
    const double angle = 2.0 * std::acos(glm::clamp(c1 * c2 * c3 - s1 * s2 * s3, -1.0, 1.0));
    glm::dvec3 axis(c1 * c2 * s3 + s1 * s2 * c3, c1 * s2 * s3 + s1 * c2 * c3, c1 * s2 * c3 - s1 * c2 * s3);
    if (glm::length(axis) == 0.0)
        axis.y = 1.0;
    return glm::normalize(axis) * angle;
}

void EulerAngles::copyTo(qix::Object& target) const
{
    auto* other = dynamic_cast<EulerAngles*>(&target);
    if (other == nullptr || other == this)
    {
        Object::copyTo(target);
        return;
    }
    propagateClassTo(target);
    const qix::ScopedAssignment assignment(*other);
    x.copyTo(other->x);
    y.copyTo(other->y);
    z.copyTo(other->z);
    order.copyTo(other->order);
    other->cachedOrder = cachedOrder;
}

qix::Object* EulerAngles::getNumericComponent(int index) const
{
    const qix::Angle* component = index == 0 ? &x : index == 1 ? &y : &z;
    return const_cast<qix::Angle*>(component);
}

bool EulerAngles::canConvertFrom(const qix::Object& source) const
{
    return dynamic_cast<const graphics::Vector3d*>(&source) != nullptr;
}

void EulerAngles::convertFrom(const qix::Object& source)
{
    if (const auto* v = dynamic_cast<const graphics::Vector3d*>(&source))
    {
        x.setValue(v->getValue(0), true);
        y.setValue(v->getValue(1), true);
        z.setValue(v->getValue(2), true);
    }
}

bool EulerAngles::canAssignTo(const qix::Object& target) const
{
    return dynamic_cast<const graphics::Vector3d*>(&target) != nullptr || Object::canAssignTo(target);
}

void EulerAngles::assignTo(qix::Object& target) const
{
    if (auto* v = dynamic_cast<graphics::Vector3d*>(&target))
    {
        v->setValues(x.getValue(), y.getValue(), z.getValue());
        return;
    }
    Object::assignTo(target);
}

void EulerAngles::variableChanged(qix::Object* variable, qix::Object* /*origin*/)
{
    if (variable != &order)
        return;
    const int64_t newOrder = order.getValue();
    if (hasFlag(BeingAssigned))
    {
        // A load, copy or conversion writes angles of the new order: the
        // remembered order follows, so that the next change starts from it.
        cachedOrder = newOrder;
        return;
    }
    if (newOrder == cachedOrder)
        return;
    const qix::ScopedAssignment assignment(*this);
    order.setValue(cachedOrder);
    const glm::mat4 m = getMatrix();
    setFromMatrixInOrder(m, newOrder);
    cachedOrder = newOrder;
}
} // namespace kavel
