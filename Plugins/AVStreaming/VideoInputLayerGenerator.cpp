#include <Plugins/AVStreaming/VideoInputLayerGenerator.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/PixelFormat.h>

namespace kavel
{
VideoInputLayerGenerator::VideoInputLayerGenerator() = default;

VideoInputLayerGenerator::~VideoInputLayerGenerator()
{
    unobserveAll();
}

qix::Object* VideoInputLayerGenerator::observedVideoInputs() const
{
    return engine != nullptr ? &engine->configuration.videoInputs : nullptr;
}

void VideoInputLayerGenerator::resolveDevice()
{
    videoInputDevice.set(device.getVideoInputDevice(), false);
}

void VideoInputLayerGenerator::updateSourceResolutionFromDevice()
{
    const VideoInputDevice* input = videoInputDevice.get();
    const int width = input != nullptr ? static_cast<int>(input->size.width.getValue()) : 0;
    const int height = input != nullptr ? static_cast<int>(input->size.height.getValue()) : 0;
    if (width != sourceResolution.width.getValue() || height != sourceResolution.height.getValue())
        setSourceResolution(width, height);
}

Texture* VideoInputLayerGenerator::getSourceTexture()
{
    updateSourceResolutionFromDevice();
    VideoInputDevice* input = videoInputDevice.get();
    Texture* texture = input != nullptr ? input->getTexture() : nullptr;
    if (texture == nullptr || !render.getValue())
        return texture;
    frameBufferRenderer.setResolution(static_cast<int>(input->size.width.getValue()),
                                      static_cast<int>(input->size.height.getValue()));
    if (!frameBufferRenderer.bindFrameBuffer())
        return texture;
    frameBufferRenderer.renderer->clearHelpers();
    frameBufferRenderer.renderer->drawTexture(texture, 1.0);
    if (Texture* copied = frameBufferRenderer.endRenderToTexture(-1))
        return copied;
    return texture;
}

uint64_t VideoInputLayerGenerator::getChangeCount() const
{
    const VideoInputDevice* input = videoInputDevice.get();
    const uint64_t frames = input != nullptr ? static_cast<uint64_t>(input->frameCountAndRate.count.getValue()) : 0;
    return Element::getChangeCount() + frames + 1;
}

void VideoInputLayerGenerator::update(const FrameInformation& frame)
{
    updateSourceResolutionFromDevice();
    ExternalResolutionLayerGenerator::update(frame);
}

bool VideoInputLayerGenerator::onPreload()
{
    engine = getEngine();
    if (qix::Object* inputs = observedVideoInputs())
        observe(inputs, false);
    frameBufferRenderer.initialize(getGraphicsContext(), this, "Video Input", false);
    if (frameBufferRenderer.parameters.renderTargets.size() == 0)
        frameBufferRenderer.parameters.addRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                                       graphics::PixelFormat(graphics::PixelColorSpace::rgb,
                                                                             graphics::PixelFormat::bottomToTopFlag, 0,
                                                                             qix::BufferComponentType::int8, 0),
                                                       graphics::CubeFace::positiveX);
    frameBufferRenderer.parameters.enableMipMapping.setValue(true, false);
    resolveDevice();
    return ExternalResolutionLayerGenerator::onPreload();
}

void VideoInputLayerGenerator::onUnload()
{
    ExternalResolutionLayerGenerator::onUnload();
    unobserveAll();
    frameBufferRenderer.release();
    image.releaseImage();
}

void VideoInputLayerGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (origin == &device && isRenderingServiceThread())
        resolveDevice();
    ExternalResolutionLayerGenerator::variableChanged(variable, origin);
}

void VideoInputLayerGenerator::objectChanged(qix::Object* observed, qix::Object* /*origin*/)
{
    if (videoInputDevice.get() == nullptr && engine != nullptr && isRenderingServiceThread()
        && observed == observedVideoInputs())
        resolveDevice();
}
} // namespace kavel
