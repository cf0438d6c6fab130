#pragma once

// A rasterized video output that reads its frames back as 8-bit straight
// RGBA, top row first, through an encoder made on the current service's
// graphics context, and keeps a copy of every frame it is sent.

#include "KavelSDK/Graphics/PixelEncoder/PixelEncoderTestSupport.h"

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Graphics/PixelEncoder/TexturePixelEncoder.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/GraphicsOutput.h>
#include <graphics/PixelFormat.h>

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace rasterizedtest
{
inline graphics::PixelFormat straightRgba8()
{
    return pixelencodertest::makeFormat(graphics::PixelColorSpace::rgba);
}

// One frame as it was sent: the size of each image, and the first image's
// bytes, rows packed.
struct SentFrame
{
    std::vector<glm::ivec2> sizes;
    std::vector<uint8_t> firstImage;
};

class RecordingRasterizedOutput : public kavel::RasterizedVideoOutputDevice
{
public:
    RecordingRasterizedOutput() = default;
    explicit RecordingRasterizedOutput(const kavel::DeviceIdentifier& id) : RasterizedVideoOutputDevice(id) {}

    void createTextureEncoder() override
    {
        ++encodersMade;
        const glm::ivec2 size = resolution.getResolution();
        textureEncoder =
            kavel::TexturePixelEncoder::create(graphics::getGraphicsContext(), straightRgba8(), size.x, size.y);
    }

    void sendFrame(kavel::GraphicsRenderer& /*renderer*/, const std::vector<graphics::Color2dBuffer*>& images) override
    {
        SentFrame frame;
        for (const graphics::Color2dBuffer* image : images)
            frame.sizes.emplace_back(image != nullptr ? glm::ivec2(image->getWidth(), image->getHeight())
                                                      : glm::ivec2(-1));
        if (!images.empty() && images.front() != nullptr)
            frame.firstImage = pixelencodertest::bytesOf(*images.front());
        sent.push_back(frame);
    }

    int encodersMade = 0;
    std::vector<SentFrame> sent;

    QIX_CLASS(RecordingRasterizedOutput, VideoOutputDevice)
};
} // namespace rasterizedtest
