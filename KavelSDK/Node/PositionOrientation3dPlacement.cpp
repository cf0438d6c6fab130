#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <glm/gtc/matrix_transform.hpp>

namespace kavel
{
void PositionOrientation3dPlacement::setFromMatrix(const glm::mat4& matrix)
{
    orientation.setFromMatrix(matrix);
    position.setVector(glm::vec3(matrix[3]), true);
}

void PositionOrientation3dPlacement::setPosition(const glm::vec3& point)
{
    position.setVector(point, true);
}

void PositionOrientation3dPlacement::computeMatrix(glm::mat4& result, qix::Object* /*state*/) const
{
    const glm::mat4 identity(1.0f);
    result = glm::translate(identity, position.getVector()) * orientation.getMatrix()
             * glm::translate(identity, -anchor.getVector());
}
} // namespace kavel
