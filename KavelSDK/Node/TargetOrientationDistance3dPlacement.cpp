#include <KavelSDK/Node/TargetOrientationDistance3dPlacement.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace kavel
{
glm::vec3 TargetOrientationDistance3dPlacement::getPosition() const
{
    const glm::vec3 viewing(orientation.getMatrix() * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
    return target.getVector() - static_cast<float>(distance.getValue()) * viewing;
}

void TargetOrientationDistance3dPlacement::setDistance(double newDistance)
{
    const glm::mat4 matrix = getMatrix();
    const double stored = std::max(newDistance, 0.0);
    const glm::vec3 viewing(matrix * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
    distance.setValue(stored, false);
    target.setVector(glm::vec3(matrix[3]) + static_cast<float>(stored) * viewing, false);
    // The two silent writes are told as one change of the placement.
    invalidateMatrix();
    changed();
}

void TargetOrientationDistance3dPlacement::setFromMatrix(const glm::mat4& matrix)
{
    orientation.setFromMatrix(matrix);
    if (distance.getValue() == 0.0)
        distance.setValue(1.0, true);
    const glm::vec3 viewing(orientation.getMatrix() * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
    target.setVector(glm::vec3(matrix[3]) + static_cast<float>(distance.getValue()) * viewing, true);
}

void TargetOrientationDistance3dPlacement::setPosition(const glm::vec3& point)
{
    target.setVector(target.getVector() + (point - getPosition()), true);
}

void TargetOrientationDistance3dPlacement::computeMatrix(glm::mat4& result, qix::Object* /*state*/) const
{
    const glm::mat4 identity(1.0f);
    result = glm::translate(identity, getPosition()) * orientation.getMatrix()
             * glm::translate(identity, -anchor.getVector());
}
} // namespace kavel
