#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/FrameBuffer.h>
#include <graphics/GraphicsContext.h>

#include <qix/core/ExecutionContext.h>

#include <glm/matrix.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kavel
{
namespace
{
// Touched on the rendering-service thread only.
std::set<FrameBufferRenderer*>& liveFrameBufferRenderers()
{
    static std::set<FrameBufferRenderer*> renderers;
    return renderers;
}

double downSamplingFactor(int64_t factor)
{
    return 1.0 / static_cast<double>(int64_t{1} << std::clamp<int64_t>(factor, 0, 6));
}
} // namespace

int roundedPixels(double size)
{
    if (!(size > -1.0e9))
        return 0;
    if (size > static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(size > 0.0 ? size + 0.5 : size - 0.5);
}

int truncatedPixels(float size)
{
    if (!(size > -1.0e9f))
        return 0;
    if (size >= static_cast<float>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(size);
}

juce::String getOwnerDescription(const qix::Object* owner)
{
    if (owner == nullptr)
        return {};
    if (const auto* element = dynamic_cast<const Element*>(owner))
        return element->getPath();
    if (dynamic_cast<const Engine*>(owner) != nullptr)
        return "<Engine>";
    return owner->getFriendlyName();
}

FrameBufferRenderer::FrameBufferRenderer() : parameters(1920, 1080, 1, false)
{
    registerIfOnRenderingThread();
}

FrameBufferRenderer::FrameBufferRenderer(const FrameBufferRenderer& other)
    : context(other.context), parameters(1920, 1080, 1, false), skipFlush(other.skipFlush)
{
    owner.set(other.owner.get(), false);
    other.parameters.copyTo(parameters);
    registerIfOnRenderingThread();
}

FrameBufferRenderer::~FrameBufferRenderer()
{
    release();
    if (registered)
        liveFrameBufferRenderers().erase(this);
    // The renderer may be kept by someone else: it no longer draws here.
    if (renderer)
        renderer->setFrameBufferRenderer(nullptr);
}

void FrameBufferRenderer::registerIfOnRenderingThread()
{
    if (isRenderingServiceThread())
    {
        liveFrameBufferRenderers().insert(this);
        registered = true;
    }
}

const std::set<FrameBufferRenderer*>& FrameBufferRenderer::getLiveFrameBufferRenderers()
{
    return liveFrameBufferRenderers();
}

void FrameBufferRenderer::invalidateAll()
{
    for (FrameBufferRenderer* renderer : liveFrameBufferRenderers())
        renderer->lastRenderedFrame = -1;
}

void FrameBufferRenderer::initialize(graphics::GraphicsContext* graphicsContext, qix::Object* ownerObject,
                                     const juce::String& newName, bool createNow)
{
    name = newName.isNotEmpty() ? newName : getOwnerDescription(ownerObject);
    if (context == nullptr)
        context = graphicsContext;
    owner.set(ownerObject, true);
    if (!renderer && context != nullptr)
    {
        renderer = ConcreteGraphicsRenderer::create(*context);
        if (renderer)
            renderer->setFrameBufferRenderer(this);
    }
    if (createNow && frameBuffer == nullptr && context != nullptr)
        createFrameBuffer();
}

void FrameBufferRenderer::createFrameBuffer()
{
    juce::String errorText;
    frameBuffer = context->createResampledFrameBuffer(parameters, errorText, name);
    if (frameBuffer != nullptr)
        frameBuffer->setOwnerObject(owner.get());
    else if (!creationFailureReported && errorText.isNotEmpty())
    {
        creationFailureReported = true;
        qix::getCurrentExecutionContext().error(errorText);
    }
}

void FrameBufferRenderer::configure(const RenderingQuality& quality, const glm::vec2& size, bool withAlpha,
                                    bool withDepth)
{
    const double horizontal = downSamplingFactor(quality.downSampling.width.getValue());
    const double vertical = downSamplingFactor(quality.downSampling.height.getValue());
    const int width = std::max(1, roundedPixels(static_cast<double>(size.x) * horizontal));
    const int height = std::max(1, roundedPixels(static_cast<double>(size.y) * vertical));
    setResolution(width, height);
    parameters.multiSampling.setValue(quality.multiSampling.getValue());
    parameters.enableMipMapping.setValue(quality.enableMipMapping.getValue());

    const int64_t components = withAlpha ? graphics::PixelComponents::colorWithAlpha : graphics::PixelComponents::color;
    auto* color = parameters.renderTargets.isEmpty()
                      ? nullptr
                      : dynamic_cast<graphics::ColorRenderTargetParameters*>(parameters.renderTargets[0]);
    if (color != nullptr)
    {
        color->components.setValue(components);
        color->type.setValue(quality.pixelType.getValue());
    }
    else
    {
        parameters.renderTargets.clear(true);
        parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer, components,
                                        quality.pixelType.getValue(), true, true, graphics::CubeFace::positiveX);
    }

    if (withDepth)
    {
        if (parameters.renderTargets.size() < 2
            || dynamic_cast<graphics::DepthRenderTargetParameters*>(parameters.renderTargets[1]) == nullptr)
            parameters.addDepthRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                            graphics::DepthPixelType::clamped24Bits, true,
                                            graphics::CubeFace::positiveX);
    }
    else if (parameters.renderTargets.size() > 1)
        parameters.renderTargets.resize(1, true);

    setSamplingParameters(quality.samplingParameters);
}

void FrameBufferRenderer::setResolution(int width, int height)
{
    parameters.width.setValue(width, true);
    parameters.height.setValue(height, true);
}

glm::ivec2 FrameBufferRenderer::getResolution() const
{
    return {parameters.width.getValue(), parameters.height.getValue()};
}

void FrameBufferRenderer::setSamplingParameters(const graphics::SamplingParameters& samplingParameters)
{
    // Asked every frame with the same parameters: only a change is copied.
    const auto take = [&](graphics::SamplingParameters& held) {
        if (&held != &samplingParameters && !samplingParameters.equals(held))
            samplingParameters.copyTo(held);
    };
    for (const std::unique_ptr<Sampler2dTexture>& texture : outputTextures)
        take(texture->sampler.samplingParameters);
    take(depthMap.sampler.samplingParameters);
    take(outputSampling);
    outputSamplingGiven = true;
}

bool FrameBufferRenderer::bindFrameBuffer(bool* recreated)
{
    if (recreated != nullptr)
        *recreated = false;
    if (parameters.width.getValue() <= 0 || parameters.height.getValue() <= 0 || context == nullptr || !renderer)
        return false;
    if (frameBuffer != nullptr && frameBuffer->getParameters().equals(parameters))
        return frameBuffer->bind();
    context->destroyResampledFrameBuffer(frameBuffer);
    createFrameBuffer();
    if (recreated != nullptr)
        *recreated = true;
    return frameBuffer != nullptr && frameBuffer->bind();
}

void FrameBufferRenderer::beginRender(const glm::vec4& color, bool clearDepth)
{
    if (context == nullptr)
        return;
    context->setTargetFrameBuffer(frameBuffer);
    const graphics::GraphicsColor clearColor{color.r, color.g, color.b, color.a};
    if (clearDepth)
        context->clearColorAndDepthBuffers(clearColor);
    else
        context->clearColorBuffer(clearColor);
    if (renderer)
    {
        renderer->clearHelpers();
        renderer->setCamera(glm::mat4(1.0f), glm::mat4(1.0f), nullptr);
    }
}

void FrameBufferRenderer::endRender(int64_t stamp)
{
    int64_t flushStrategy = FlushStrategy::none;
    if (const Engine* engine = skipFlush ? nullptr : findEngine(owner.get()))
        flushStrategy = engine->configuration.general.flushStrategy.getValue();
    if (context != nullptr && flushStrategy == FlushStrategy::beforeFrameBufferRender)
        context->flush();
    if (frameBuffer != nullptr)
        frameBuffer->unbind();
    if (context != nullptr && flushStrategy == FlushStrategy::afterFrameBufferRender)
        context->flush();

    lastRenderedFrame = stamp;

    GraphicsRenderer* drawing = renderer.get();
    size_t colorTextures = 0;
    int depthTextures = 0;
    for (int j = 0; j < parameters.renderTargets.size(); ++j)
    {
        graphics::RenderTargetParameters* target = parameters.renderTargets[j];
        const int64_t targetType = target->targetType.getValue();
        const bool pixel2d = targetType == graphics::RenderTargetType::pixel2dBuffer;
        const bool cubeMap = targetType == graphics::RenderTargetType::cubeMap;
        graphics::Pixel2dBuffer* buffer2d =
            pixel2d && frameBuffer != nullptr ? frameBuffer->getRenderTargetPixel2dBuffer(j) : nullptr;
        graphics::PixelCubeMapBuffer* cubeBuffer =
            cubeMap && frameBuffer != nullptr ? frameBuffer->getRenderTargetPixelCubeMapBuffer(j) : nullptr;
        if (dynamic_cast<graphics::ColorRenderTargetParameters*>(target) != nullptr)
        {
            if (pixel2d)
            {
                while (outputTextures.size() <= colorTextures)
                {
                    outputTextures.push_back(std::make_unique<Sampler2dTexture>());
                    if (outputSamplingGiven)
                        outputSampling.copyTo(outputTextures.back()->sampler.samplingParameters);
                }
                Sampler2dTexture& texture = *outputTextures[colorTextures++];
                texture.setPixelBuffer(buffer2d);
                texture.redirectedHelpersHost = drawing;
            }
            else if (cubeMap)
                colorCubeMap.setPixelBuffer(cubeBuffer);
        }
        else if (dynamic_cast<graphics::DepthRenderTargetParameters*>(target) != nullptr)
        {
            if (pixel2d)
            {
                depthMap.setPixelBuffer(buffer2d);
                const glm::mat4 projection = drawing != nullptr ? drawing->getProjectionMatrix() : glm::mat4(1.0f);
                depthMap.projectionMatrix.setMatrix(projection);
                depthMap.inverseProjectionMatrix.setMatrix(glm::inverse(projection));
                ++depthTextures;
            }
            else if (cubeMap)
                depthCubeMap.setPixelBuffer(cubeBuffer);
        }
    }
    if (depthTextures == 0)
        depthMap.setPixelBuffer(nullptr);
}

Sampler2dTexture* FrameBufferRenderer::endRenderToTexture(int64_t stamp)
{
    endRender(stamp);
    return outputTextures.empty() ? nullptr : outputTextures.front().get();
}

Sampler2dTexture* FrameBufferRenderer::renderTexture(Texture* texture)
{
    if (!bindFrameBuffer())
    {
        outputTextures.clear();
        return nullptr;
    }
    renderer->clearHelpers();
    renderer->drawTexture(texture, 1.0);
    return endRenderToTexture(-1);
}

const std::vector<std::unique_ptr<Sampler2dTexture>>&
FrameBufferRenderer::renderFullScreen(graphics::FragmentShader& shader)
{
    if (!bindFrameBuffer())
        outputTextures.clear();
    else
    {
        renderer->drawFullScreen(shader);
        endRender(-1);
    }
    return outputTextures;
}

void FrameBufferRenderer::release()
{
    outputTextures.clear();
    depthMap.setPixelBuffer(nullptr);
    if (frameBuffer != nullptr && context != nullptr)
        context->destroyResampledFrameBuffer(frameBuffer);
    lastRenderedFrame = -1;
}

Sampler2dDepthMap* DepthRenderer::render(qix::Object* source, const glm::vec2& size)
{
    const int64_t stamp = getRenderStamp(source);
    const bool unchanged = stamp == lastRenderedFrame && static_cast<float>(parameters.width.getValue()) == size.x
                           && static_cast<float>(parameters.height.getValue()) == size.y;
    if (!rendering && !unchanged)
    {
        rendering = true;
        if (parameters.renderTargets.isEmpty())
            parameters.addDepthRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                            graphics::DepthPixelType::clamped24Bits, true,
                                            graphics::CubeFace::positiveX);
        setResolution(truncatedPixels(size.x), truncatedPixels(size.y));
        if (bindFrameBuffer())
        {
            context->clearDepthBuffer();
            renderer->clearHelpers();
            renderContent(source);
            endRender(stamp);
        }
        // Also after a failed bind, or the next call would never render.
        rendering = false;
    }
    return depthMap.sampler.getPixelBuffer() != nullptr ? &depthMap : nullptr;
}

Sampler2dTexture* UVRenderer::render(qix::Object* source, const glm::vec2& size, Texture* inputTexture)
{
    const int64_t stamp = getRenderStamp(source, size, inputTexture);
    const bool unchanged = stamp == lastRenderedFrame && static_cast<float>(parameters.width.getValue()) == size.x
                           && static_cast<float>(parameters.height.getValue()) == size.y;
    if (!rendering && !unchanged)
    {
        rendering = true;
        if (parameters.renderTargets.isEmpty())
            parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer, graphics::PixelComponents::color,
                                            graphics::PixelType::hdr16Bits, true, true, graphics::CubeFace::positiveX);
        setResolution(truncatedPixels(size.x), truncatedPixels(size.y));
        if (bindFrameBuffer())
        {
            beginRender(glm::vec4(0.0f), false);
            renderer->clearHelpers();
            renderContent(source);
            endRender(stamp);
        }
        // Also after a failed bind, or the next call would never render.
        rendering = false;
    }
    return outputTextures.empty() ? nullptr : outputTextures.front().get();
}

ApplyUVMapTexture* UVRenderer::applyUVMap(qix::Object* source, const glm::vec2& size, Texture* inputTexture,
                                          Texture* maskTexture, Texture* backgroundTexture)
{
    Sampler2dTexture* uvMap = render(source, size, inputTexture);
    if (uvMap == nullptr)
        return nullptr;
    GraphicsStandardResources* resources = renderer ? renderer->getStandardResources() : nullptr;
    if (maskTexture == nullptr && resources != nullptr)
        maskTexture = &resources->fullMaskTexture;
    if (backgroundTexture == nullptr && resources != nullptr)
        backgroundTexture = &resources->transparentTexture;
    applyUVMapTexture.maskTexture.set(maskTexture, true);
    applyUVMapTexture.backgroundTexture.set(backgroundTexture, true);
    applyUVMapTexture.inputTexture.set(inputTexture, true);
    applyUVMapTexture.uvMapTexture.set(uvMap, true);
    return &applyUVMapTexture;
}
} // namespace kavel
