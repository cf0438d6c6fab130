#include <KavelSDK/Device/VideoOutputDevice.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/ReadScale.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Type/RenderingQuality.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/VariableDependencies.h>

#include <glm/gtc/matrix_transform.hpp>

namespace kavel
{
VideoSignalMonitor::VideoSignalMonitor()
{
    blackTexture.color.setValue(0.0, 0.0, 0.0, 1.0);
    whiteTexture.color.setValue(1.0, 1.0, 1.0, 1.0);
}

void VideoSignalMonitor::loadTestPattern()
{
    LayerGenerator* pattern = testPattern.get();
    if (pattern == nullptr || pattern->isLoaded())
        return;
    Engine* engine = findEngine(this);
    pattern->preloadAndActivate(engine, false);
    if (engine != nullptr)
        pattern->callUpdate(engine->renderingContext.frameInformation);
}

Texture* VideoSignalMonitor::process(graphics::GraphicsContext* context, Texture* texture)
{
    loadTestPattern();
    if (!freeze.getValue())
    {
        frozenFrameRenderer.release();
        return selectTexture(texture);
    }
    if (!frozenFrameRenderer.outputTextures.empty())
        return frozenFrameRenderer.outputTextures.front().get();
    return captureFrame(context, texture);
}

Texture* VideoSignalMonitor::captureFrame(graphics::GraphicsContext* context, Texture* texture)
{
    if (frozenFrameRenderer.context == nullptr)
    {
        if (context == nullptr)
            return nullptr;
        // One colour target with alpha and a depth target, at the renderer's
        // own size: the monitor does not know the size of the signal.
        const glm::ivec2 size = frozenFrameRenderer.getResolution();
        frozenFrameRenderer.configure(RenderingQuality(), glm::vec2(size), true, true);
        frozenFrameRenderer.initialize(context, this, juce::String(), false);
    }
    Texture* chosen = selectTexture(texture);
    if (chosen == nullptr || !frozenFrameRenderer.bindFrameBuffer())
        return nullptr;
    frozenFrameRenderer.beginRender(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), true);
    GraphicsRenderer& renderer = *frozenFrameRenderer.renderer;
    renderer.pushBlendingMode(BlendingMode::replace);
    renderer.drawTexture(chosen, 1.0);
    renderer.popBlendingMode();
    return frozenFrameRenderer.endRenderToTexture(-1);
}

Texture* VideoSignalMonitor::selectTexture(Texture* texture)
{
    Texture* chosen = nullptr;
    switch (signalMode.getValue())
    {
        case VideoSignalMode::testPattern:
            chosen = testPattern.get() != nullptr ? testPattern->updateTexture() : &whiteTexture;
            break;
        case VideoSignalMode::black: chosen = &blackTexture; break;
        case VideoSignalMode::white: chosen = &whiteTexture; break;
        default: return texture;
    }
    outputTexture.setDecoratedTexture(chosen, false);
    if (texture != nullptr)
    {
        // A monitor inside an element shows only the overlays of that
        // element, not those of whatever else drew into the signal.
        if (const auto* element = dynamic_cast<const Element*>(getOwner()))
            outputTexture.addHelpersFromInside(texture, element);
        else
            outputTexture.addHelpersFrom(texture);
    }
    return &outputTexture;
}

void VideoSignalMonitor::update(const FrameInformation& frame)
{
    if (LayerGenerator* pattern = testPattern.get(); pattern != nullptr && pattern->isLoaded())
        pattern->callUpdate(frame);
}

void VideoSignalMonitor::release()
{
    frozenFrameRenderer.release();
    if (LayerGenerator* pattern = testPattern.get(); pattern != nullptr && pattern->isLoaded())
        pattern->deactivateAndUnload();
}

void VideoSignalMonitor::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &freeze && freeze.getValue() && isRenderingServiceThread())
        frozenFrameRenderer.release();
    Object::variableChanged(variable, origin);
}

VideoOutputDevice::VideoOutputDevice()
{
    fitPosition.setPoint({0.5f, 0.5f}, false);
    transparentTexture.color.setValue(0.0, 0.0, 0.0, 0.0);
}

VideoOutputDevice::VideoOutputDevice(const DeviceIdentifier& deviceIdentifier) : Device(deviceIdentifier)
{
    fitPosition.setPoint({0.5f, 0.5f}, false);
    transparentTexture.color.setValue(0.0, 0.0, 0.0, 0.0);
}

VideoOutputDevice::VideoOutputDevice(graphics::GraphicsContext* context, const DeviceIdentifier& deviceIdentifier)
    : VideoOutputDevice(deviceIdentifier)
{
    graphicsContext = context;
}

void VideoOutputDevice::render(GraphicsRenderer& renderer, Texture* texture, const glm::vec2& textureResolution)
{
    Texture& source = texture != nullptr ? *texture : transparentTexture;
    Texture& fitted = fitSourceTexture(source, textureResolution);
    const glm::mat4 fit =
        computeFitMatrix(textureResolution, getResolution(), fitMode.getValue(), fitPosition.getPoint());
    // A fit that places the source over the whole output, unmoved, never
    // looks outside it: the source itself shows the same, without the
    // transform, the mask and the wrap modes of the fitted read.
    Texture& read = fit == glm::mat4(1.0f) ? source : fitted;
    Texture* shown = signalMonitor.process(renderer.getGraphicsContext(), &read);
    if (shown == nullptr)
        return;
    // The outputs present at their resolution, so the fit alone says how
    // the source's pictures are read.
    const ScopedMagnifiedReads reads(renderer.getGraphicsContext(),
                                     shown == &read && textureDrawMagnifiesOrKeepsScale(source, fit, getResolution()));
    present(renderer, *shown);
}

Texture& VideoOutputDevice::fitSourceTexture(Texture& texture, const glm::vec2& textureResolution)
{
    positionModifier.inputTexture.set(&texture, true);
    const glm::mat4 fit =
        computeFitMatrix(textureResolution, getResolution(), fitMode.getValue(), fitPosition.getPoint());
    // The modifier looks its input up where each output position came from,
    // so it takes the inverse. The x-y homography keeps the translation that
    // an upper-left 3 × 3 block would drop: with it, a source shown 1:1 and
    // centred would be shifted into a corner.
    fitTransform.matrix.setMatrix(mat4ToXYHomography(glm::inverse(fit)));
    positionModifier.maskTexture.set(&fullMask, true);
    positionModifier.transform.set(&fitTransform, true);
    positionModifier.wrapModes.setAll(FrameWrapMode::transparent);
    return positionModifier;
}

void VideoOutputDevice::update(const FrameInformation& frame)
{
    Device::update(frame);
    signalMonitor.update(frame);
}

void VideoOutputDevice::deinitialize()
{
    signalMonitor.release();
    Device::deinitialize();
}

bool VideoOutputDevice::declareVariableDependencies(const qix::Object* variable,
                                                    qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &fitPosition)
    {
        declarator.declare(const_cast<FitMode*>(&fitMode));
        if (fitMode.getValue() == FitMode::stretch)
            return false;
    }
    return Device::declareVariableDependencies(variable, declarator);
}

glm::vec2 VideoOutputDevice::getResolution() const
{
    return {static_cast<float>(resolution.width.getValue()), static_cast<float>(resolution.height.getValue())};
}

RasterizedVideoOutputDevice::~RasterizedVideoOutputDevice() = default;

void RasterizedVideoOutputDevice::present(GraphicsRenderer& renderer, Texture& texture)
{
    const glm::ivec2 size = resolution.getResolution();
    if (textureEncoder == nullptr || textureEncoder->getResolution() != size)
        createTextureEncoder();
    std::vector<graphics::Color2dBuffer*> images;
    if (textureEncoder != nullptr)
        images = textureEncoder->encode(texture);
    sendFrame(renderer, images);
}

void RasterizedVideoOutputDevice::deinitialize()
{
    VideoOutputDevice::deinitialize();
    textureEncoder.reset();
}

void drawTextureInWindow(GraphicsRenderer& renderer, Texture* texture, const glm::vec2& position, const glm::vec2& size,
                         const glm::vec2& windowSize, double opacity)
{
    if (!(windowSize.x > 0.0f && windowSize.y > 0.0f))
        return;
    // The unit square onto the rectangle, in window coordinates from 0 to 1.
    const glm::mat4 window = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(position / windowSize, 0.0f)),
                                        glm::vec3(size / windowSize, 1.0f));
    renderer.pushWindowMatrix(window);
    renderer.pushBlendingMode(BlendingMode::replace);
    renderer.pushDepthState(false, false);
    renderer.drawTexture(texture, opacity);
    renderer.popDepthState();
    renderer.popBlendingMode();
    renderer.popWindowMatrix();
}
} // namespace kavel
