#pragma once

#include <KavelSDK/Graphics/PixelDecoder/MultiPixel2dBufferVector.h>
#include <KavelSDK/Graphics/PixelDecoder/PixelDecoderBinding.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace graphics
{
class Color2dBuffer;
class GraphicsContext;
class PixelFormat;
} // namespace graphics

namespace kavel
{
// The GPU side of frames that arrive as CPU buffers, one per plane, of one
// pixel format and size: one upload slot staged in main memory and the
// decoder texture that samples it.
class FrameDecoder
{
public:
    FrameDecoder(graphics::GraphicsContext* context, const graphics::PixelFormat& format, int32_t width,
                 int32_t height);
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Copies the buffers into the slot, uploads it and answers the decoder
    // texture showing it; none once released or without a context.
    DecoderTexture* upload(const std::vector<const graphics::Color2dBuffer*>& buffers);
    // Frees the texture and the buffers.
    void release();

    DecoderTexture* getTexture() const noexcept { return binding.texture.get(); }

private:
    PixelDecoderBinding binding;
    std::unique_ptr<MultiPixel2dBufferVector> slot;
};
} // namespace kavel
