#include <KavelSDK/VideoProcessor/VideoRasterizerInfoMap.h>

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Project/Setup.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/Type/VectorMath.h>
#include <KavelSDK/VideoProcessor/VideoRasterizer.h>

#include <graphics/FrameBuffer.h>
#include <graphics/GraphicsContext.h>

#include <qix/values/Number.h>

#include <algorithm>

namespace kavel
{
namespace
{
// Clears a flag however the scope is left.
class ClearOnExit
{
public:
    explicit ClearOnExit(bool& flagToClear) : flag(flagToClear) { flag = true; }
    ~ClearOnExit() { flag = false; }
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;

private:
    bool& flag;
};

// Whether the owner is a content map that asks for its picture before the
// frame's outputs are drawn.
bool wantsPrepassRendering(const qix::Object* owner)
{
    if (!isOfClassNamed(owner, "ContentMap"))
        return false;
    const auto* prepass = dynamic_cast<const qix::Boolean*>(owner->getVariableByName("prepassRendering"));
    return prepass != nullptr && prepass->getValue();
}

// A scene shown by a content map, none of whose renderables is active: the
// map has no signal to show.
bool isSceneWithoutSignal(const Renderable* content, const VideoRasterizer& rasterizer)
{
    const auto* scene = dynamic_cast<const Scene*>(content);
    if (scene == nullptr || !isOfClassNamed(rasterizer.getOwner(), "ContentMap"))
        return false;
    for (int i = 0; i < scene->renderables.size(); ++i)
        if (const Renderable* r = scene->renderables[i]; r != nullptr && r->isActivationOn())
            return false;
    return true;
}

int truncatedTexels(float size)
{
    return size >= 1.0f ? static_cast<int>(std::min(size, 1.0e9f)) : 0;
}
} // namespace

VideoRasterizerInfo::VideoRasterizerInfo()
{
    extractedTexture.transform.set(&extractTransform, false);
}

VideoRasterizerInfoMap::VideoRasterizerInfoMap() = default;

VideoRasterizerInfoMap::~VideoRasterizerInfoMap()
{
    clear(false);
}

void VideoRasterizerInfoMap::setOwner(graphics::GraphicsContext* context, qix::Object* owner)
{
    graphicsContext = context;
    ownerObject = owner;
}

VideoRasterizerInfo& VideoRasterizerInfoMap::getInfo(VideoRasterizer& rasterizer)
{
    if (VideoRasterizerInfo* info = find(&rasterizer))
        return *info;
    auto* info = new VideoRasterizerInfo();
    set(&rasterizer, info, false);
    if (graphicsContext != nullptr && ownerObject != nullptr)
        info->frameBufferRenderer.initialize(graphicsContext, &rasterizer,
                                             getOwnerDescription(ownerObject) + " - " + rasterizer.getFriendlyName(),
                                             false);
    return *info;
}

void VideoRasterizerInfoMap::rasterize(GraphicsRenderer& renderer, VideoRasterizer& rasterizer)
{
    if (contentRenderable.get() == nullptr || !rasterizer.isActivationOn())
        return;
    VideoRasterizerInfo& info = getInfo(rasterizer);
    const qix::Ref<VideoRasterizerInfo> keep(&info);
    if (info.isRasterizing)
    {
        rasterizer.status.set(qix::SuccessState::error, "Cycle in video processors");
        return;
    }
    const ClearOnExit rasterizing(info.isRasterizing);
    rasterizer.rasterize(*this, renderer);
}

int64_t VideoRasterizerInfoMap::computeStamp(const VideoRasterizer& rasterizer, const FrameBufferRenderer& target) const
{
    // Unsigned, so that the sum wraps instead of overflowing.
    uint64_t stamp = target.parameters.getNumChanges() + rasterizer.getChangeCount();
    if (const Renderable* content = contentRenderable.get())
        stamp += content->getChangeCount();
    return static_cast<int64_t>(stamp);
}

void VideoRasterizerInfoMap::markRenderSkipped(const VideoRasterizer& rasterizer) const
{
    // Frame timings show only the renders that happened.
    if (Renderable* content = contentRenderable.get())
        content->frameProfileRendered.setValue(false);
    if (auto* owner = qix::Object::castTo<Element>(rasterizer.getOwner()))
        owner->frameProfileRendered.setValue(false);
}

FrameBufferRenderer& VideoRasterizerInfoMap::renderToTarget(VideoRasterizer& rasterizer, bool forceAlpha)
{
    VideoRasterizerInfo& info = getInfo(rasterizer);
    const qix::Ref<VideoRasterizerInfo> keep(&info);
    FrameBufferRenderer& target = info.frameBufferRenderer;
    // Asked again in the same frame, also from inside its own render: what
    // the target holds now.
    if (info.lastUsedFrame == currentFrame && target.frameBuffer != nullptr
        && target.frameBuffer->getParameters().renderTargets.size() == target.parameters.renderTargets.size())
        return target;
    info.lastUsedFrame = currentFrame;

    Renderable* content = contentRenderable.get();
    const glm::vec4 background = content != nullptr ? content->getBackgroundColor() : glm::vec4(0.0f);
    const bool alpha = forceAlpha || (content != nullptr && background.a != 1.0f && rasterizer.alphaLayer.getValue());
    target.configure(rasterizer.quality, rasterizer.getResolution(), alpha, rasterizer.writesDepth(content));

    const int64_t stamp = computeStamp(rasterizer, target);
    if (target.frameBuffer != nullptr && target.lastRenderedFrame == stamp)
    {
        markRenderSkipped(rasterizer);
        return target;
    }
    if (!target.bindFrameBuffer())
        return target;
    target.beginRender(background, true);
    rasterize(*target.renderer, rasterizer);

    int64_t strategy = FlushStrategy::none;
    if (const Engine* engine = findEngine(&rasterizer))
        strategy = engine->configuration.general.flushStrategy.getValue();
    if (strategy == FlushStrategy::beforePipelineRender && target.context != nullptr)
        target.context->flush();
    target.endRender(stamp);
    if (strategy == FlushStrategy::afterPipelineRender && target.context != nullptr)
        target.context->flush();
    return target;
}

Texture* VideoRasterizerInfoMap::getTexture(VideoRasterizer& rasterizer, bool pixelized, bool suspendHelpers)
{
    if (isSceneWithoutSignal(contentRenderable.get(), rasterizer))
        return getFallbackTexture(rasterizer,
                                  glm::vec4(0.0f, 0.0f, 0.0f, rasterizer.alphaLayer.getValue() ? 0.0f : 1.0f));

    VideoRasterizerInfo& info = getInfo(rasterizer);
    const qix::Ref<VideoRasterizerInfo> keep(&info);
    FrameBufferRenderer* target = nullptr;
    {
        auto* service = dynamic_cast<RenderingService*>(qix::getCurrentService());
        const bool suspend = suspendHelpers && service != nullptr && service->isCollectingHelpers();
        if (suspend)
            service->setCollectHelpers(false);
        if (rasterizer.isActivationOn())
            target = &renderToTarget(rasterizer, false);
        if (suspend)
            service->setCollectHelpers(true);
    }
    if (target == nullptr || target->outputTextures.empty())
        return nullptr;

    Texture* color = target->outputTextures.front().get();
    DepthMap* depth = target->depthMap.sampler.getPixelBuffer() != nullptr ? &target->depthMap : nullptr;
    // A decorator whose picture went must be made again, whatever the stamp.
    if (const auto* decorator = dynamic_cast<const DecoratorTexture*>(info.postProcessedTexture.get());
        decorator != nullptr && !decorator->texture.isSet())
        info.lastPostProcessStamp = -1;
    if (target->lastRenderedFrame != info.lastPostProcessStamp)
    {
        info.postProcessedTexture.set(rasterizer.postProcess(color, depth), false);
        info.lastPostProcessStamp = target->lastRenderedFrame;
    }
    return getOutputTexture(rasterizer, pixelized);
}

Texture* VideoRasterizerInfoMap::getOutputTexture(VideoRasterizer& rasterizer, bool pixelized)
{
    VideoRasterizerInfo& info = getInfo(rasterizer);
    Texture* processed = info.postProcessedTexture.get();
    if (processed == nullptr || !pixelized)
        return processed;
    PixelizedTexture& view = info.pixelizedTexture;
    // The helpers go with the picture shown: the view's, not the source's.
    view.setDecoratedTexture(processed, isCollectingHelpers());
    const glm::vec2 size = rasterizer.getResolution();
    view.resolution.width.setValue(truncatedTexels(size.x));
    view.resolution.height.setValue(truncatedTexels(size.y));
    processed->clearHelpers();
    return &view;
}

Texture* VideoRasterizerInfoMap::getFallbackTexture(VideoRasterizer& rasterizer, const glm::vec4& color)
{
    const qix::Object* owner = rasterizer.getOwner();
    auto* monitor =
        owner != nullptr ? dynamic_cast<VideoSignalMonitor*>(owner->getVariableByName("signalMonitor")) : nullptr;
    if (monitor != nullptr
        && (monitor->signalMode.getValue() != VideoSignalMode::content || monitor->freeze.getValue()))
        if (Texture* picture = monitor->process(graphicsContext, nullptr))
            return picture;
    fallbackColor.setValue(color.r, color.g, color.b, color.a);
    fallbackColor.copyTo(fallbackTexture.color);
    return &fallbackTexture;
}

Texture* VideoRasterizerInfoMap::getExtractedTexture(VideoRasterizer& rasterizer, bool pixelized)
{
    const Setup* setup = findEnclosingSetup(rasterizer.getOwner());
    if (setup == nullptr)
        return nullptr;
    // A rasterizer already composited into an output met before its own is
    // cut out of that output's picture rather than rendered again.
    for (const auto& [key, value] : setup->outputs.getEntries())
    {
        const auto* pointer = dynamic_cast<const qix::ObjectWeakPointer*>(value);
        qix::Object* shown = pointer != nullptr ? pointer->get() : nullptr;
        if (shown == &rasterizer)
            break;
        auto* output = shown != nullptr ? dynamic_cast<VideoRasterizer*>(shown) : nullptr;
        const auto* compo = output != nullptr ? castTo<ProcessorCompo>(output->getOwner()) : nullptr;
        glm::mat4 placement(1.0f);
        if (compo == nullptr || !compo->findRasterizerPlacement(&rasterizer, placement))
            continue;
        Texture* picture = getOutputTexture(*output, pixelized);
        const auto* decorator = dynamic_cast<const DecoratorTexture*>(picture);
        if (picture == nullptr || (decorator != nullptr && decorator->texture.get() == nullptr))
            continue;
        VideoRasterizerInfo& info = getInfo(rasterizer);
        info.extractTransform.matrix.setMatrix(mat4ToXYHomography(placement));
        info.extractedTexture.setDecoratedTexture(picture, false);
        return &info.extractedTexture;
    }
    return getTexture(rasterizer, pixelized, false);
}

void VideoRasterizerInfoMap::drawRasterizer(GraphicsRenderer& renderer, VideoRasterizer& rasterizer, bool pixelized,
                                            bool suspendHelpers)
{
    if (Texture* texture = getTexture(rasterizer, pixelized, suspendHelpers))
        renderer.drawTexture(texture, 1.0);
}

void VideoRasterizerInfoMap::update(int64_t frameNumber)
{
    currentFrame = frameNumber;
    // Each step reads the map again: a render may add entries, and a
    // rasterizer that goes meanwhile is purged before it is met.
    for (int i = 0; i < static_cast<int>(getNumElements()); ++i)
    {
        VideoRasterizer* rasterizer = getKey(i);
        VideoRasterizerInfo* info = getValue(i);
        if (rasterizer == nullptr || info == nullptr)
            continue;
        if (wantsPrepassRendering(rasterizer->getOwner()))
        {
            getTexture(*rasterizer, false, false);
            continue;
        }
        FrameBufferRenderer& target = info->frameBufferRenderer;
        if (target.frameBuffer != nullptr && frameNumber > info->lastUsedFrame + unusedFramesKept)
        {
            target.release();
            // The picture went with the target: the next render, whatever
            // its stamp, is post-processed again.
            info->lastPostProcessStamp = -1;
        }
    }
}

void VideoRasterizerInfoMap::releaseAll()
{
    for (int i = 0; i < static_cast<int>(getNumElements()); ++i)
        if (VideoRasterizerInfo* info = getValue(i))
            info->frameBufferRenderer.release();
    clear(true);
}
} // namespace kavel
