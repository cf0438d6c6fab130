#include <KavelSDK/Renderable/RayTracedRenderable.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Layer/LayerInterpreter.h>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
bool isProjectionWithoutPerspective(const glm::mat4& projection)
{
    constexpr float tolerance = 0.001f;
    for (int i = 0; i < 3; ++i)
    {
        const glm::vec4 column = glm::normalize(projection[i]);
        const float largest = std::max({column.x, column.y, column.z});
        const float smallest = std::min({column.x, column.y, column.z});
        if (!(std::abs(largest - 1.0f) <= tolerance || std::abs(smallest + 1.0f) <= tolerance))
            return false;
    }
    return true;
}

glm::mat4 RayTracedRenderable::getModelViewMatrix(GraphicsRenderer& renderer) const
{
    return renderer.getViewMatrix() * renderer.getModelMatrix();
}

void RayTracedRenderable::render3d(GraphicsRenderer& renderer, LayerInterpreter& interpreter)
{
    if (!interpreter.draws3dRenderers())
        return;
    bool depthTest = false;
    bool depthWrite = false;
    getDepthState(depthTest, depthWrite);
    if (interpreter.isDepthOnly() && !depthWrite)
        return;
    const glm::mat4 projection = renderer.getProjectionMatrix();
    if (!rendersWithoutPerspective() && isProjectionWithoutPerspective(projection))
        return;
    RayTracedTexture* texture = getRayTracedTexture(renderer);
    if (texture == nullptr)
        return;
    texture->inverseProjectionMatrix.setMatrix(glm::inverse(projection));
    texture->inverseModelViewMatrix.setMatrix(glm::inverse(getModelViewMatrix(renderer)));
    canvas.resolution = glm::vec2(renderer.getTargetResolution());
    renderer.pushDepthState(depthTest, depthWrite);
    drawThroughModifiers(renderer, texture, nullptr, &canvas);
    renderer.popDepthState();
}

bool RayTracedRenderable::writesDepth() const
{
    bool depthTest = false;
    bool depthWrite = false;
    getDepthState(depthTest, depthWrite);
    return depthWrite;
}
} // namespace kavel
