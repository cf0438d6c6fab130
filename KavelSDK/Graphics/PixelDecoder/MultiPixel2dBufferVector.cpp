#include <KavelSDK/Graphics/PixelDecoder/MultiPixel2dBufferVector.h>

#include <graphics/GLGraphicsContext.h>
#include <graphics/GLPixelBuffers.h>
#include <graphics/GraphicsContext.h>
#include <graphics/NativeGraphicsContext.h>

#include <qix/core/ExecutionContext.h>

#include <limits>

namespace kavel
{
namespace
{
int32_t chooseStagingKind(graphics::GraphicsContext& context, int32_t stagingMode)
{
    graphics::NativeGraphicsContextManager* manager = context.getNativeContextManager();
    if (manager == nullptr || !manager->hasOffscreenContexts())
        return MultiPixel2dBufferVector::mainMemory;
    return stagingMode;
}

graphics::Color2dBuffer* createStagingBuffer(graphics::GraphicsContext& context, int32_t kind,
                                             const graphics::PixelFormat& format, int32_t width, int32_t height,
                                             int64_t rowSize)
{
    switch (kind)
    {
        case MultiPixel2dBufferVector::contextMemory:
            return context.createColor2dBuffer(format, width, height, static_cast<int>(rowSize), false, 0);
        case MultiPixel2dBufferVector::contextMemoryReallocatedOnWrite:
            return context.createColor2dBuffer(format, width, height, static_cast<int>(rowSize), true, 0);
        // Main memory, and for a mode no caller should pass.
        default: return new graphics::OwnedColor2dBuffer(format, width, height, static_cast<int>(rowSize));
    }
}

// Unmanaged buffers need the OpenGL context; any other goes the usual way.
qix::Ref<graphics::Pixel2dBuffer> createGpuBuffer(graphics::GraphicsContext& context, graphics::Color2dBuffer* staging,
                                                  bool withMipMaps, bool unmanaged)
{
    if (auto* gl = dynamic_cast<graphics::GLGraphicsContext*>(&context); gl != nullptr && unmanaged)
        return qix::Ref<graphics::Pixel2dBuffer>(gl->createUnmanagedColorPixel2dBuffer({staging}, withMipMaps).get());
    return context.createColorPixel2dBuffer(staging, withMipMaps);
}
} // namespace

MultiPixel2dBufferVector::Plane::Plane(graphics::GraphicsContext* context, const graphics::PixelFormat& pixelFormat,
                                       int32_t planeWidth, int32_t planeHeight, int32_t pixelBufferFlag,
                                       int64_t planeRowSize, int32_t stagingMode, uint64_t numSlots, bool unmanaged)
    : graphicsContext(context), format(pixelFormat), width(planeWidth), height(planeHeight), rowSize(planeRowSize)
{
    gpuBuffers.resize(numSlots);
    const int32_t kind = chooseStagingKind(*context, stagingMode);
    const bool withMipMaps = (pixelBufferFlag & 0xff) != 0;
    for (uint64_t slot = 0; slot < numSlots; ++slot)
    {
        graphics::Color2dBuffer* staging = createStagingBuffer(*context, kind, format, width, height, rowSize);
        stagingBuffers.append(staging, false);
        // The context makes a GPU buffer from its first contents only: the
        // slot's staging buffer, which its uploads use from then on.
        gpuBuffers[slot] = createGpuBuffer(*context, staging, withMipMaps, unmanaged);
    }
}

MultiPixel2dBufferVector::Plane::~Plane()
{
    // The GPU buffers point at their staging buffers: they go first.
    gpuBuffers.clear();
    stagingBuffers.clear(false);
}

bool MultiPixel2dBufferVector::Plane::matches(const graphics::Color2dBuffer& source) const
{
    return source.getPixelFormat().equals(format) && source.getWidth() == width && source.getHeight() == height
           && source.getRowSize() == rowSize;
}

MultiPixel2dBufferVector::MultiPixel2dBufferVector(graphics::GraphicsContext* context, uint64_t slots, int32_t flag,
                                                   int32_t mode, bool unmanaged)
    : graphicsContext(context), numSlots(slots), pixelBufferFlag(flag), stagingMode(mode), unmanagedUploads(unmanaged)
{
}

MultiPixel2dBufferVector::~MultiPixel2dBufferVector()
{
    planes.clear();
}

bool MultiPixel2dBufferVector::hasConsistentSizes(const graphics::Color2dBuffer& source)
{
    const graphics::PixelFormat& format = source.getPixelFormat();
    const int width = source.getWidth(), height = source.getHeight();
    const int64_t rowSize = source.getRowSize();
    if (width <= 0 || height <= 0 || rowSize > std::numeric_limits<int32_t>::max())
        return false;
    if (!format.isCompressed()
        && (rowSize <= 0 || static_cast<uint64_t>(rowSize) < static_cast<uint64_t>(width) * format.getBytesPerPixel()))
        return false;
    return source.getStorageSize() >= format.getImageSize(width, height, rowSize);
}

void MultiPixel2dBufferVector::update(const std::vector<const graphics::Color2dBuffer*>& sources)
{
    planes.resize(sources.size());
    refused.resize(sources.size());
    for (size_t i = 0; i < sources.size(); ++i)
    {
        const graphics::Color2dBuffer* source = sources[i];
        if (source == nullptr || !hasConsistentSizes(*source))
        {
            planes[i].reset();
            const RefusedSizes sizes = source == nullptr ? RefusedSizes{}
                                                         : RefusedSizes{source->getWidth(), source->getHeight(),
                                                                        source->getRowSize(), source->getStorageSize()};
            if (!refused[i] || *refused[i] != sizes)
            {
                refused[i] = sizes;
                qix::getCurrentExecutionContext().error(
                    "Video frame plane " + juce::String(static_cast<int>(i)) + " refused: " + juce::String(sizes.width)
                    + " x " + juce::String(sizes.height) + " pixels, rows of " + juce::String(sizes.rowSize)
                    + " bytes, " + juce::String(static_cast<juce::int64>(sizes.dataSize))
                    + " bytes of data do not fit its pixel format");
            }
            continue;
        }
        refused[i].reset();
        if (planes[i] != nullptr && planes[i]->matches(*source))
            continue;
        planes[i].reset();
        planes[i] =
            std::make_unique<Plane>(graphicsContext, source->getPixelFormat(), source->getWidth(), source->getHeight(),
                                    pixelBufferFlag, source->getRowSize(), stagingMode, numSlots, unmanagedUploads);
    }
}

std::vector<graphics::Color2dBuffer*> MultiPixel2dBufferVector::getColor2dBuffers(uint64_t slot) const
{
    std::vector<graphics::Color2dBuffer*> buffers;
    buffers.reserve(planes.size());
    for (const auto& plane : planes)
        buffers.push_back(plane != nullptr && slot < numSlots ? plane->stagingBuffers[static_cast<int>(slot)]
                                                              : nullptr);
    return buffers;
}

std::vector<graphics::Pixel2dBuffer*> MultiPixel2dBufferVector::getPixel2dBuffers(uint64_t slot) const
{
    std::vector<graphics::Pixel2dBuffer*> buffers;
    buffers.reserve(planes.size());
    for (const auto& plane : planes)
        buffers.push_back(plane != nullptr && slot < numSlots ? plane->gpuBuffers[slot].get() : nullptr);
    return buffers;
}

void MultiPixel2dBufferVector::upload(uint64_t slot)
{
    if (slot >= numSlots)
        return;
    for (const auto& plane : planes)
    {
        if (plane == nullptr || !plane->gpuBuffers[slot])
            continue;
        graphics::Pixel2dBuffer* gpu = plane->gpuBuffers[slot].get();
        graphics::Color2dBuffer* staging = plane->stagingBuffers[static_cast<int>(slot)];
        // An unmanaged texture uploads through its own sources, on the
        // context current here.
        if (auto* texture = dynamic_cast<graphics::GLColorPixel2dBuffer*>(gpu); texture != nullptr && unmanagedUploads)
            texture->setSources({staging});
        else
            graphicsContext->updateColorPixel2dBuffer(gpu, {staging});
    }
}
} // namespace kavel
