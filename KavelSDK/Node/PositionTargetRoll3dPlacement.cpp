#include <KavelSDK/Node/PositionTargetRoll3dPlacement.h>

#include <glm/ext/scalar_constants.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
glm::mat4 rotationAboutYForTargetRoll(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return glm::mat4(glm::vec4(c, 0.0f, -s, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f), glm::vec4(s, 0.0f, c, 0.0f),
                     glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

glm::mat4 rotationAboutXForTargetRoll(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return glm::mat4(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, c, s, 0.0f), glm::vec4(0.0f, -s, c, 0.0f),
                     glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

glm::mat4 rotationAboutZForTargetRoll(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return glm::mat4(glm::dmat4(glm::dvec4(c, s, 0.0, 0.0), glm::dvec4(-s, c, 0.0, 0.0), glm::dvec4(0.0, 0.0, 1.0, 0.0),
                                glm::dvec4(0.0, 0.0, 0.0, 1.0)));
}

float clampedAcosForTargetRoll(float value)
{
    return std::acos(std::clamp(value, -1.0f, 1.0f));
}
} // namespace

glm::mat4 PositionTargetRoll3dPlacement::computeMatrix(const glm::vec3& position, const glm::vec3& target, double roll)
{
    const glm::mat4 translation = glm::translate(glm::mat4(1.0f), position);
    const glm::vec3 delta = target - position;
    const float length = glm::length(delta);
    if (!(length > 0.0f))
        return translation;
    const glm::vec3 d = delta / length;
    float yaw = 0.0f;
    float pitch = 0.0f;
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    if (horizontal > 0.0f)
    {
        yaw = clampedAcosForTargetRoll(-d.z / horizontal);
        if (d.x > 0.0f)
            yaw = -yaw;
        const glm::vec3 turned = glm::vec3(rotationAboutYForTargetRoll(-yaw) * glm::vec4(d, 0.0f));
        const float turnedLength = glm::length(turned);
        pitch = clampedAcosForTargetRoll(-turned.z / turnedLength);
        if (turned.y / turnedLength < 0.0f)
            pitch = -pitch;
    }
    else
        // Straight above or below: no yaw is defined, so none is taken.
        pitch = d.y > 0.0f ? glm::half_pi<float>() : -glm::half_pi<float>();
    return translation * rotationAboutYForTargetRoll(yaw) * rotationAboutXForTargetRoll(pitch)
           * rotationAboutZForTargetRoll(roll);
}

void PositionTargetRoll3dPlacement::computeMatrix(glm::mat4& result, qix::Object* /*state*/) const
{
    result = computeMatrix(position.getVector(), target.getVector(), roll.getValue());
}

void PositionTargetRoll3dPlacement::setFromMatrix(const glm::mat4& matrix)
{
    const glm::vec3 newPosition(matrix * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    const glm::vec3 ahead(matrix * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
    position.setVector(newPosition, true);
    // A zero -z (a degenerate imported matrix) has no direction to follow:
    // normalising it would write NaN into the target.
    if (const float aheadLength = glm::length(ahead); aheadLength > 0.0f && std::isfinite(aheadLength))
        target.setVector(newPosition + ahead / aheadLength, true);
    // The roll is what remains of the matrix once the unrolled placement is
    // taken off; measured against the current roll instead, setting the
    // placement from its own matrix would lose the roll.
    const glm::mat4 unrolled = computeMatrix(position.getVector(), target.getVector(), 0.0);
    const glm::mat4 rest = glm::inverse(unrolled) * matrix;
    const double angle = std::atan2(static_cast<double>(rest[0][1]), static_cast<double>(rest[0][0]));
    roll.setValue(std::clamp(angle, -glm::pi<double>(), glm::pi<double>()), true);
}
} // namespace kavel
