#include <KavelSDK/Layer/Shape2d.h>

#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Layer/Canvas.h>

#include <algorithm>

namespace kavel
{
namespace
{
// A canvas computed from a document can give any float: held within what a
// pixel count holds, NaN and negatives as none.
int canvasPixels(float size)
{
    return std::max(0, truncatedPixels(size));
}
} // namespace

Shape2dSdf* ShaderBased2dShape::getShape2dSdf()
{
    Shape2dSdf* sdf = getShader();
    if (sdf == nullptr)
        return nullptr;
    const glm::vec2 size = CanvasProvider::findCanvas(this).getResolution();
    sdf->resolution.width.setValue(canvasPixels(size.x), true);
    sdf->resolution.height.setValue(canvasPixels(size.y), true);
    return sdf;
}
} // namespace kavel
