#include <KavelSDK/Engine/RenderingPipeGraphicsOutput.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GraphicsContext.h>
#include <graphics/PixelBuffer.h>
#include <graphics/PixelFormat.h>

namespace kavel
{
RenderingPipeGraphicsOutput::RenderingPipeGraphicsOutput()
{
    frameBufferRenderer.parameters.addRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                                   graphics::PixelFormat::createStandard(true),
                                                   graphics::CubeFace::positiveX);
}

RenderingPipeGraphicsOutput::~RenderingPipeGraphicsOutput()
{
    // The images share the CPU buffers' memory: outputs of the same uid
    // elsewhere must not draw them once the buffers are gone.
    if (cpuBuffers[0] || cpuBuffers[1])
        resetSharedImages();
}

bool RenderingPipeGraphicsOutput::create(qix::ExecutionContext&)
{
    frameBufferRenderer.initialize(graphics::getGraphicsContext(), this, "Rendering Pipe", false);
    return true;
}

void RenderingPipeGraphicsOutput::destroy(qix::ExecutionContext&)
{
    frameBufferRenderer.release();
    resetSharedImages();
}

void RenderingPipeGraphicsOutput::resetSharedImages()
{
    for (size_t slot = 0; slot < cpuBuffers.size(); ++slot)
    {
        SharedImage& shared = getSharedImage(slot);
        const juce::ScopedLock held(shared.lock);
        shared.image = juce::Image();
        shared.serialNumber = 0;
    }
    for (qix::Ref<graphics::OwnedColor2dBuffer>& buffer : cpuBuffers)
        buffer = nullptr;
}

void RenderingPipeGraphicsOutput::renderFrame(graphics::GraphicsContext& context)
{
    graphics::GraphicsOutputCallback* drawing = callback.get();
    if (drawing != nullptr && !drawing->isReadyToRender())
        return;
    const auto [width, height] = getSize();
    if (width <= 0 || height <= 0)
        return;

    frameBufferRenderer.setResolution(width, height);
    context.resetRenderState();
    bool recreated = false;
    if (frameBufferRenderer.bindFrameBuffer(&recreated))
    {
        frameBufferRenderer.beginRender(glm::vec4(0.0f), true);
        if (drawing != nullptr)
            drawing->render(context, *this);
        frameBufferRenderer.endRender(-1);
    }
    if (recreated)
        resetSharedImages();

    if (frameBufferRenderer.outputTextures.empty())
        return;
    graphics::Pixel2dBuffer* pixels = frameBufferRenderer.outputTextures.front()->sampler.getPixelBuffer();
    if (pixels == nullptr)
        return;

    publishToCurrentSlot([this, pixels](SharedImage& shared, size_t slot) {
        qix::Ref<graphics::OwnedColor2dBuffer>& buffer = cpuBuffers[slot];
        const bool made = !buffer;
        if (made)
            buffer = new graphics::OwnedColor2dBuffer(graphics::PixelFormat::createStandard(true), pixels->getWidth(),
                                                      pixels->getHeight());
        pixels->downloadTo(*buffer);
        if (made)
            shared.image = graphics::Color2dBuffer::createJuceImage(*buffer, juce::Image::ARGB);
        ++publishedFrames;
        shared.serialNumber = static_cast<int32_t>(publishedFrames);
    });
}
} // namespace kavel
