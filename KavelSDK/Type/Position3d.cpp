#include <KavelSDK/Type/Position3d.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>

namespace kavel
{
class Position3d::Position3dClass : public qix::DeclaredClass<Position3d>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("Vector3d(Meters)"); }
};

qix::Class* Position3d::createPosition3dClass()
{
    return new Position3dClass();
}

Position3d::Position3d() : Position3d(0.0, 0.0, 0.0)
{
}

Position3d::Position3d(double xValue, double yValue, double zValue)
    : graphics::Vector3d(qix::Meters::getStaticClass(), xValue, yValue, zValue)
{
    adoptOwnClass();
}

Position3d::Position3d(const glm::vec3& point) : Position3d(point.x, point.y, point.z)
{
}

void Position3d::adoptOwnClass()
{
    if (qix::Class* own = computeClass())
        setClass(own);
}

Position3d* Position3d::fromScaledVector(const glm::vec3& vector, float factor)
{
    return new Position3d(vector * factor);
}

Position3d* Position3d::fromSum(const glm::vec3& a, const glm::vec3& b)
{
    return new Position3d(a + b);
}

Anchor3d::Anchor3d()
{
    adoptOwnClass();
}

// --- Direction3d ---------------------------------------------------------------------------------------

Direction3d::Direction3d(double thetaValue, double phiValue) : theta(thetaValue), phi(phiValue)
{
}

Direction3d::Direction3d(const graphics::Vector3d& vector)
{
    setFromVector(vector.getVector());
}

glm::vec3 Direction3d::toVector() const
{
    const auto t = static_cast<float>(theta.getValue());
    const auto p = static_cast<float>(phi.getValue());
    const glm::quat rx(std::cos(t / 2.0f), std::sin(t / 2.0f), 0.0f, 0.0f);
    const glm::quat ry(std::cos(p / 2.0f), 0.0f, std::sin(p / 2.0f), 0.0f);
    const glm::vec4 v = glm::mat4_cast(ry * rx) * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
    return glm::normalize(glm::vec3(v));
}

void Direction3d::setFromVector(const glm::vec3& v)
{
    const float len = glm::length(v);
    if (len == 0.0f)
        return;
    theta.setValue(std::acos(glm::clamp(v.y / len, -1.0f, 1.0f)), true);
    float azimuth = 0.0f;
    if (v.x != 0.0f || v.z != 0.0f)
    {
        const float r = std::sqrt(v.x * v.x + v.z * v.z);
        const float a = std::acos(glm::clamp(v.z / r, -1.0f, 1.0f));
        azimuth = v.x >= 0.0f ? a : 2.0f * glm::pi<float>() - a;
    }
    phi.setValue(azimuth, true);
}

bool Direction3d::canAssignTo(const qix::Object& target) const
{
    return dynamic_cast<const graphics::Vector3d*>(&target) != nullptr || Object::canAssignTo(target);
}

void Direction3d::assignTo(qix::Object& target) const
{
    if (auto* vector = dynamic_cast<graphics::Vector3d*>(&target))
    {
        vector->setVector(toVector(), true);
        return;
    }
    Object::assignTo(target);
}
} // namespace kavel
