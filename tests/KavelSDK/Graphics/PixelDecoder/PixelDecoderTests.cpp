// The pixel decoders on the SDK's rendering service (Mesa), started once for
// the suite: the class each format gets and how it is set up, how a binding
// hands frames' buffers to its samplers, and every decoder drawn into a float
// target against the same decoding computed here from the raw bytes.

#include "KavelSDK/Graphics/PixelDecoder/PixelDecoderTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"
#include "graphics/GLContextTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/PixelDecoder/DecoderTexture.h>
#include <KavelSDK/Graphics/PixelDecoder/MultiPixel2dBufferVector.h>
#include <KavelSDK/Graphics/PixelDecoder/PixelDecoderBinding.h>
#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/PixelBuffer.h>
#include <graphics/PixelFormat.h>

#include <qix/core/ExecutionContext.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using graphics::PixelColorSpace;
using graphics::PixelFormat;
using graphics::PixelSubSampling;
using pixeldecodertest::makeBuffer;
using pixeldecodertest::makeFormat;
using pixeldecodertest::PackedPicture;
using pixeldecodertest::planeFormat;

class PixelDecoderDrawing : public sdktest::SharedWholeStart<sdktest::SdkTest>
{
protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new pixeldecodertest::PixelDecoderTestClasses());
    }

    void TearDown() override
    {
        bindings.clear();
        gpuBuffers.clear();
        cpuBuffers.clear();
        SharedWholeStart::TearDown();
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    // A GPU buffer holding the bytes, kept for the test.
    graphics::Pixel2dBuffer* upload(const PixelFormat& format, int width, int height, const std::vector<uint8_t>& bytes)
    {
        cpuBuffers.push_back(makeBuffer(format, width, height, bytes));
        gpuBuffers.push_back(gpu().createColorPixel2dBuffer(cpuBuffers.back().get(), false));
        EXPECT_TRUE(gpuBuffers.back()) << "no GPU buffer";
        return gpuBuffers.back().get();
    }

    // A decoder for the format, kept for the test.
    kavel::PixelDecoderBinding& decoder(const PixelFormat& format, int width, int height,
                                        const kavel::AlphaInterpreter* interpreter = nullptr)
    {
        bindings.push_back(std::make_unique<kavel::PixelDecoderBinding>(
            kavel::createPixelDecoder(format, width, height, interpreter)));
        return *bindings.back();
    }

    // Texel for texel: no filtering between texels, no anisotropic footprint.
    static void sampleTexels(kavel::PixelDecoderBinding& binding)
    {
        for (graphics::Sampler2d* sampler : binding.samplers)
        {
            sampler->samplingParameters.setFilters(false, false);
            sampler->samplingParameters.anisotropy.setValue(1, false);
        }
    }

    std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>> cpuBuffers;
    std::vector<qix::Ref<graphics::Pixel2dBuffer>> gpuBuffers;
    std::vector<std::unique_ptr<kavel::PixelDecoderBinding>> bindings;
};

std::vector<graphics::Sampler2d*> samplersOf(kavel::DecoderTexture& texture)
{
    std::vector<graphics::Sampler2d*> found;
    for (const char* name : {"sampler", "sampler1", "sampler2", "sampler3", "sampler4"})
        if (auto* sampler = dynamic_cast<graphics::Sampler2d*>(texture.getVariableByName(name)))
            found.push_back(sampler);
    return found;
}
} // namespace

TEST_F(PixelDecoderDrawing, EachLayoutGetsItsDecoderSetUpFromTheFormat)
{
    constexpr int32_t planar = PixelFormat::planarFlag;
    constexpr int32_t premultiplied = PixelFormat::premultipliedFlag;
    const auto int16 = qix::BufferComponentType::int16;
    struct Case
    {
        const char* what;
        PixelFormat format;
        const char* decoderClass;
        size_t samplers;
        const char* interpreterClass;
        double alphaScale;
    };
    const Case cases[] = {
        {"planar, one component", makeFormat(PixelColorSpace::grayScale, PixelSubSampling::none, planar),
         "ApplyColorMatrix", 1, "StraightAlphaInterpreter", 1.0},
        {"planar 4:2:0, three components", makeFormat(PixelColorSpace::yuvItu709, PixelSubSampling::yuv420, planar),
         "Planar3dToTexture", 3, "StraightAlphaInterpreter", 1.0},
        {"planar, four components, alpha in the low bits",
         makeFormat(PixelColorSpace::yuvAItu601Scale64, PixelSubSampling::none, planar, int16), "Planar4dToTexture", 4,
         "StraightAlphaInterpreter", 64.0},
        {"planar, two components: the first plane alone",
         makeFormat(PixelColorSpace::grayScaleAndAlpha, PixelSubSampling::none, planar), "ApplyColorMatrix", 1,
         "StraightAlphaInterpreter", 1.0},
        {"yuyv422", makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::yuyv422), "MuxedYUYV422ToTexture", 1,
         "StraightAlphaInterpreter", 1.0},
        {"uyvy422", makeFormat(PixelColorSpace::yuvItu601FullScale, PixelSubSampling::uyvy422), "MuxedUYVY422ToTexture",
         1, "StraightAlphaInterpreter", 1.0},
        {"uyvy422 in rgba", makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::uyvy422rgba),
         "MuxedUYVY422RGBAToTexture", 1, "StraightAlphaInterpreter", 1.0},
        {"packed 4:2:0: no decoder of its own", makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::yuv420),
         "ApplyColorMatrix", 1, "StraightAlphaInterpreter", 1.0},
        {"YCoCg", makeFormat(PixelColorSpace::yCoCg, PixelSubSampling::none), "YCoCgToTexture", 1,
         "StraightAlphaInterpreter", 1.0},
        {"premultiplied rgba", makeFormat(PixelColorSpace::rgba, PixelSubSampling::none, premultiplied),
         "ApplyColorMatrix", 1, "PremultipliedAlphaInterpreter", 1.0},
        {"alpha in the low bits, not planar",
         makeFormat(PixelColorSpace::yuvAItu601Scale64, PixelSubSampling::none, 0, int16), "ApplyColorMatrix", 1,
         "StraightAlphaInterpreter", 64.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        kavel::PixelDecoderBinding binding = kavel::createPixelDecoder(c.format, 320, 180);
        ASSERT_NE(binding.texture.get(), nullptr);
        kavel::DecoderTexture& texture = *binding.texture;
        EXPECT_EQ(texture.getClassName(), c.decoderClass);
        EXPECT_EQ(texture.resolution.width.getValue(), 320);
        EXPECT_EQ(texture.resolution.height.getValue(), 180);
        EXPECT_EQ(texture.colorSpaceTransformation.getMatrix(), c.format.getColorMatrix());
        ASSERT_NE(texture.alphaInterpreter.get(), nullptr);
        EXPECT_EQ(texture.alphaInterpreter->getClassName(), c.interpreterClass);
        EXPECT_EQ(texture.alphaScaleFactor.getValue(), c.alphaScale);
        EXPECT_EQ(binding.samplers.size(), c.samplers);
        EXPECT_EQ(binding.samplers, samplersOf(texture)) << "the samplers in member order";
        binding.release();
    }

    // A given interpreter is copied, whatever the format says.
    kavel::PremultipliedAlphaInterpreter matted;
    matted.mattedWithColor.setRGB(1.0, 0.0, 0.0);
    kavel::PixelDecoderBinding binding =
        kavel::createPixelDecoder(makeFormat(PixelColorSpace::rgba, PixelSubSampling::none), 4, 4, &matted);
    auto* copied = dynamic_cast<kavel::PremultipliedAlphaInterpreter*>(binding.texture->alphaInterpreter.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &matted);
    EXPECT_TRUE(copied->isEqual(matted));
    binding.release();
}

TEST_F(PixelDecoderDrawing, BindingFillsTheSamplersInOrderAndReleaseEmptiesTheRecord)
{
    const std::vector<uint8_t> texel{1};
    std::vector<graphics::Pixel2dBuffer*> planes;
    for (int i = 0; i < 5; ++i)
        planes.push_back(upload(planeFormat(), 1, 1, texel));
    kavel::PixelDecoderBinding& four = decoder(makeFormat(PixelColorSpace::yuvAItu601Scale64, PixelSubSampling::none,
                                                          PixelFormat::planarFlag, qix::BufferComponentType::int16),
                                               1, 1);
    const auto bound = [&] {
        std::vector<graphics::Pixel2dBuffer*> held;
        for (graphics::Sampler2d* sampler : four.samplers)
            held.push_back(sampler->getPixelBuffer());
        return held;
    };
    ASSERT_EQ(four.samplers.size(), 4u);

    EXPECT_EQ(four.bindBuffers({planes[0], planes[1], planes[2], planes[3]}), four.texture.get());
    EXPECT_EQ(bound(), (std::vector<graphics::Pixel2dBuffer*>{planes[0], planes[1], planes[2], planes[3]}));
    four.bindBuffers({planes[4], planes[0], planes[1]});
    EXPECT_EQ(bound(), (std::vector<graphics::Pixel2dBuffer*>{planes[4], planes[0], planes[1], planes[3]}))
        << "the fourth sampler keeps its buffer";
    four.bindBuffers({planes[1], planes[2], planes[3], planes[4], planes[0]});
    EXPECT_EQ(bound(), (std::vector<graphics::Pixel2dBuffer*>{planes[1], planes[2], planes[3], planes[4]}))
        << "the surplus buffer is ignored";

    kavel::PixelDecoderBinding& one =
        decoder(makeFormat(PixelColorSpace::grayScaleAndAlpha, PixelSubSampling::none, PixelFormat::planarFlag), 1, 1);
    one.bindBuffers({planes[2], planes[3]});
    EXPECT_EQ(one.samplers.front()->getPixelBuffer(), planes[2]) << "the first plane alone";

    four.release();
    EXPECT_EQ(four.texture.get(), nullptr);
    EXPECT_TRUE(four.samplers.empty());
    EXPECT_EQ(four.bindBuffers({planes[0]}), nullptr);
}

TEST_F(PixelDecoderDrawing, VideoRangeWhiteAndBlackComeOutExactly)
{
    // Columns alternate white and black, so that every pair holds one of
    // each: both luma values of a pair are read, with the pair's chroma.
    constexpr int width = 8, height = 2;
    PackedPicture picture{width, height, {}, {}, {}};
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            picture.luma.push_back((x + row) % 2 == 0 ? 235 : 16);
    picture.blue.assign(static_cast<size_t>(picture.pairs() * height), 128);
    picture.red = picture.blue;
    const PixelFormat format = makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::uyvy422);
    kavel::PixelDecoderBinding& binding = decoder(format, width, height);
    binding.bindBuffers({upload(format, width, height, picture.twoChannelBytes(true))});

    // The matrix's constants are given to four or five digits: the product
    // itself lies up to 3e-5 from white and black.
    const glm::mat4 matrix = format.getColorMatrix();
    const glm::vec4 white = pixeldecodertest::applyMatrix(matrix, 235 / 255.0f, 128 / 255.0f, 128 / 255.0f);
    const glm::vec4 black = pixeldecodertest::applyMatrix(matrix, 16 / 255.0f, 128 / 255.0f, 128 / 255.0f);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(white[k], 1.0f, 4e-5f);
        EXPECT_NEAR(black[k], k == 3 ? 1.0f : 0.0f, 4e-5f);
    }
    pixeldecodertest::expectPicture(
        pixeldecodertest::drawTexture(gpu(), *binding.texture, width, height), width, height,
        [&](int x, int y) { return (x + y) % 2 == 0 ? white : black; }, 1e-5f);
}

// Each packed layout read pixel for pixel: neighbouring columns share their
// pair's chroma and differ in luma, drawn one to one and, with positions
// beyond 1, repeated with the parity of the unwrapped column (a width of 7
// makes the two parities differ in the repeat).
TEST_F(PixelDecoderDrawing, PackedDecodersReadTheirPairsAndRepeatThePicture)
{
    enum class Layout
    {
        uyvy,
        yuyv,
        uyvyInRgba
    };
    struct Case
    {
        const char* what;
        Layout layout;
        int width;
        glm::vec4 frame;
    };
    const glm::vec4 whole(0.0f, 0.0f, 1.0f, 1.0f);
    const glm::vec4 repeated(1.0f, 1.0f, 1.0f, 1.0f);
    const Case cases[] = {
        {"uyvy", Layout::uyvy, 8, whole},
        {"yuyv", Layout::yuyv, 8, whole},
        {"uyvy in rgba", Layout::uyvyInRgba, 8, whole},
        {"uyvy, odd width", Layout::uyvy, 7, whole},
        {"uyvy repeated, odd width", Layout::uyvy, 7, repeated},
        {"yuyv repeated, odd width", Layout::yuyv, 7, repeated},
        {"uyvy in rgba repeated", Layout::uyvyInRgba, 8, repeated},
    };
    constexpr int height = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const PackedPicture picture = PackedPicture::varying(c.width, height);
        const bool rgba = c.layout == Layout::uyvyInRgba;
        const int64_t subSampling = c.layout == Layout::yuyv ? PixelSubSampling::yuyv422
                                    : rgba                   ? PixelSubSampling::uyvy422rgba
                                                             : PixelSubSampling::uyvy422;
        const PixelFormat format = makeFormat(PixelColorSpace::yuvItu709, subSampling);
        kavel::PixelDecoderBinding& binding = decoder(format, c.width, height);
        if (rgba)
            binding.bindBuffers({upload(makeFormat(PixelColorSpace::rgba, PixelSubSampling::none), picture.pairs(),
                                        height, picture.fourChannelBytes())});
        else
            binding.bindBuffers({upload(format, c.width, height, picture.twoChannelBytes(c.layout == Layout::uyvy))});

        const glm::mat4 matrix = format.getColorMatrix();
        pixeldecodertest::expectPicture(
            pixeldecodertest::drawTexture(gpu(), *binding.texture, c.width, height, c.frame), c.width, height,
            [&](int x, int y) {
                const glm::vec2 p = pixeldecodertest::probePosition(x, y, c.width, height, c.frame);
                return rgba ? pixeldecodertest::decodeFourChannelAt(picture, matrix, p)
                            : pixeldecodertest::decodeTwoChannelAt(picture, matrix, p);
            },
            1e-5f);
    }
}

// Planar 4:2:0: the half-size chroma planes are read at the luma's
// normalised position, so each chroma texel covers two by two pixels.
TEST_F(PixelDecoderDrawing, PlanarChromaIsReadAtTheLumasPosition)
{
    constexpr int width = 8, height = 4;
    std::vector<uint8_t> luma, blue, red;
    for (int i = 0; i < width * height; ++i)
        luma.push_back(static_cast<uint8_t>(16 + 7 * i));
    for (int i = 0; i < width * height / 4; ++i)
    {
        blue.push_back(static_cast<uint8_t>(40 + 25 * i));
        red.push_back(static_cast<uint8_t>(220 - 21 * i));
    }
    const PixelFormat format =
        makeFormat(PixelColorSpace::yuvItu709, PixelSubSampling::yuv420, PixelFormat::planarFlag);
    kavel::PixelDecoderBinding& binding = decoder(format, width, height);
    ASSERT_EQ(binding.texture->getClassName(), "Planar3dToTexture");
    sampleTexels(binding);
    binding.bindBuffers({upload(planeFormat(), width, height, luma), upload(planeFormat(), width / 2, height / 2, blue),
                         upload(planeFormat(), width / 2, height / 2, red)});

    const glm::mat4 matrix = format.getColorMatrix();
    pixeldecodertest::expectPicture(
        pixeldecodertest::drawTexture(gpu(), *binding.texture, width, height), width, height,
        [&](int x, int y) {
            const size_t chroma = static_cast<size_t>((y / 2) * (width / 2) + x / 2);
            return pixeldecodertest::applyMatrix(matrix, luma[static_cast<size_t>(y * width + x)] / 255.0f,
                                                 blue[chroma] / 255.0f, red[chroma] / 255.0f);
        },
        1e-5f);
}

// Ten-bit values in the low bits of 16-bit planes: the colour through the
// matrix scaled by 64, the alpha the fourth plane times 64.
TEST_F(PixelDecoderDrawing, TheFourthPlaneIsTheAlphaScaledBy64)
{
    constexpr int width = 4, height = 2;
    const auto int16 = qix::BufferComponentType::int16;
    const PixelFormat format =
        makeFormat(PixelColorSpace::yuvAItu601Scale64, PixelSubSampling::none, PixelFormat::planarFlag, int16);
    std::vector<std::vector<uint16_t>> values(4);
    for (int i = 0; i < width * height; ++i)
    {
        values[0].push_back(static_cast<uint16_t>(64 + 110 * i));
        values[1].push_back(static_cast<uint16_t>(300 + 40 * i));
        values[2].push_back(static_cast<uint16_t>(700 - 50 * i));
        values[3].push_back(static_cast<uint16_t>(1023 - 120 * i));
    }
    kavel::PixelDecoderBinding& binding = decoder(format, width, height);
    sampleTexels(binding);
    std::vector<graphics::Pixel2dBuffer*> planes;
    for (const auto& plane : values)
    {
        std::vector<uint8_t> bytes(plane.size() * 2);
        std::memcpy(bytes.data(), plane.data(), bytes.size());
        planes.push_back(upload(planeFormat(int16), width, height, bytes));
    }
    binding.bindBuffers(planes);

    const glm::mat4 matrix = format.getColorMatrix();
    pixeldecodertest::expectPicture(
        pixeldecodertest::drawTexture(gpu(), *binding.texture, width, height), width, height,
        [&](int x, int y) {
            const auto at = [&](int plane) { return values[plane][static_cast<size_t>(y * width + x)] / 65535.0f; };
            glm::vec4 expected = pixeldecodertest::applyMatrix(matrix, at(0), at(1), at(2));
            expected.a = at(3) * 64.0f;
            return expected;
        },
        2e-5f);
}

// Scaled YCoCg: the fixed conversion, whatever matrix and interpreter the
// decoder holds; always opaque.
TEST_F(PixelDecoderDrawing, YCoCgIgnoresTheMatrixAndIsOpaque)
{
    constexpr int width = 4, height = 2;
    const PixelFormat format = makeFormat(PixelColorSpace::yCoCg, PixelSubSampling::none);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < width * height; ++i)
        bytes.insert(bytes.end(), {static_cast<uint8_t>(100 + 9 * i), static_cast<uint8_t>(150 - 8 * i),
                                   static_cast<uint8_t>(i % 3), static_cast<uint8_t>(60 + 20 * i)});
    kavel::PixelDecoderBinding& binding = decoder(format, width, height);
    sampleTexels(binding);
    binding.texture->colorSpaceTransformation.setMatrix(
        makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::none).getColorMatrix());
    binding.texture->alphaInterpreter.set(new kavel::PremultipliedAlphaInterpreter(), false);
    binding.bindBuffers({upload(format, width, height, bytes)});

    pixeldecodertest::expectPicture(
        pixeldecodertest::drawTexture(gpu(), *binding.texture, width, height), width, height,
        [&](int x, int y) {
            const uint8_t* s = bytes.data() + 4 * (y * width + x);
            const float scale = s[2] / 255.0f * (255.0f / 8.0f) + 1.0f;
            const float co = (s[0] / 255.0f - 128.0f / 255.0f) / scale;
            const float cg = (s[1] / 255.0f - 128.0f / 255.0f) / scale;
            const float luma = s[3] / 255.0f;
            return glm::vec4(luma + co - cg, luma + cg, luma - co - cg, 1.0f);
        },
        1e-5f);
}

// The plain decoder lets the interpreter make the sample straight, then
// applies the whole matrix: its offsets count with the sample's alpha.
TEST_F(PixelDecoderDrawing, ApplyColorMatrixDecodesTheAlphaBeforeTheMatrix)
{
    constexpr int width = 4, height = 2;
    const PixelFormat format =
        makeFormat(PixelColorSpace::rgba, PixelSubSampling::none, PixelFormat::premultipliedFlag);
    std::vector<uint8_t> bytes;
    static const uint8_t alphas[] = {0, 64, 128, 255};
    for (int i = 0; i < width * height; ++i)
    {
        const uint8_t a = alphas[i % 4];
        bytes.insert(bytes.end(), {static_cast<uint8_t>(a * (i + 1) / 9), static_cast<uint8_t>(a / 2),
                                   static_cast<uint8_t>(a * (8 - i) / 9), a});
    }
    kavel::PixelDecoderBinding& binding = decoder(format, width, height);
    ASSERT_EQ(binding.texture->alphaInterpreter->getClassName(), "PremultipliedAlphaInterpreter");
    sampleTexels(binding);
    const glm::mat4 matrix = makeFormat(PixelColorSpace::yuvItu601FullScale, PixelSubSampling::none).getColorMatrix();
    binding.texture->colorSpaceTransformation.setMatrix(matrix);
    binding.bindBuffers({upload(format, width, height, bytes)});

    pixeldecodertest::expectPicture(
        pixeldecodertest::drawTexture(gpu(), *binding.texture, width, height), width, height,
        [&](int x, int y) {
            const uint8_t* s = bytes.data() + 4 * (y * width + x);
            glm::vec4 sample = glm::vec4(s[0], s[1], s[2], s[3]) / 255.0f;
            sample = sample.a == 0.0f ? glm::vec4(0.0f) : glm::vec4(glm::vec3(sample) / sample.a, sample.a);
            return matrix * sample;
        },
        2e-5f);
}

// Two fields blended into a picture twice their height: each line the mean
// of that line and the next of both fields. Past the bottom edge a packed
// field wraps to its top and a plain one clamps to its last row.
TEST_F(PixelDecoderDrawing, DeinterlacingBlendsFourSamplesPerLine)
{
    constexpr int width = 4, fieldHeight = 3, height = 2 * fieldHeight;
    const PackedPicture packed = PackedPicture::varying(width, fieldHeight);
    const PixelFormat packedFormat = makeFormat(PixelColorSpace::yuvItu601FullScale, PixelSubSampling::uyvy422);
    kavel::PixelDecoderBinding& current = decoder(packedFormat, width, fieldHeight);
    current.bindBuffers({upload(packedFormat, width, fieldHeight, packed.twoChannelBytes(true))});

    const PixelFormat plainFormat = makeFormat(PixelColorSpace::rgba, PixelSubSampling::none);
    std::vector<uint8_t> plain;
    for (int i = 0; i < width * fieldHeight; ++i)
        plain.insert(plain.end(), {static_cast<uint8_t>(20 * i), static_cast<uint8_t>(240 - 20 * i),
                                   static_cast<uint8_t>(90 + 10 * (i % 4)), 255});
    kavel::PixelDecoderBinding& previous = decoder(plainFormat, width, fieldHeight);
    sampleTexels(previous);
    previous.bindBuffers({upload(plainFormat, width, fieldHeight, plain)});

    kavel::BlendFieldsDeinterlacedTexture blended;
    blended.currentFrame.set(current.texture.get(), false);
    blended.previousFrame.set(previous.texture.get(), false);

    pixeldecodertest::PixelDecoderProbe resolution;
    resolution.texture.set(&blended, false);
    resolution.lookup.setValue(1, false);
    pixeldecodertest::expectPicture(
        pixeldecodertest::drawProbe(gpu(), resolution, 1, 1), 1, 1,
        [&](int, int) { return glm::vec4(width, height, 0.0f, 1.0f); }, 0.0f);

    const glm::mat4 matrix = packedFormat.getColorMatrix();
    const auto plainAt = [&](glm::vec2 p) {
        const int column = std::clamp(static_cast<int>(std::floor(p.x * width)), 0, width - 1);
        const int row = std::clamp(static_cast<int>(std::floor(p.y * fieldHeight)), 0, fieldHeight - 1);
        const uint8_t* s = plain.data() + 4 * (row * width + column);
        return glm::vec4(s[0], s[1], s[2], s[3]) / 255.0f;
    };
    // The second frame's lower half lies below the picture: its last lines
    // read past the fields' bottom edge.
    for (const glm::vec4 frame : {glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), glm::vec4(0.0f, 0.5f, 1.0f, 1.0f)})
    {
        SCOPED_TRACE(frame.y);
        pixeldecodertest::expectPicture(
            pixeldecodertest::drawTexture(gpu(), blended, width, height, frame), width, height,
            [&](int x, int y) {
                const glm::vec2 p = pixeldecodertest::probePosition(x, y, width, height, frame);
                const float line = static_cast<float>(static_cast<int>(p.y * (height - 1.0f)));
                glm::vec4 sum(0.0f);
                for (const float v : {(line + 0.5f) / height, (line + 1.5f) / height})
                    sum += pixeldecodertest::decodeTwoChannelAt(packed, matrix, {p.x, v}) + plainAt({p.x, v});
                return sum * 0.25f;
            },
            2e-5f);
    }
}

// The same raw frames converted by the ffmpeg command-line tool, with the
// colour matrix and range given to its scale filter: our decoding agrees
// within 2/255 on every channel.
TEST_F(PixelDecoderDrawing, DecodingAgreesWithFfmpeg)
{
    constexpr int width = 64, height = 32;
    struct Matrix
    {
        const char* name;
        const char* range;
        int64_t colorSpace;
    };
    const Matrix matrices[] = {{"bt601", "tv", PixelColorSpace::yuvItu601},
                               {"bt601", "pc", PixelColorSpace::yuvItu601FullScale},
                               {"bt709", "tv", PixelColorSpace::yuvItu709}};
    enum class Kind
    {
        uyvy,
        yuyv,
        planar
    };
    struct Layout
    {
        const char* ffmpegFormat;
        Kind kind;
        int chromaWidth;
        int chromaHeight;
        bool alpha;
        bool tenBits; // in the low bits of 16-bit little-endian values
    };
    const Layout layouts[] = {
        {"uyvy422", Kind::uyvy, width / 2, height, false, false},
        {"yuyv422", Kind::yuyv, width / 2, height, false, false},
        {"yuv420p", Kind::planar, width / 2, height / 2, false, false},
        {"yuv422p", Kind::planar, width / 2, height, false, false},
        {"yuv444p", Kind::planar, width, height, false, false},
        {"yuva444p", Kind::planar, width, height, true, false},
        {"yuva444p10le", Kind::planar, width, height, true, true},
    };
    const auto lumaAt = [](int x, int y) { return 16 + (5 * x + 3 * y) % 220; };
    const auto alphaAt = [](int x, int y) { return (7 * x + 11 * y) % 256; };
    constexpr int blue = 100, red = 170;

    juce::TemporaryFile folder;
    const juce::File directory = folder.getFile();
    ASSERT_TRUE(directory.createDirectory());
    // Gone however the test ends.
    const std::unique_ptr<const juce::File, void (*)(const juce::File*)> removal(
        &directory, [](const juce::File* made) { made->deleteRecursively(); });
    for (const Layout& layout : layouts)
        for (const Matrix& m : matrices)
        {
            // Ten-bit alpha planes exist only as the BT.601 video-range format.
            if (layout.tenBits && m.colorSpace != PixelColorSpace::yuvItu601)
                continue;
            SCOPED_TRACE(juce::String(layout.ffmpegFormat) + " " + m.name + " " + m.range);
            const int scale = layout.tenBits ? 4 : 1;
            const auto plane = [&](int w, int h, const std::function<int(int, int)>& value) {
                std::vector<uint8_t> bytes;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        const int v = value(x, y) * scale;
                        bytes.push_back(static_cast<uint8_t>(v & 0xff));
                        if (layout.tenBits)
                            bytes.push_back(static_cast<uint8_t>(v >> 8));
                    }
                return bytes;
            };
            std::vector<std::vector<uint8_t>> planes;
            if (layout.kind == Kind::planar)
            {
                planes.push_back(plane(width, height, lumaAt));
                planes.push_back(plane(layout.chromaWidth, layout.chromaHeight, [&](int, int) { return blue; }));
                planes.push_back(plane(layout.chromaWidth, layout.chromaHeight, [&](int, int) { return red; }));
                if (layout.alpha)
                    planes.push_back(plane(width, height, alphaAt));
            }
            else
            {
                PackedPicture picture{width, height, {}, {}, {}};
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        picture.luma.push_back(static_cast<uint8_t>(lumaAt(x, y)));
                picture.blue.assign(static_cast<size_t>(picture.pairs() * height), blue);
                picture.red.assign(static_cast<size_t>(picture.pairs() * height), red);
                planes.push_back(picture.twoChannelBytes(layout.kind == Kind::uyvy));
            }

            // ffmpeg's conversion of the concatenated planes.
            const juce::File input = directory.getChildFile("frame.raw"), output = directory.getChildFile("rgb.raw");
            juce::MemoryBlock raw;
            for (const auto& bytes : planes)
                raw.append(bytes.data(), bytes.size());
            ASSERT_TRUE(input.replaceWithData(raw.getData(), raw.getSize()));
            const juce::String filter = juce::String("scale=in_color_matrix=") + m.name + ":in_range=" + m.range
                                        + ":out_range=pc:flags=accurate_rnd+full_chroma_int+bitexact";
            juce::ChildProcess ffmpeg;
            ASSERT_TRUE(ffmpeg.start(juce::StringArray{"ffmpeg",   "-v",
                                                       "error",    "-nostdin",
                                                       "-f",       "rawvideo",
                                                       "-pix_fmt", layout.ffmpegFormat,
                                                       "-s",       juce::String(width) + "x" + juce::String(height),
                                                       "-i",       input.getFullPathName(),
                                                       "-vf",      filter,
                                                       "-pix_fmt", layout.alpha ? "rgba" : "rgb24",
                                                       "-f",       "rawvideo",
                                                       "-y",       output.getFullPathName()}))
                << "ffmpeg did not start";
            const juce::String said = ffmpeg.readAllProcessOutput();
            ASSERT_TRUE(ffmpeg.waitForProcessToFinish(60000)) << "ffmpeg did not finish";
            ASSERT_EQ(ffmpeg.getExitCode(), 0u) << said;
            juce::MemoryBlock converted;
            ASSERT_TRUE(output.loadFileAsData(converted));
            const int channels = layout.alpha ? 4 : 3;
            ASSERT_EQ(converted.getSize(), static_cast<size_t>(width * height * channels));

            // Ours: the decoder the format gets, on the same bytes.
            const int32_t planarFlag = layout.kind == Kind::planar ? PixelFormat::planarFlag : 0;
            const int64_t colorSpace = layout.alpha ? int64_t{PixelColorSpace::yuvAItu601Scale64} : m.colorSpace;
            const int64_t subSampling = layout.kind == Kind::uyvy   ? PixelSubSampling::uyvy422
                                        : layout.kind == Kind::yuyv ? PixelSubSampling::yuyv422
                                                                    : PixelSubSampling::none;
            const auto componentType =
                layout.tenBits ? qix::BufferComponentType::int16 : qix::BufferComponentType::int8;
            const PixelFormat format = makeFormat(colorSpace, subSampling, planarFlag, componentType);
            kavel::PixelDecoderBinding& binding = decoder(format, width, height);
            if (layout.alpha && !layout.tenBits)
            {
                // Eight-bit alpha planes have no format of their own: the
                // four-plane decoder with the case's matrix and no scale.
                binding.texture->colorSpaceTransformation.setMatrix(
                    makeFormat(m.colorSpace, PixelSubSampling::none).getColorMatrix());
                binding.texture->alphaScaleFactor.setValue(1.0);
            }
            std::vector<graphics::Pixel2dBuffer*> uploaded;
            if (layout.kind == Kind::planar)
            {
                const PixelFormat one = planeFormat(componentType);
                uploaded.push_back(upload(one, width, height, planes[0]));
                uploaded.push_back(upload(one, layout.chromaWidth, layout.chromaHeight, planes[1]));
                uploaded.push_back(upload(one, layout.chromaWidth, layout.chromaHeight, planes[2]));
                if (layout.alpha)
                    uploaded.push_back(upload(one, width, height, planes[3]));
            }
            else
                uploaded.push_back(upload(format, width, height, planes[0]));
            binding.bindBuffers(uploaded);
            // Drawn one to one, each texel as it is: llvmpipe's anisotropic
            // footprint (a default sampler's 16) mixes neighbouring texels
            // in even then, which ffmpeg's conversion does not.
            sampleTexels(binding);

            // The 10-bit format's matrix is the 8-bit one after a scale of 64
            // on 16-bit components: it reads code c as c / 1024 of the 8-bit
            // range where ffmpeg reads c / 1020, up to 2.3/255 darker at
            // bright, saturated pixels.
            const float tolerance = (layout.tenBits ? 3.0f : 2.0f) / 255.0f + 1e-6f;
            // ffmpeg clamps to the 8-bit range; the float target does not.
            std::vector<glm::vec4> ours = pixeldecodertest::drawTexture(gpu(), *binding.texture, width, height);
            for (glm::vec4& pixel : ours)
                pixel = glm::clamp(pixel, glm::vec4(0.0f), glm::vec4(1.0f));
            const auto* theirs = static_cast<const uint8_t*>(converted.getData());
            pixeldecodertest::expectPicture(
                ours, width, height,
                [&](int x, int y) {
                    const uint8_t* p = theirs + channels * (y * width + x);
                    return glm::vec4(p[0], p[1], p[2], channels == 4 ? p[3] : 255) / 255.0f;
                },
                tolerance);
        }
}

// Three slots of three planes: each plane a GPU buffer and a staging buffer
// per slot, handed out in plane order. This context has no offscreen
// contexts, so every staging buffer lies in main memory whatever the mode.
// Deleting the ring leaves no buffer behind.
TEST_F(PixelDecoderDrawing, TheRingHoldsEveryPlaneOfEverySlot)
{
    const PixelFormat one = planeFormat();
    auto luma = makeBuffer(one, 8, 4, std::vector<uint8_t>(32, 1));
    auto blue = makeBuffer(one, 4, 2, std::vector<uint8_t>(8, 2));
    auto red = makeBuffer(one, 4, 2, std::vector<uint8_t>(8, 3));
    for (int32_t mode : {kavel::MultiPixel2dBufferVector::mainMemory, kavel::MultiPixel2dBufferVector::contextMemory,
                         kavel::MultiPixel2dBufferVector::contextMemoryReallocatedOnWrite})
    {
        SCOPED_TRACE(mode);
        auto ring = std::make_unique<kavel::MultiPixel2dBufferVector>(&gpu(), 3, 0, mode);
        ring->update({luma.get(), blue.get(), red.get()});
        ASSERT_EQ(ring->planes.size(), 3u);
        std::vector<std::unique_ptr<qix::WeakPointer<qix::Object>>> made;
        for (uint64_t slot = 0; slot < 3; ++slot)
        {
            const std::vector<graphics::Color2dBuffer*> staging = ring->getColor2dBuffers(slot);
            const std::vector<graphics::Pixel2dBuffer*> onCard = ring->getPixel2dBuffers(slot);
            ASSERT_EQ(staging.size(), 3u);
            ASSERT_EQ(onCard.size(), 3u);
            for (size_t plane = 0; plane < 3; ++plane)
            {
                const kavel::MultiPixel2dBufferVector::Plane& entry = *ring->planes[plane];
                ASSERT_EQ(entry.gpuBuffers.size(), 3u);
                ASSERT_EQ(entry.stagingBuffers.size(), 3);
                EXPECT_EQ(staging[plane], entry.stagingBuffers[static_cast<int>(slot)]);
                EXPECT_EQ(onCard[plane], entry.gpuBuffers[slot].get());
                ASSERT_NE(onCard[plane], nullptr);
                EXPECT_NE(dynamic_cast<graphics::OwnedColor2dBuffer*>(staging[plane]), nullptr);
                EXPECT_EQ(staging[plane]->getWidth(), plane == 0 ? 8 : 4);
                EXPECT_EQ(onCard[plane]->getWidth(), plane == 0 ? 8 : 4);
                for (qix::Object* buffer :
                     {static_cast<qix::Object*>(staging[plane]), static_cast<qix::Object*>(onCard[plane])})
                {
                    made.push_back(std::make_unique<qix::WeakPointer<qix::Object>>());
                    made.back()->set(buffer, false);
                }
            }
        }
        EXPECT_TRUE(ring->getColor2dBuffers(3) == std::vector<graphics::Color2dBuffer*>(3, nullptr)) << "no slot 3";
        ring.reset();
        for (const auto& buffer : made)
            EXPECT_EQ(buffer->get(), nullptr) << "a buffer outlived the ring";
    }
}

// A plane whose source changes format or sizes is made anew; the others
// stay; planes beyond the sources go.
TEST_F(PixelDecoderDrawing, TheRingRebuildsOnlyThePlanesWhoseSourcesChanged)
{
    const PixelFormat one = planeFormat();
    auto luma = makeBuffer(one, 8, 4, std::vector<uint8_t>(32, 1));
    auto blue = makeBuffer(one, 4, 2, std::vector<uint8_t>(8, 2));
    auto red = makeBuffer(one, 4, 2, std::vector<uint8_t>(8, 3));
    auto wider = makeBuffer(one, 6, 2, std::vector<uint8_t>(12, 2));
    auto deeper = makeBuffer(planeFormat(qix::BufferComponentType::int16), 4, 2, std::vector<uint8_t>(16, 3));
    auto padded = std::make_unique<graphics::OwnedColor2dBuffer>(one, 4, 2, 8);

    kavel::MultiPixel2dBufferVector ring(&gpu(), 2, 0, kavel::MultiPixel2dBufferVector::mainMemory);
    // Each plane's first GPU buffer, watched: it goes with its plane.
    std::vector<std::unique_ptr<qix::WeakPointer<graphics::Pixel2dBuffer>>> watched;
    const auto watch = [&] {
        watched.clear();
        for (graphics::Pixel2dBuffer* buffer : ring.getPixel2dBuffers(0))
        {
            watched.push_back(std::make_unique<qix::WeakPointer<graphics::Pixel2dBuffer>>());
            watched.back()->set(buffer, false);
        }
    };
    const auto kept = [&] {
        std::vector<bool> alive;
        for (const auto& buffer : watched)
            alive.push_back(buffer->get() != nullptr);
        return alive;
    };
    ring.update({luma.get(), blue.get(), red.get()});
    watch();
    ring.update({luma.get(), blue.get(), red.get()});
    EXPECT_EQ(kept(), (std::vector<bool>{true, true, true})) << "the same sources keep every plane";

    struct Case
    {
        const char* what;
        graphics::Color2dBuffer* second;
        graphics::Color2dBuffer* third;
    };
    const Case cases[] = {{"a wider second plane", wider.get(), red.get()},
                          {"a third plane of 16-bit components", blue.get(), deeper.get()},
                          {"longer rows", padded.get(), red.get()}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ring.update({luma.get(), blue.get(), red.get()});
        watch();
        ring.update({luma.get(), c.second, c.third});
        ASSERT_EQ(ring.planes.size(), 3u);
        EXPECT_EQ(kept(), (std::vector<bool>{true, c.second == blue.get(), c.third == red.get()}));
        EXPECT_EQ(ring.planes[1]->width, c.second->getWidth());
        EXPECT_EQ(ring.planes[1]->rowSize, c.second->getRowSize());
        EXPECT_TRUE(ring.planes[2]->format.equals(c.third->getPixelFormat()));
    }
    ring.update({luma.get()});
    ASSERT_EQ(ring.planes.size(), 1u);
    EXPECT_EQ(ring.getPixel2dBuffers(0).size(), 1u);
}

// Sources whose sizes do not describe what they hold make no plane and are
// never uploaded: the decoder bound to the slot samples nothing there. Each
// change of such sizes is reported once.
TEST_F(PixelDecoderDrawing, TheRingRefusesSourcesWhoseSizesDoNotFitTheirData)
{
    juce::StringArray reported;
    auto* view = new graphicstest::AllMessages(reported);
    qix::getCurrentExecutionContext().addView(view);
    const PixelFormat two = makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::uyvy422);
    using Declared = pixeldecodertest::DeclaredColor2dBuffer;
    struct Case
    {
        const char* what;
        int width;
        int height;
        int64_t rowSize;
        size_t bytes;
    };
    const Case cases[] = {
        {"no width", 0, 4, 16, 64},
        {"no height", 8, 0, 16, 64},
        {"a negative width", -8, 4, 16, 64},
        {"a negative height", 8, -4, 16, 64},
        {"rows shorter than a row of pixels", 8, 4, 15, 64},
        {"rows running upwards", 8, 4, -16, 64},
        {"fewer bytes than its rows", 8, 4, 16, 63},
        {"rows beyond 32 bits", 8, 4, int64_t{1} << 32, 64},
    };
    auto good = std::make_unique<Declared>(two, 8, 4, 16, 64);
    kavel::MultiPixel2dBufferVector ring(&gpu(), 1, 0, kavel::MultiPixel2dBufferVector::mainMemory);
    kavel::PixelDecoderBinding& binding = decoder(two, 8, 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ring.update({good.get()});
        binding.bindBuffers(ring.getPixel2dBuffers(0));
        ASSERT_NE(binding.samplers[0]->getPixelBuffer(), nullptr);
        reported.clear();

        Declared bad(two, c.width, c.height, c.rowSize, c.bytes);
        ring.update({&bad});
        ring.update({&bad});
        ASSERT_EQ(ring.planes.size(), 1u);
        EXPECT_EQ(ring.planes[0], nullptr);
        EXPECT_EQ(ring.getColor2dBuffers(0), std::vector<graphics::Color2dBuffer*>{nullptr});
        ring.upload(0);
        binding.bindBuffers(ring.getPixel2dBuffers(0));
        EXPECT_EQ(binding.samplers[0]->getPixelBuffer(), nullptr) << "the decoder samples nothing";
        EXPECT_EQ(reported.size(), 1) << reported.joinIntoString("\n");
        EXPECT_TRUE(reported[0].startsWith("error ")) << reported[0];

        Declared other(two, c.width, c.height, c.rowSize, c.bytes - 1);
        ring.update({&other});
        EXPECT_EQ(reported.size(), 2) << "other sizes, another report";
    }
    qix::getCurrentExecutionContext().removeView(view);
}

// A slot filled and uploaded shows its frame through the decoder.
TEST_F(PixelDecoderDrawing, AnUploadedSlotDecodesItsFrame)
{
    constexpr int width = 8, height = 2;
    const PackedPicture picture = PackedPicture::varying(width, height);
    const PixelFormat format = makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::uyvy422);
    auto source = makeBuffer(format, width, height, picture.twoChannelBytes(true));
    kavel::MultiPixel2dBufferVector ring(&gpu(), 3, 0, kavel::MultiPixel2dBufferVector::mainMemory);
    ring.update({source.get()});
    pixeldecodertest::fillBuffer(*ring.getColor2dBuffers(2)[0], picture.twoChannelBytes(true));
    ring.upload(2);
    kavel::PixelDecoderBinding& binding = decoder(format, width, height);
    binding.bindBuffers(ring.getPixel2dBuffers(2));

    const glm::mat4 matrix = format.getColorMatrix();
    pixeldecodertest::expectPicture(
        pixeldecodertest::drawTexture(gpu(), *binding.texture, width, height), width, height,
        [&](int x, int y) {
            return pixeldecodertest::decodeTwoChannelAt(
                picture, matrix, pixeldecodertest::probePosition(x, y, width, height, glm::vec4(0, 0, 1, 1)));
        },
        1e-5f);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
