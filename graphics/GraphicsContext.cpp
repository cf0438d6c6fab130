#include <graphics/GraphicsContext.h>

#include <graphics/ColorBuffer.h>
#include <graphics/PixelBuffer.h>

namespace graphics
{
qix::Ref<Pixel2dBuffer> GraphicsContext::createColorPixel2dBuffer(Color2dBuffer* buffer, bool withMipMaps)
{
    std::vector<Color2dBuffer*> buffers;
    if (buffer != nullptr)
        buffers.push_back(buffer);
    return createColorPixel2dBuffer(buffers, withMipMaps);
}
} // namespace graphics
