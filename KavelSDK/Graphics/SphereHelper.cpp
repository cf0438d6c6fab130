#include <KavelSDK/Graphics/SphereHelper.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>

#include <graphics/GraphicsEnumerations.h>

namespace kavel
{
void drawSphereHelper(qix::Object* /*object*/, GraphicsRenderer& renderer, bool selected)
{
    if (!selected)
        return;
    const glm::vec4 white(1.0f);
    if (!renderer.beginUniformColorDraw(white))
        return;
    if (GraphicsStandardResources* resources = renderer.getStandardResources())
        renderer.drawGeometry(*resources->getUniformColorShader(white), resources->sphereGeometry,
                              graphics::GeometryType::triangles);
    renderer.endColorDraw();
}
} // namespace kavel
