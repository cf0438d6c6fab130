#pragma once

// Input textures made from colours given per pixel, the bytes of encoded
// planes, and the encoded colour computed on the CPU from the format.

#include <KavelSDK/Graphics/Texture/SamplerTexture.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/PixelBuffer.h>
#include <graphics/PixelFormat.h>

#include <qix/containers/Buffer.h>

#include <glm/common.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace pixelencodertest
{
inline graphics::PixelFormat makeFormat(int64_t colorSpace, int64_t subSampling = graphics::PixelSubSampling::none,
                                        int32_t flags = 0, int64_t componentType = qix::BufferComponentType::int8,
                                        int64_t compression = graphics::PixelCompression::none)
{
    return graphics::PixelFormat(colorSpace, flags, subSampling, componentType, compression);
}

// A texture of straight RGBA stored top row first, 8-bit or float, with the
// colours it holds (8-bit ones as stored).
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<glm::vec4> pixels;
    std::unique_ptr<graphics::OwnedColor2dBuffer> cpu;
    qix::Ref<graphics::Pixel2dBuffer> gpu;
    std::unique_ptr<kavel::Sampler2dTexture> texture;

    glm::vec4 at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

inline std::unique_ptr<Picture> makePicture(graphics::GLGraphicsContext& context, int width, int height,
                                            const std::function<glm::vec4(int x, int y)>& color, bool floats = false)
{
    auto picture = std::make_unique<Picture>();
    picture->width = width;
    picture->height = height;
    const graphics::PixelFormat format =
        makeFormat(graphics::PixelColorSpace::rgba, graphics::PixelSubSampling::none, 0,
                   floats ? qix::BufferComponentType::float32 : qix::BufferComponentType::int8);
    picture->cpu = std::make_unique<graphics::OwnedColor2dBuffer>(format, width, height);
    uint8_t* bytes = picture->cpu->beginWrite();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            glm::vec4 c = color(x, y);
            uint8_t* pixel = bytes + y * picture->cpu->getRowSize() + x * (floats ? 16 : 4);
            if (floats)
                std::memcpy(pixel, &c[0], 16);
            else
                for (int k = 0; k < 4; ++k)
                {
                    const long stored = std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f);
                    pixel[k] = static_cast<uint8_t>(stored);
                    c[k] = static_cast<float>(stored) / 255.0f;
                }
            picture->pixels.push_back(c);
        }
    picture->cpu->endWrite(bytes);
    picture->gpu = context.createColorPixel2dBuffer(picture->cpu.get(), false);
    picture->texture = std::make_unique<kavel::Sampler2dTexture>();
    // Software rasterizers spread an anisotropic read over its footprint even
    // when the footprint is one texel square: one read a texel here.
    picture->texture->sampler.samplingParameters.anisotropy.setValue(1, false);
    picture->texture->setPixelBuffer(picture->gpu.get());
    return picture;
}

// The pixel bytes of a buffer, rows packed (the stored bytes when
// compressed).
inline std::vector<uint8_t> bytesOf(const graphics::Color2dBuffer& buffer)
{
    std::vector<uint8_t> bytes;
    const uint8_t* stored = buffer.beginRead();
    if (stored == nullptr)
        return bytes;
    if (buffer.getPixelFormat().isCompressed())
        bytes.assign(stored, stored + buffer.getDataSize());
    else
    {
        const size_t row = static_cast<size_t>(buffer.getWidth()) * static_cast<size_t>(buffer.getBytesPerPixel());
        for (int y = 0; y < buffer.getHeight(); ++y)
        {
            const uint8_t* first = stored + y * buffer.getRowSize();
            bytes.insert(bytes.end(), first, first + row);
        }
    }
    buffer.endRead(stored);
    return bytes;
}

// 16-bit values of a buffer, rows packed.
inline std::vector<uint16_t> wordsOf(const graphics::Color2dBuffer& buffer)
{
    const std::vector<uint8_t> bytes = bytesOf(buffer);
    std::vector<uint16_t> words(bytes.size() / 2);
    std::memcpy(words.data(), bytes.data(), words.size() * 2);
    return words;
}

// What the encoders compute for a straight colour: clamped, composited over
// black without alpha, premultiplied when the format is, through the inverse
// colour matrix; alpha divided by the format's alpha scale.
inline glm::vec4 encodedColor(const graphics::PixelFormat& format, glm::vec4 c)
{
    c = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
    if (!format.hasAlpha())
        c = glm::vec4(glm::vec3(c) * c.a, 1.0f);
    if (format.isPremultiplied())
        c = glm::vec4(glm::vec3(c) * c.a, c.a);
    glm::vec4 e = glm::inverse(format.getColorMatrix()) * glm::vec4(glm::vec3(c), 1.0f);
    e.a = c.a / static_cast<float>(format.getAlphaScale());
    return e;
}
} // namespace pixelencodertest
