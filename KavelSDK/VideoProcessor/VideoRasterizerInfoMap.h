#pragma once

#include <KavelSDK/Renderable/Renderable.h>

#include <qix/containers/ObjectWeakPointer.h>

#include <cstdint>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
class Engine;
class Texture;
class VideoRasterizer;

// The render targets of the video rasterizers shown by one owner, kept from
// frame to frame. This form keeps no target yet: it records its owner and
// the frame, and gives no rasterizer texture.
class VideoRasterizerInfoMap
{
public:
    VideoRasterizerInfoMap() = default;
    VideoRasterizerInfoMap(const VideoRasterizerInfoMap&) = delete;
    VideoRasterizerInfoMap& operator=(const VideoRasterizerInfoMap&) = delete;

    // The renderable the map's rasterizers render.
    qix::WeakPointer<Renderable> contentRenderable;

    void setOwner(graphics::GraphicsContext* context, qix::Object* owner) noexcept
    {
        graphicsContext = context;
        ownerObject = owner;
    }
    graphics::GraphicsContext* getGraphicsContext() const noexcept { return graphicsContext; }
    qix::Object* getOwner() const noexcept { return ownerObject; }

    void update(uint64_t frameNumber) noexcept { lastFrameNumber = frameNumber; }
    uint64_t getFrameNumber() const noexcept { return lastFrameNumber; }
    void releaseAll() {}

    // The rasterizer's output texture for the map's renderable; none here.
    Texture* getTexture(VideoRasterizer& /*rasterizer*/, bool /*first*/, bool /*second*/) { return nullptr; }

private:
    graphics::GraphicsContext* graphicsContext = nullptr;
    qix::Object* ownerObject = nullptr;
    uint64_t lastFrameNumber = 0;
};
} // namespace kavel
