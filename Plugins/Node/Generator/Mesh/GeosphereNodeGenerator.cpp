#include <Plugins/Node/Generator/Mesh/GeosphereNodeGenerator.h>

#include <glm/gtc/matrix_transform.hpp>

namespace kavel
{
glm::mat4 GeosphereNodeGenerator::getBaseMatrix() const
{
    const auto r = static_cast<float>(radius.getValue());
    return glm::scale(glm::mat4(1.0f), glm::vec3(r, r, r));
}

void GeosphereNodeGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &radius)
        updateLocalMatrix();
    ParametricMeshNodeGenerator::variableChanged(variable, origin);
}
} // namespace kavel
