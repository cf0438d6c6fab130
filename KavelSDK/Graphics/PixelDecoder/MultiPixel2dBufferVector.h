#pragma once

#include <graphics/ColorBuffer.h>
#include <graphics/PixelBuffer.h>
#include <graphics/PixelFormat.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/Object.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace graphics
{
class GraphicsContext;
}

namespace kavel
{
// Upload slots for a stream of video frames of one or more planes: per plane
// and slot, a staging colour buffer the producer fills and the GPU pixel
// buffer it is uploaded into, all made when the plane is, so that steady
// playback only refills and re-uploads. It has no lock: whoever drives it
// from another thread holds its own, with a context of the graphics context
// current there.
class MultiPixel2dBufferVector
{
public:
    // Where staging buffers live; the context's kinds only when it has
    // offscreen contexts to upload from.
    enum StagingMode : int32_t
    {
        mainMemory = 0,
        contextMemory = 1,
        contextMemoryReallocatedOnWrite = 2
    };

    // One plane's buffers, for one format and set of sizes.
    class Plane
    {
    public:
        Plane(graphics::GraphicsContext* context, const graphics::PixelFormat& pixelFormat, int32_t planeWidth,
              int32_t planeHeight, int32_t pixelBufferFlag, int64_t planeRowSize, int32_t stagingMode,
              uint64_t numSlots, bool unmanaged);
        ~Plane();
        Plane(const Plane&) = delete;
        Plane& operator=(const Plane&) = delete;

        // Whether the source has this plane's format and sizes.
        bool matches(const graphics::Color2dBuffer& source) const;

        graphics::GraphicsContext* const graphicsContext;
        const graphics::PixelFormat format;
        const int32_t width;
        const int32_t height;
        const int64_t rowSize;
        std::vector<qix::Ref<graphics::Pixel2dBuffer>> gpuBuffers;
        qix::OwnedVector<graphics::Color2dBuffer> stagingBuffers;
    };

    // Unmanaged uploads bypass the context's upload manager, which only the
    // frame's own thread may reach: for a producer thread that makes and
    // uploads the textures on an offscreen context of its own.
    MultiPixel2dBufferVector(graphics::GraphicsContext* context, uint64_t slots, int32_t flag, int32_t mode,
                             bool unmanagedUploads = false);
    virtual ~MultiPixel2dBufferVector();
    MultiPixel2dBufferVector(const MultiPixel2dBufferVector&) = delete;
    MultiPixel2dBufferVector& operator=(const MultiPixel2dBufferVector&) = delete;

    // One plane per source, in order: a plane whose source has its format and
    // sizes stays, any other is made anew, planes beyond the sources go. A
    // source whose sizes cannot describe its data (no width or height, rows
    // shorter than a row of pixels, fewer bytes than its rows) leaves its
    // plane empty, reported once per change of its sizes.
    void update(const std::vector<const graphics::Color2dBuffer*>& sources);
    // Each plane's staging buffer of the slot, in plane order; none for an
    // empty plane or a slot out of range.
    std::vector<graphics::Color2dBuffer*> getColor2dBuffers(uint64_t slot) const;
    // Each plane's GPU buffer of the slot, in plane order, as decoders bind
    // them; none for an empty plane or a slot out of range.
    std::vector<graphics::Pixel2dBuffer*> getPixel2dBuffers(uint64_t slot) const;
    // Sends each plane's staging buffer of the slot to its GPU buffer.
    void upload(uint64_t slot);

    // Whether the source's format and sizes describe data it holds.
    static bool hasConsistentSizes(const graphics::Color2dBuffer& source);

    graphics::GraphicsContext* const graphicsContext;
    const uint64_t numSlots;
    const int32_t pixelBufferFlag;
    const int32_t stagingMode;
    const bool unmanagedUploads;
    std::vector<std::unique_ptr<Plane>> planes;

private:
    // Per plane, the sizes of the last source refused, so that a stream of
    // such frames is reported once.
    struct RefusedSizes
    {
        int32_t width = 0;
        int32_t height = 0;
        int64_t rowSize = 0;
        uint64_t dataSize = 0;
        bool operator==(const RefusedSizes&) const = default;
    };
    std::vector<std::optional<RefusedSizes>> refused;
};
} // namespace kavel
