#pragma once

// The pixels a frame-buffer renderer published, read back from the graphics
// card and compared with a reference.

#include <KavelSDK/Graphics/Texture/SamplerTexture.h>

#include <graphics/ColorBuffer.h>
#include <graphics/PixelBuffer.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

namespace offscreentest
{
// Red, green, blue, alpha, 0 to 255.
using Rgba = std::array<int, 4>;

// The pixels of an output texture as r, g, b, a bytes, row 0 at the top
// of the window (the targets store their rows bottom to top).
inline std::vector<Rgba> readBackPixels(kavel::Sampler2dTexture* texture)
{
    std::vector<Rgba> pixels;
    graphics::Pixel2dBuffer* buffer = texture != nullptr ? texture->sampler.getPixelBuffer() : nullptr;
    if (buffer == nullptr)
    {
        ADD_FAILURE() << "nothing published";
        return pixels;
    }
    const int width = buffer->getWidth(), height = buffer->getHeight();
    graphics::OwnedColor2dBuffer download(graphics::PixelFormat::createStandard(true), width, height);
    if (!buffer->downloadTo(download))
    {
        ADD_FAILURE() << "no download";
        return pixels;
    }
    const uint8_t* bytes = download.beginRead();
    pixels.resize(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = bytes + (height - 1 - y) * download.getRowSize() + x * 4;
            pixels[static_cast<size_t>(y * width + x)] = {p[2], p[1], p[0], p[3]};
        }
    download.endRead(bytes);
    return pixels;
}

// Each pixel against the reference at its column and row; the first
// four differences beyond the tolerance are reported.
inline void expectPixels(const std::vector<Rgba>& pixels, int width, const std::function<Rgba(int x, int y)>& reference,
                         int tolerance = 0)
{
    int mismatches = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
        const Rgba expected = reference(x, y);
        for (int k = 0; k < 4; ++k)
            if (std::abs(pixels[i][k] - expected[k]) > tolerance && ++mismatches <= 4)
                ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << pixels[i][k] << " instead of "
                              << expected[k];
    }
    EXPECT_EQ(mismatches, 0);
}
} // namespace offscreentest
