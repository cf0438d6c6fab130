#include <KavelSDK/VideoProcessor/VideoPostProcessor.h>

#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Layer/EnclosingObject.h>
#include <KavelSDK/VideoProcessor/ProcessorCompo.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <graphics/GraphicsEnumerations.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// The processor composition the post-processor works for: its owner or the
// nearest one above it.
ProcessorCompo* findProcessorCompo(const qix::Object* object)
{
    if (object == nullptr || ProcessorCompo::getStaticClass() == nullptr)
        return nullptr;
    return findEnclosing<ProcessorCompo>(object);
}
} // namespace

// --- RenderedVideoPostProcessor ---------------------------------------------------------

void RenderedVideoPostProcessor::prepare()
{
    frameBufferRenderer.initialize(getGraphicsContext(), this, juce::String(), false);
    graphics::FrameBufferParameters& parameters = frameBufferRenderer.parameters;
    bool hasColorTarget = false;
    for (int i = 0; i < parameters.renderTargets.size() && !hasColorTarget; ++i)
        hasColorTarget = dynamic_cast<graphics::ColorRenderTargetParameters*>(parameters.renderTargets[i]) != nullptr;
    if (!hasColorTarget)
    {
        const graphics::ColorRenderTargetParameters defaults;
        parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer, defaults.components.getValue(),
                                        defaults.type.getValue(), true, true, graphics::CubeFace::positiveX);
    }
    isReady = frameBufferRenderer.context != nullptr;
}

Texture* RenderedVideoPostProcessor::process(VideoRasterizer& rasterizer, Texture* color, DepthMap* /*depth*/)
{
    if (!isReady)
        prepare();
    if (!isReady || !frameBufferRenderer.renderer)
        return color;
    const glm::vec2 size = rasterizer.getResolution();
    const int width = truncatedPixels(size.x);
    const int height = truncatedPixels(size.y);
    if (height < 1)
        return color;
    if (!frameBufferRenderer.bindFrameBuffer())
        return color;
    frameBufferRenderer.beginRender(glm::vec4(0.0f), false);
    // The frame buffer is bound for this call: a new size counts from the next.
    frameBufferRenderer.setResolution(width, height);
    render(*frameBufferRenderer.renderer, rasterizer, color);
    return frameBufferRenderer.endRenderToTexture(-1);
}

// --- MouseCrossVideoPostProcessor ---------------------------------------------------------

void MouseCrossVideoPostProcessor::render(GraphicsRenderer& renderer, VideoRasterizer& rasterizer, Texture* texture)
{
    renderer.drawTexture(texture, 1.0);
    const glm::vec2 size = rasterizer.getResolution();
    const float w = size.x;
    const float h = size.y;
    const ProcessorCompo* compo = findProcessorCompo(this);
    if (compo == nullptr)
        return;
    GraphicsStandardResources* resources = renderer.getStandardResources();
    if (resources == nullptr)
        return;
    const glm::vec2 mouse = compo->mousePosition.getVector();
    // The centre of the pixel under the pointer.
    const float px = std::floor(mouse.x * w) + 0.5f;
    const float py = std::floor(mouse.y * h) + 0.5f;
    const bool insideX = mouse.x >= 0.0f && mouse.x <= 1.0f;
    const bool insideY = mouse.y >= 0.0f && mouse.y <= 1.0f;
    // Coordinates in pixels.
    const glm::mat4 toPixels = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / w, 1.0f / h, 1.0f));

    if (renderer.beginDraw(*resources->getUniformColorShader(glm::vec4(0.2f, 1.0f, 0.0f, 1.0f)), nullptr))
    {
        renderer.pushWindowMatrix(toPixels);
        if (insideX)
            renderer.drawLine(glm::vec3(px, 0.0f, 0.0f), glm::vec3(px, h, 0.0f));
        if (insideY)
            renderer.drawLine(glm::vec3(0.0f, py, 0.0f), glm::vec3(w, py, 0.0f));
        // The frame runs through the centres of the outermost pixels: on the
        // target's border half of it would fall outside. Each edge leaves
        // its last pixel to the next one.
        const glm::vec3 corners[] = {
            {0.5f, 0.5f, 0.0f}, {w - 0.5f, 0.5f, 0.0f}, {w - 0.5f, h - 0.5f, 0.0f}, {0.5f, h - 0.5f, 0.0f}};
        for (int i = 0; i < 4; ++i)
            renderer.drawLine(corners[i], corners[(i + 1) % 4]);
        renderer.popWindowMatrix();
        renderer.endDraw();
    }
    if (!insideX || !insideY)
        return;
    if (renderer.beginDraw(*resources->getUniformColorShader(glm::vec4(0.0f, 1.0f, 1.0f, 1.0f)), nullptr))
    {
        // Outside a camera lines are placed by the window matrices alone. A
        // line that ends inside the pixel it starts from draws nothing, so
        // the dot runs from the pointer's pixel centre past its edge.
        renderer.pushWindowMatrix(toPixels);
        renderer.drawLine(glm::vec3(px, py, 0.0f), glm::vec3(px, std::max(py - 0.6f, 0.0f), 0.0f));
        renderer.popWindowMatrix();
        renderer.endDraw();
    }
}

uint64_t MouseCrossVideoPostProcessor::getChangeCount() const
{
    const uint64_t own = RenderedVideoPostProcessor::getChangeCount();
    const ProcessorCompo* compo = findProcessorCompo(this);
    return compo != nullptr ? own + compo->mousePosition.getNumChanges() : own;
}
} // namespace kavel
