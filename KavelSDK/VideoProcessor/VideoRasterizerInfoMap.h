#pragma once

#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Graphics/Transform2d.h>
#include <KavelSDK/Renderable/Renderable.h>
#include <KavelSDK/VideoProcessor/PixelizedTexture.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/containers/WeakPointerMap.h>
#include <qix/values/Color.h>

#include <glm/vec4.hpp>

#include <cstdint>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
class GraphicsRenderer;
class Texture;
class VideoRasterizer;

// What one map keeps for one rasterizer: its render target, the picture
// consumers see, and the two views made from that picture.
class VideoRasterizerInfo : public qix::Object
{
public:
    VideoRasterizerInfo();

    // The render stamp `postProcessedTexture` was made from; -1 asks for a
    // new post-processing.
    int64_t lastPostProcessStamp = 0;
    qix::WeakPointer<Texture> postProcessedTexture;
    FrameBufferRenderer frameBufferRenderer;
    PixelizedTexture pixelizedTexture;
    Homogeneous2dTransform extractTransform;
    ExtractedTexture extractedTexture;
    // The frame of the last request for the render target.
    int64_t lastUsedFrame = 0;
    // Set while the rasterizer draws for this map.
    bool isRasterizing = false;

    QIX_CLASS(VideoRasterizerInfo, Object)
};

// The render targets of the video rasterizers one owner shows, kept from
// frame to frame: each rasterizer renders at most once per frame, not at all
// while its stamp stays, and gives its target back after 30 frames unused.
// Rendering-service thread only; re-entered from inside a rasterizer's render
// when the rasterizer shows other rasterizers.
class VideoRasterizerInfoMap : public qix::WeakPointerMap<VideoRasterizer, VideoRasterizerInfo>
{
public:
    // Frames a render target survives without use.
    static constexpr int64_t unusedFramesKept = 30;

    VideoRasterizerInfoMap();
    ~VideoRasterizerInfoMap() override;
    VideoRasterizerInfoMap(const VideoRasterizerInfoMap&) = delete;
    VideoRasterizerInfoMap& operator=(const VideoRasterizerInfoMap&) = delete;

    // The renderable the map's rasterizers render; set by the map's owner.
    qix::WeakPointer<Renderable> contentRenderable;

    // The context new render targets are made on, and the object they are
    // named after.
    void setOwner(graphics::GraphicsContext* context, qix::Object* owner);
    graphics::GraphicsContext* getGraphicsContext() const noexcept { return graphicsContext; }
    qix::Object* getOwner() const noexcept { return ownerObject; }
    int64_t getCurrentFrame() const noexcept { return currentFrame; }

    VideoRasterizerInfo& getInfo(VideoRasterizer& rasterizer);
    // Runs the rasterizer's own drawing into what is bound, refusing cycles.
    void rasterize(GraphicsRenderer& renderer, VideoRasterizer& rasterizer);
    // The rasterizer's render target, rendered for the current frame when
    // its stamp moved.
    FrameBufferRenderer& renderToTarget(VideoRasterizer& rasterizer, bool forceAlpha);
    // The post-processed picture, rendered when needed; none for an inactive
    // rasterizer or one without a render target.
    Texture* getTexture(VideoRasterizer& rasterizer, bool pixelized = false, bool suspendHelpers = false);
    // The post-processed picture already made, without rendering.
    Texture* getOutputTexture(VideoRasterizer& rasterizer, bool pixelized);
    // What to show when there is no signal: the owner's signal monitor's
    // picture when it is on, else a uniform colour.
    Texture* getFallbackTexture(VideoRasterizer& rasterizer, const glm::vec4& color);
    // The picture cut out of an output composition that already shows the
    // rasterizer, else `getTexture`; none outside a setup.
    Texture* getExtractedTexture(VideoRasterizer& rasterizer, bool pixelized);
    void drawRasterizer(GraphicsRenderer& renderer, VideoRasterizer& rasterizer, bool pixelized, bool suspendHelpers);

    // Once per frame, before anything is rendered.
    void update(int64_t frameNumber);
    // The map whose owner updates, set around each update of a composition
    // (rendering thread only).
    static VideoRasterizerInfoMap* getCurrent() noexcept { return current; }
    static void setCurrent(VideoRasterizerInfoMap* map) noexcept { current = map; }
    void releaseAll();

    UniformTexture fallbackTexture;
    qix::ColorWithAlpha fallbackColor;

private:
    static inline VideoRasterizerInfoMap* current = nullptr;
    graphics::GraphicsContext* graphicsContext = nullptr;
    qix::Object* ownerObject = nullptr;
    int64_t currentFrame = -1;

    int64_t computeStamp(const VideoRasterizer& rasterizer, const FrameBufferRenderer& target) const;
    void markRenderSkipped(const VideoRasterizer& rasterizer) const;
};
} // namespace kavel
