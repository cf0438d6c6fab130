#pragma once

// Raw video frames made in the tests, their CPU decoding by the decoders'
// addressing and matrices, and a full-target probe that draws a texture at
// chosen coordinates into a float target.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/Graphics/SdkShaderTestSupport.h"

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/PixelBuffer.h>
#include <graphics/PixelFormat.h>
#include <graphics/ShaderSourceCode.h>
#include <graphics/Vector.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/core/Library.h>
#include <qix/values/Integer.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace pixeldecodertest
{
// Draws `texture` over the whole target: the fragment at target position uv
// (from the top left) looks it up at frame.xy + uv * frame.zw with the
// position's screen derivatives. With `lookup` 1 it shows the texture's
// resolution in red and green instead.
class PixelDecoderProbe : public graphics::FragmentShader
{
public:
    qix::WeakPointer<kavel::Texture> texture;
    graphics::Vector4d frame;
    qix::Integer lookup;

    QIX_CLASS(PixelDecoderProbe, FragmentShader, .attributes = {{"shaderSourceCode", R"("
#include \"EncoderVertexToFragmentAttributes.kglsl\"
#include \"ColorFragmentOutputAttributes.kglsl\"
#include \"Texture.kglsl\"
struct PixelDecoderProbe
{
    Texture texture;
    vec4 frame;
    int lookup;

    ColorFragmentOutputAttributes kglslMain(EncoderVertexToFragmentAttributes v)
    {
        vec2 p = frame.xy + v.texCoord * frame.zw;
        ColorFragmentOutputAttributes o;
        if (lookup == 1)
            o.color0 = vec4(vec2(texture.getResolution()), 0.0, 1.0);
        else
            o.color0 = texture.compute(mat3(vec3(dFdx(p), 0.0), vec3(dFdy(p), 0.0), vec3(p, 1.0)));
        return o;
    }
};
")"}},
              .members = {{QIX_MEMBER(texture)}, {QIX_MEMBER(frame)}, {QIX_MEMBER(lookup)}})
};

// A colour buffer whose sizes say what the test wants, whatever it holds.
class DeclaredColor2dBuffer : public graphics::Color2dBuffer
{
public:
    DeclaredColor2dBuffer() = default;
    DeclaredColor2dBuffer(const graphics::PixelFormat& pixelFormat, int w, int h, int64_t row, size_t bytes)
        : format(pixelFormat), width(w), height(h), rowSize(row), data(bytes)
    {
    }

    const graphics::PixelFormat& getPixelFormat() const override { return format; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int64_t getRowSize() const override { return rowSize; }
    const uint8_t* beginRead() const override { return data.data(); }
    uint8_t* beginReadWrite() override { return data.data(); }
    uint64_t getStorageSize() const override { return data.size(); }

    graphics::PixelFormat format;
    int width = 0;
    int height = 0;
    int64_t rowSize = 0;
    std::vector<uint8_t> data;

    QIX_CLASS(DeclaredColor2dBuffer, Color2dBuffer)
};

class PixelDecoderTestClasses : public qix::Library
{
public:
    PixelDecoderTestClasses()
    {
        declare<PixelDecoderProbe>();
        declare<DeclaredColor2dBuffer>();
    }
    juce::String getName() const override { return "PixelDecoderTest"; }
};

// The probe's picture of width x height, row 0 at the top.
inline std::vector<glm::vec4> drawProbe(graphics::GLGraphicsContext& gpu, PixelDecoderProbe& probe, int width,
                                        int height)
{
    const std::vector<glm::vec4> fromBottom =
        offscreentest::drawFrame(gpu, width, height, glm::vec4(0.0f),
                                 [&](kavel::ConcreteGraphicsRenderer& renderer) { renderer.drawFullScreen(probe); });
    std::vector<glm::vec4> fromTop(fromBottom.size());
    for (int y = 0; y < height && fromBottom.size() == static_cast<size_t>(width * height); ++y)
        std::copy_n(fromBottom.begin() + (height - 1 - y) * width, width, fromTop.begin() + y * width);
    return fromTop;
}

// The texture drawn with positions frame.xy + uv * frame.zw.
inline std::vector<glm::vec4> drawTexture(graphics::GLGraphicsContext& gpu, kavel::Texture& texture, int width,
                                          int height, const glm::vec4& frame = glm::vec4(0.0f, 0.0f, 1.0f, 1.0f))
{
    PixelDecoderProbe probe;
    probe.texture.set(&texture, false);
    probe.frame.setValues(frame.x, frame.y, frame.z, frame.w);
    return drawProbe(gpu, probe, width, height);
}

// The probe's lookup position at the centre of pixel (x, y) from the top.
inline glm::vec2 probePosition(int x, int y, int width, int height, const glm::vec4& frame)
{
    return glm::vec2(frame.x + (x + 0.5f) / width * frame.z, frame.y + (y + 0.5f) / height * frame.w);
}

// Each pixel (row 0 at the top) against the reference at its column and row.
inline void expectPicture(const std::vector<glm::vec4>& pixels, int width, int height,
                          const std::function<glm::vec4(int x, int y)>& reference, float tolerance)
{
    sdkshadertest::expectPixels(
        pixels, width, height,
        [&](glm::vec2 p) {
            return reference(static_cast<int>(p.x * static_cast<float>(width)),
                             static_cast<int>(p.y * static_cast<float>(height)));
        },
        tolerance);
}

inline graphics::PixelFormat makeFormat(int64_t colorSpace, int64_t subSampling, int32_t flags = 0,
                                        int64_t componentType = qix::BufferComponentType::int8)
{
    return graphics::PixelFormat(colorSpace, flags, subSampling, componentType, graphics::PixelCompression::none);
}

// One plane of a planar frame: a single channel.
inline graphics::PixelFormat planeFormat(int64_t componentType = qix::BufferComponentType::int8)
{
    return makeFormat(graphics::PixelColorSpace::grayScale, graphics::PixelSubSampling::none, 0, componentType);
}

// A buffer of the format holding the bytes, rows packed.
inline std::unique_ptr<graphics::OwnedColor2dBuffer> makeBuffer(const graphics::PixelFormat& format, int width,
                                                                int height, const std::vector<uint8_t>& bytes)
{
    auto buffer = std::make_unique<graphics::OwnedColor2dBuffer>(format, width, height);
    uint8_t* target = buffer->beginWrite();
    if (target != nullptr)
        std::memcpy(target, bytes.data(), std::min<size_t>(bytes.size(), buffer->getDataSize()));
    buffer->endWrite(target);
    return buffer;
}

// A picture of 8-bit luma per pixel and chroma per pair of columns.
struct PackedPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> luma; // width x height
    std::vector<uint8_t> blue; // pairs x height
    std::vector<uint8_t> red;  // pairs x height

    int pairs() const { return (width + 1) / 2; }
    uint8_t y(int x, int row) const { return luma[static_cast<size_t>(row * width + x)]; }
    uint8_t cb(int pair, int row) const { return blue[static_cast<size_t>(row * pairs() + pair)]; }
    uint8_t cr(int pair, int row) const { return red[static_cast<size_t>(row * pairs() + pair)]; }

    // Luma and chroma that tell every pixel and pair from its neighbours.
    static PackedPicture varying(int width, int height)
    {
        PackedPicture p{width, height, {}, {}, {}};
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                p.luma.push_back(static_cast<uint8_t>(20 + 23 * x + 37 * row));
        for (int row = 0; row < height; ++row)
            for (int pair = 0; pair < p.pairs(); ++pair)
            {
                p.blue.push_back(static_cast<uint8_t>(60 + 31 * pair + 11 * row));
                p.red.push_back(static_cast<uint8_t>(200 - 29 * pair - 13 * row));
            }
        return p;
    }

    // Two bytes a texel, as wide as the picture: (Cb, Y0) (Cr, Y1) for UYVY,
    // (Y0, Cb) (Y1, Cr) for YUYV.
    std::vector<uint8_t> twoChannelBytes(bool uyvy) const
    {
        std::vector<uint8_t> bytes;
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
            {
                const uint8_t chroma = x % 2 == 0 ? cb(x / 2, row) : cr(x / 2, row);
                bytes.push_back(uyvy ? chroma : y(x, row));
                bytes.push_back(uyvy ? y(x, row) : chroma);
            }
        return bytes;
    }

    // Four bytes a texel, one texel a pair: (Cb, Y0, Cr, Y1).
    std::vector<uint8_t> fourChannelBytes() const
    {
        std::vector<uint8_t> bytes;
        for (int row = 0; row < height; ++row)
            for (int pair = 0; pair < pairs(); ++pair)
            {
                const int second = std::min(2 * pair + 1, width - 1);
                bytes.insert(bytes.end(), {cb(pair, row), y(2 * pair, row), cr(pair, row), y(second, row)});
            }
        return bytes;
    }
};

// Fills a staging buffer with the bytes, row by row at its row size.
inline void fillBuffer(graphics::Color2dBuffer& buffer, const std::vector<uint8_t>& packedRows)
{
    uint8_t* target = buffer.beginWrite();
    ASSERT_NE(target, nullptr);
    const size_t row = packedRows.size() / static_cast<size_t>(std::max(1, buffer.getHeight()));
    for (int y = 0; y < buffer.getHeight(); ++y)
        std::memcpy(target + y * buffer.getRowSize(), packedRows.data() + y * row, row);
    buffer.endWrite(target);
}

// (Y, Cb, Cr) of 0..1 through the matrix.
inline glm::vec4 applyMatrix(const glm::mat4& matrix, float y, float cb, float cr)
{
    return matrix * glm::vec4(y, cb, cr, 1.0f);
}

// Where a packed 4:2:2 decoder reads for position p: the parity of the
// unwrapped column, the first column of the pair and the row of the
// wrapped position.
struct PackedAddress
{
    int odd = 0;
    int first = 0;
    int row = 0;
};

inline PackedAddress locatePacked(int width, int height, glm::vec2 p)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float half = p.x * w * 0.5f;
    PackedAddress a;
    a.odd = static_cast<int>(std::floor((half - std::floor(half)) * 2.0f));
    const glm::vec2 t(p.x - std::floor(p.x), p.y - std::floor(p.y));
    a.first = static_cast<int>(t.x * w - static_cast<float>(a.odd));
    a.row = std::clamp(static_cast<int>(t.y * h), 0, height - 1);
    return a;
}

// What the two-channel packed decoders show at p: the pair's two texels
// (clamped at the edges), luma of the texel of the parity.
inline glm::vec4 decodeTwoChannelAt(const PackedPicture& picture, const glm::mat4& matrix, glm::vec2 p)
{
    const PackedAddress a = locatePacked(picture.width, picture.height, p);
    const auto texel = [&](int column) {
        column = std::clamp(column, 0, picture.width - 1);
        const uint8_t chroma = column % 2 == 0 ? picture.cb(column / 2, a.row) : picture.cr(column / 2, a.row);
        return glm::vec2(chroma, picture.y(column, a.row)) / 255.0f; // (chroma, luma)
    };
    const glm::vec2 first = texel(a.first), second = texel(a.first + 1);
    return applyMatrix(matrix, a.odd == 1 ? second.y : first.y, first.x, second.x);
}

// What the four-channel decoder shows at p, for an even width: the one
// texel of the pair.
inline glm::vec4 decodeFourChannelAt(const PackedPicture& picture, const glm::mat4& matrix, glm::vec2 p)
{
    const PackedAddress a = locatePacked(picture.width, picture.height, p);
    const int pair = std::clamp(a.first / 2, 0, picture.pairs() - 1);
    const int column = std::min(2 * pair + a.odd, picture.width - 1);
    return applyMatrix(matrix, picture.y(column, a.row) / 255.0f, picture.cb(pair, a.row) / 255.0f,
                       picture.cr(pair, a.row) / 255.0f);
}
} // namespace pixeldecodertest
