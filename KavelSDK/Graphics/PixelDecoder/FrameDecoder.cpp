#include <KavelSDK/Graphics/PixelDecoder/FrameDecoder.h>

#include <graphics/ColorBuffer.h>

namespace kavel
{
FrameDecoder::FrameDecoder(graphics::GraphicsContext* context, const graphics::PixelFormat& format, int32_t width,
                           int32_t height)
    : binding(createPixelDecoder(format, width, height))
{
    if (context != nullptr)
        slot = std::make_unique<MultiPixel2dBufferVector>(context, 1, 0, MultiPixel2dBufferVector::mainMemory);
}

FrameDecoder::~FrameDecoder()
{
    release();
}

DecoderTexture* FrameDecoder::upload(const std::vector<const graphics::Color2dBuffer*>& buffers)
{
    if (slot == nullptr || !binding.texture)
        return nullptr;
    slot->update(buffers);
    const std::vector<graphics::Color2dBuffer*> staging = slot->getColor2dBuffers(0);
    for (size_t i = 0; i < staging.size(); ++i)
        if (staging[i] != nullptr)
            buffers[i]->copyTo(*staging[i], false);
    slot->upload(0);
    return binding.bindBuffers(slot->getPixel2dBuffers(0));
}

void FrameDecoder::release()
{
    binding.release();
    slot.reset();
}
} // namespace kavel
