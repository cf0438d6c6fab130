#include <KavelSDK/Node/Mapping3d.h>

#include <KavelSDK/Type/VectorMath.h>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>

namespace kavel
{
float Mapping3d::computeHelperSize(const glm::mat4& modelToWindow)
{
    const glm::vec3 origin = transformPointProjective(modelToWindow, glm::vec3(0.0f));
    const glm::mat4 windowToModel = glm::inverse(modelToWindow);
    const glm::vec3 corner = transformPointProjective(windowToModel, glm::vec3(0.0f, 0.0f, origin.z));
    const glm::vec3 right = transformPointProjective(windowToModel, glm::vec3(1.0f, 0.0f, origin.z));
    const glm::vec3 down = transformPointProjective(windowToModel, glm::vec3(0.0f, 1.0f, origin.z));
    return 0.8f * std::min(glm::distance(corner, right), glm::distance(corner, down));
}
} // namespace kavel
