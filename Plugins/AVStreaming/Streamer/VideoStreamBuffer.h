#pragma once

#include <Plugins/AVStreaming/Streamer/StreamBuffer.h>

#include <graphics/PixelFormat.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace graphics
{
class Color2dBuffer;
class GraphicsContext;
class Pixel2dBuffer;
} // namespace graphics

namespace kavel
{
class MultiPixel2dBufferVector;

// Decoded video frames kept as GPU textures in a fixed table of slots, one
// slot per frame of the window. Every operation takes the buffer's lock; GPU
// work happens on the calling thread with an offscreen context of the graphics
// context current, and a frame arriving when none can be made current is
// dropped.
class VideoStreamBuffer : public StreamBuffer
{
public:
    using PixelBuffers = std::vector<graphics::Pixel2dBuffer*>;

    VideoStreamBuffer(graphics::GraphicsContext* graphicsContext, const graphics::PixelFormat& pixelFormat,
                      int32_t width, int32_t height, bool mipMapping, uint64_t length, uint64_t bufferSize,
                      uint64_t backBufferSize, int32_t textureSetOption);
    ~VideoStreamBuffer() override;

    // Copies the planes of one decoded frame into a free slot and uploads
    // them, evicting one frame around the position first when the window is
    // full. A frame already held is left alone.
    void uploadFrame(int64_t frameIndex, const std::vector<graphics::Color2dBuffer*>& planes, int64_t position);
    // Empties the slot uploaded longest ago that lies outside the window
    // around the position, else the oldest one.
    void evictFor(int64_t position);

    // The pixel buffers (one per plane) of the slot holding exactly the frame.
    PixelBuffers getFrame(int64_t frameIndex) const;
    // The nearest held frame within 50 frames: the next one always, later
    // ones and earlier ones only when allowed. found is -1 when none.
    PixelBuffers findNearestFrame(int64_t frameIndex, int64_t& found, bool allowBefore, bool allowAfterNext) const;
    // Two frames to blend: the exact ones when both are held, else the
    // nearest ones in the playing direction.
    void getFramePair(int64_t a, int64_t b, PixelBuffers& first, PixelBuffers& second, int64_t& foundA,
                      int64_t& foundB) const;
    // The slots holding the smallest and the largest frame; both slots -1,
    // minFrame -1 and maxFrame 0 when nothing is held.
    void getOldestAndNewestSlots(int64_t& minSlot, int64_t& minFrame, int64_t& maxSlot, int64_t& maxFrame) const;

    uint64_t getNumSlots() const;
    int32_t getWidth() const noexcept { return width; }
    int32_t getHeight() const noexcept { return height; }
    const graphics::PixelFormat& getPixelFormat() const noexcept { return pixelFormat; }

protected:
    void clearItems() override;
    bool containsItem(int32_t index) const override;
    uint64_t getNumItems() const override;
    void removeLastItem() override;
    void removeFirstItem() override;
    uint64_t countItemsInRange(uint64_t first, uint64_t count) const override;
    void bufferSizesChanged(uint64_t newBackBufferSize, uint64_t newBufferSize) override;

private:
    // Frees the textures with an offscreen context current.
    void deleteTextureSet();

    graphics::GraphicsContext* const graphicsContext;
    const graphics::PixelFormat pixelFormat;
    const int32_t width;
    const int32_t height;
    const bool mipMapping;
    const int32_t textureSetOption;
    std::unique_ptr<MultiPixel2dBufferVector> textureSet;
    std::vector<int64_t> slots;
    std::deque<uint64_t> uploadOrder;
};
} // namespace kavel
