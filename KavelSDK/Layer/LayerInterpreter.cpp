#include <KavelSDK/Layer/LayerInterpreter.h>

#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <graphics/GraphicsEnumerations.h>

namespace kavel
{
bool LayerInterpreter::drawGeometry(GraphicsRenderer& renderer, Geometry& geometry, int32_t pass,
                                    FragmentColorShader& colorShader, graphics::GeometryShader* geometryShader,
                                    int32_t side)
{
    if (!draws3dRenderers())
        return false;
    const bool entersCamera = !renderer.isInsideCamera();
    if (entersCamera)
        renderer.enterCamera();
    bool drawn = false;
    juce::String message;
    if (geometry.prepareRender(renderer, pass, false, message) && renderer.beginDraw(colorShader, geometryShader))
    {
        if (pass == graphics::GeometryType::triangles)
            geometry.renderTriangles(renderer, side);
        else
            geometry.render(renderer, pass, 1);
        renderer.endDraw();
        drawn = true;
    }
    if (entersCamera)
        renderer.leaveCamera();
    return drawn;
}

void renderElement(LayerInterpreter& interpreter, GraphicsRenderer& renderer, Renderable& element)
{
    element.beginTiming();
    try
    {
        element.render3d(renderer, interpreter);
    }
    catch (...)
    {
        element.endTiming();
        throw;
    }
    element.endTiming();
}
} // namespace kavel
