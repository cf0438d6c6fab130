// The pixel encoders on the SDK's rendering service (Mesa): textures read
// back in each layout against the encoding computed here, the planes'
// sizes, round trips through the pixel decoders, the compressed read-back
// decompressed by libsquish, ffmpeg's own conversion as a peer, and the
// one-call read-backs into images.

#include "KavelSDK/Graphics/PixelDecoder/PixelDecoderTestSupport.h"
#include "KavelSDK/Graphics/PixelEncoder/PixelEncoderTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/PixelDecoder/FrameDecoder.h>
#include <KavelSDK/Graphics/PixelEncoder/TexturePixelEncoder.h>
#include <KavelSDK/Type/Task.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/PixelFormat.h>
#include <graphics/Sampler.h>

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <squish.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
using pixelencodertest::bytesOf;
using pixelencodertest::encodedColor;
using pixelencodertest::makeFormat;
using pixelencodertest::Picture;

// A task that only shows an image.
class ImageTask : public kavel::Task
{
public:
    ImageTask() : kavel::Task("read back") {}
    bool step(double& /*progressionValue*/, juce::String& /*text*/) override { return false; }
};

constexpr int32_t planar = PixelFormat::planarFlag;
constexpr int32_t premultiplied = PixelFormat::premultipliedFlag;
constexpr int32_t bottomToTop = PixelFormat::bottomToTopFlag;

class PixelEncoding : public sdktest::SharedWholeStart<sdktest::SdkTest>
{
protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(new pixeldecodertest::PixelDecoderTestClasses());
    }

    void TearDown() override
    {
        pictures.clear();
        SharedWholeStart::TearDown();
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    // A texture kept for the test.
    Picture& picture(int width, int height, const std::function<glm::vec4(int, int)>& color, bool floats = false)
    {
        pictures.push_back(pixelencodertest::makePicture(gpu(), width, height, color, floats));
        return *pictures.back();
    }

    std::unique_ptr<kavel::TexturePixelEncoder> encoder(const PixelFormat& format, int width, int height)
    {
        return kavel::TexturePixelEncoder::create(&gpu(), format, width, height);
    }

    std::vector<std::unique_ptr<Picture>> pictures;
};

// Each channel of each pixel of an 8-bit buffer against the reference.
void expectBytes(const std::vector<uint8_t>& bytes, int width, int height, int channels,
                 const std::function<glm::vec4(int x, int y)>& reference, float tolerance)
{
    ASSERT_EQ(bytes.size(), static_cast<size_t>(width * height * channels));
    int mismatches = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const glm::vec4 expected = reference(x, y);
            for (int k = 0; k < channels; ++k)
            {
                const float actual = bytes[static_cast<size_t>((y * width + x) * channels + k)] / 255.0f;
                if (!(std::abs(actual - expected[k]) <= tolerance) && ++mismatches <= 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << " channel " << k << ": " << actual * 255.0f
                                  << " instead of " << expected[k] * 255.0f << " (/255)";
            }
        }
    EXPECT_EQ(mismatches, 0);
}

// GL rounds to the nearest 8-bit value: half a step, and a little for the
// float arithmetic.
constexpr float halfStep = 0.5f / 255.0f + 1e-4f;

TEST_F(PixelEncoding, ColoursAreClampedCompositedPremultipliedAndConverted)
{
    struct Case
    {
        const char* what;
        glm::vec4 input;
        bool floats;
        PixelFormat format;
        int channels;
        glm::vec4 expected;
    };
    const glm::vec4 white(1.0f), black(0.0f, 0.0f, 0.0f, 1.0f), halfRed(1.0f, 0.0f, 0.0f, 0.5f);
    const Case cases[] = {
        {"opaque white, BT.601 video range", white, false, makeFormat(PixelColorSpace::yuvItu601), 3,
         glm::vec4(235, 128, 128, 0) / 255.0f},
        {"opaque black, BT.601 video range", black, false, makeFormat(PixelColorSpace::yuvItu601), 3,
         glm::vec4(16, 128, 128, 0) / 255.0f},
        {"opaque white, BT.709", white, false, makeFormat(PixelColorSpace::yuvItu709), 3,
         glm::vec4(235, 128, 128, 0) / 255.0f},
        {"rgb is the identity", glm::vec4(0.2f, 0.4f, 0.6f, 1.0f), false, makeFormat(PixelColorSpace::rgb), 3,
         glm::vec4(51, 102, 153, 0) / 255.0f},
        {"straight rgba keeps colour and alpha", glm::vec4(0.2f, 0.4f, 0.6f, 0.8f), false,
         makeFormat(PixelColorSpace::rgba), 4, glm::vec4(51, 102, 153, 204) / 255.0f},
        {"half-transparent red over black without alpha", halfRed, false, makeFormat(PixelColorSpace::rgb), 3,
         glm::vec4(0.5f, 0.0f, 0.0f, 0.0f)},
        {"half-transparent red premultiplied", halfRed, false,
         makeFormat(PixelColorSpace::rgba, PixelSubSampling::none, premultiplied), 4,
         glm::vec4(0.5f, 0.0f, 0.0f, 0.5f)},
        {"float values clamped", glm::vec4(2.0f, -1.0f, 0.5f, 1.5f), true, makeFormat(PixelColorSpace::rgba), 4,
         glm::vec4(1.0f, 0.0f, 0.5f, 1.0f)},
        {"float values clamped before compositing", glm::vec4(2.0f, -1.0f, 0.5f, 0.5f), true,
         makeFormat(PixelColorSpace::rgb), 3, glm::vec4(0.5f, 0.0f, 0.25f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        constexpr int size = 4;
        Picture& input = picture(
            size, size, [&](int, int) { return c.input; }, c.floats);
        const auto made = encoder(c.format, size, size);
        const std::vector<graphics::Color2dBuffer*> planes = made->encode(*input.texture);
        ASSERT_EQ(planes.size(), 1u);
        expectBytes(
            bytesOf(*planes[0]), size, size, c.channels, [&](int, int) { return c.expected; }, halfStep);
        // The formula the cases are instances of.
        expectBytes(
            bytesOf(*planes[0]), size, size, c.channels,
            [&](int, int) { return encodedColor(c.format, input.at(0, 0)); }, halfStep);
    }
}

TEST_F(PixelEncoding, VerticalFlipMirrorsRowsOnlyAndEachEncodeReadsItsOwnTexture)
{
    constexpr int width = 6, height = 4;
    const auto color = [](int x, int y) { return glm::vec4(x / 8.0f, y / 8.0f, 0.25f, 1.0f); };
    Picture& first = picture(width, height, color);
    Picture& second = picture(width, height, [](int, int) { return glm::vec4(0.0f, 0.0f, 1.0f, 1.0f); });
    for (const bool fromBottom : {false, true})
    {
        SCOPED_TRACE(fromBottom ? "bottom to top" : "top to bottom");
        const PixelFormat format =
            makeFormat(PixelColorSpace::rgba, PixelSubSampling::none, fromBottom ? bottomToTop : 0);
        const auto made = encoder(format, width, height);
        EXPECT_EQ(made->getShader()->verticalFlip.getValue(), !fromBottom);
        std::vector<graphics::Color2dBuffer*> planes = made->encode(*first.texture);
        ASSERT_EQ(planes.size(), 1u);
        expectBytes(
            bytesOf(*planes[0]), width, height, 4,
            [&](int x, int y) { return first.at(x, fromBottom ? height - 1 - y : y); }, halfStep);
        // The same encoder again: its buffers now hold the second texture.
        const graphics::Color2dBuffer* kept = planes[0];
        planes = made->encode(*second.texture);
        ASSERT_EQ(planes.size(), 1u);
        EXPECT_EQ(planes[0], kept);
        expectBytes(
            bytesOf(*planes[0]), width, height, 4, [&](int x, int y) { return second.at(x, y); }, halfStep);
    }
}

TEST_F(PixelEncoding, Uyvy422WritesEachPixelsOwnChromaBesideItsLuma)
{
    constexpr int width = 4, height = 2;
    Picture& input = picture(width, height, [](int x, int y) {
        return glm::vec4(0.1f + 0.2f * x, 0.9f - 0.3f * y, 0.2f + 0.1f * x * y, 1.0f);
    });
    for (const int32_t flags : {0, bottomToTop})
    {
        SCOPED_TRACE(flags);
        const PixelFormat format = makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::uyvy422, flags);
        const auto made = encoder(format, width, height);
        const std::vector<graphics::Color2dBuffer*> planes = made->encode(*input.texture);
        ASSERT_EQ(planes.size(), 1u);
        EXPECT_EQ(planes[0]->getWidth(), width);
        EXPECT_EQ(planes[0]->getHeight(), height);
        EXPECT_EQ(planes[0]->getBytesPerPixel(), 2);
        // Rows alternate (U, Y) and (V, Y); the parity is the column's,
        // whatever the row order.
        expectBytes(
            bytesOf(*planes[0]), width, height, 2,
            [&](int x, int y) {
                const glm::vec4 e = encodedColor(format, input.at(x, flags != 0 ? height - 1 - y : y));
                return glm::vec4(x % 2 == 0 ? e.g : e.b, e.r, 0.0f, 0.0f);
            },
            halfStep);
    }
}

TEST_F(PixelEncoding, PlanesHaveTheirSubSampledSizes)
{
    struct Case
    {
        const char* what;
        PixelFormat format;
        int width, height;
        std::vector<glm::ivec2> planes;
    };
    const Case cases[] = {
        {"yuv420",
         makeFormat(PixelColorSpace::yuvItu709, PixelSubSampling::yuv420, planar),
         1920,
         1080,
         {{1920, 1080}, {960, 540}, {960, 540}}},
        {"yuyv422, odd width",
         makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::yuyv422, planar),
         1921,
         1080,
         {{1921, 1080}, {960, 1080}, {960, 1080}}},
        {"uyvy422, odd height",
         makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::uyvy422, planar),
         64,
         33,
         {{64, 33}, {32, 33}, {32, 33}}},
        {"yuv420, odd sizes",
         makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::yuv420, planar),
         9,
         7,
         {{9, 7}, {4, 3}, {4, 3}}},
        {"four full planes",
         makeFormat(PixelColorSpace::yuvAItu601Scale64, PixelSubSampling::none, planar,
                    qix::BufferComponentType::int16),
         16,
         8,
         {{16, 8}, {16, 8}, {16, 8}, {16, 8}}},
        {"two planes: no encoder",
         makeFormat(PixelColorSpace::grayScaleAndAlpha, PixelSubSampling::none, planar),
         16,
         8,
         {}},
    };
    Picture& input = picture(2, 2, [](int, int) { return glm::vec4(0.5f, 0.5f, 0.5f, 1.0f); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto made = encoder(c.format, c.width, c.height);
        EXPECT_EQ(made->getResolution(), glm::ivec2(c.width, c.height));
        EXPECT_EQ(made->getShader() == nullptr, c.planes.empty());
        const std::vector<graphics::Color2dBuffer*> planes = made->encode(*input.texture);
        ASSERT_EQ(planes.size(), c.planes.size());
        for (size_t i = 0; i < planes.size(); ++i)
        {
            EXPECT_EQ(glm::ivec2(planes[i]->getWidth(), planes[i]->getHeight()), c.planes[i]) << "plane " << i;
            EXPECT_EQ(planes[i]->getPixelFormat().getColorSpace(), PixelColorSpace::grayScale);
            EXPECT_FALSE(planes[i]->getPixelFormat().isPlanar());
            // Mid grey: its luma and neutral chroma throughout.
            const std::vector<uint8_t> bytes = bytesOf(*planes[i]);
            if (c.format.getComponentType() == qix::BufferComponentType::int8 && !bytes.empty())
            {
                const float expected = encodedColor(c.format, input.at(0, 0))[static_cast<int>(i)] * 255.0f;
                const auto [low, high] = std::minmax_element(bytes.begin(), bytes.end());
                EXPECT_LE(std::abs(*low - expected), 1.0f) << "plane " << i;
                EXPECT_LE(std::abs(*high - expected), 1.0f) << "plane " << i;
            }
        }
    }
}

TEST_F(PixelEncoding, PlanesHoldTheComponentsAndTheChromaAveragedByTheBlit)
{
    constexpr int width = 8, height = 6;
    Picture& input = picture(width, height, [](int x, int y) {
        return glm::vec4(0.05f + 0.11f * x, 0.9f - 0.13f * y, 0.3f + 0.07f * ((x + 2 * y) % 5), 1.0f);
    });
    struct Case
    {
        const char* what;
        int64_t subSampling;
        int hdiv, vdiv;
    };
    const Case cases[] = {{"4:4:4", PixelSubSampling::none, 1, 1},
                          {"4:2:2", PixelSubSampling::yuyv422, 2, 1},
                          {"4:2:0", PixelSubSampling::yuv420, 2, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const PixelFormat format = makeFormat(PixelColorSpace::yuvItu601, c.subSampling, planar);
        const auto made = encoder(format, width, height);
        const std::vector<graphics::Color2dBuffer*> planes = made->encode(*input.texture);
        ASSERT_EQ(planes.size(), 3u);
        expectBytes(
            bytesOf(*planes[0]), width, height, 1,
            [&](int x, int y) { return glm::vec4(encodedColor(format, input.at(x, y)).r); }, halfStep);
        for (int k = 1; k < 3; ++k)
        {
            SCOPED_TRACE(k == 1 ? "Cb" : "Cr");
            // The mean of the block the plane's pixel covers, of the 8-bit
            // values the full-size targets held.
            expectBytes(
                bytesOf(*planes[static_cast<size_t>(k)]), width / c.hdiv, height / c.vdiv, 1,
                [&](int x, int y) {
                    float sum = 0.0f;
                    for (int dy = 0; dy < c.vdiv; ++dy)
                        for (int dx = 0; dx < c.hdiv; ++dx)
                            sum += std::round(encodedColor(format, input.at(x * c.hdiv + dx, y * c.vdiv + dy))[k]
                                              * 255.0f);
                    return glm::vec4(sum / static_cast<float>(c.hdiv * c.vdiv) / 255.0f);
                },
                1.0f / 255.0f);
        }
    }
}

// Encoded, handed to the decoder of the same format, drawn: the picture
// again.
TEST_F(PixelEncoding, RoundTripsThroughThePixelDecoders)
{
    constexpr int width = 8, height = 4;
    struct Case
    {
        const char* what;
        PixelFormat format;
        // Pairs of columns share their colour, for 4:2:2.
        bool pairs;
        float alpha;
    };
    const Case cases[] = {
        {"uyvy422", makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::uyvy422), true, 1.0f},
        {"planar 3, BT.709", makeFormat(PixelColorSpace::yuvItu709, PixelSubSampling::none, planar), false, 1.0f},
        {"planar 4, alpha in the low bits",
         makeFormat(PixelColorSpace::yuvAItu601Scale64, PixelSubSampling::none, planar,
                    qix::BufferComponentType::int16),
         false, 0.25f},
        {"YCoCg", makeFormat(PixelColorSpace::yCoCg), false, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Picture& input = picture(width, height, [&](int x, int y) {
            const int column = c.pairs ? x / 2 * 2 : x;
            return glm::vec4(0.1f + 0.1f * column, 0.8f - 0.15f * y, 0.2f + 0.05f * ((column + y) % 4), c.alpha);
        });
        const auto made = encoder(c.format, width, height);
        const std::vector<graphics::Color2dBuffer*> planes = made->encode(*input.texture);
        ASSERT_FALSE(planes.empty());
        kavel::FrameDecoder decoder(&gpu(), c.format, width, height);
        kavel::DecoderTexture* decoded =
            decoder.upload(std::vector<const graphics::Color2dBuffer*>(planes.begin(), planes.end()));
        ASSERT_NE(decoded, nullptr);
        // Texel for texel: no filtering, no anisotropic footprint.
        for (const char* name : {"sampler", "sampler1", "sampler2", "sampler3", "sampler4"})
            if (auto* sampler = dynamic_cast<graphics::Sampler2d*>(decoded->getVariableByName(name)))
            {
                sampler->samplingParameters.setFilters(false, false);
                sampler->samplingParameters.anisotropy.setValue(1, false);
            }
        pixeldecodertest::expectPicture(
            pixeldecodertest::drawTexture(gpu(), *decoded, width, height), width, height,
            [&](int x, int y) { return input.at(x, y); }, 2.0f / 255.0f);
        decoder.release();
    }
}

TEST_F(PixelEncoding, Dxt1IsCompressedByTheDriverIntoBlocksLibsquishReads)
{
    constexpr int size = 64;
    const glm::vec4 flat(0.8f, 0.35f, 0.1f, 1.0f);
    Picture& input = picture(size, size, [&](int, int) { return flat; });
    const PixelFormat format = makeFormat(PixelColorSpace::rgb, PixelSubSampling::none, 0,
                                          qix::BufferComponentType::int8, graphics::PixelCompression::s3tcDxt1);
    const auto made = encoder(format, size, size);
    const std::vector<graphics::Color2dBuffer*> planes = made->encode(*input.texture);
    ASSERT_EQ(planes.size(), 1u);
    const std::vector<uint8_t> blocks = bytesOf(*planes[0]);
    ASSERT_EQ(blocks.size(), static_cast<size_t>((size / 4) * (size / 4) * 8));
    std::vector<uint8_t> rgba(static_cast<size_t>(size * size * 4));
    squish::DecompressImage(rgba.data(), size, size, blocks.data(), squish::kDxt1);
    expectBytes(
        rgba, size, size, 4, [&](int, int) { return glm::vec4(glm::vec3(input.at(0, 0)), 1.0f); }, 8.0f / 255.0f);
}

TEST_F(PixelEncoding, AgreesWithFfmpegsConversion)
{
    constexpr int width = 64, height = 32;
    // Varying luma, constant chroma: what sub-sampling averages is the same
    // for both.
    const auto color = [](int x, int y) {
        const float grey = (16 + (5 * x + 3 * y) % 220) / 255.0f;
        return glm::vec4(grey * 0.9f + 0.08f, grey * 0.9f, grey * 0.9f + 0.04f, 1.0f);
    };
    Picture& input = picture(width, height, color);
    std::vector<uint8_t> rgb;
    for (const glm::vec4& c : input.pixels)
        for (int k = 0; k < 3; ++k)
            rgb.push_back(static_cast<uint8_t>(std::lround(c[k] * 255.0f)));

    juce::TemporaryFile folder;
    const juce::File directory = folder.getFile();
    ASSERT_TRUE(directory.createDirectory());
    const std::unique_ptr<const juce::File, void (*)(const juce::File*)> removal(
        &directory, [](const juce::File* made) { made->deleteRecursively(); });
    const juce::File source = directory.getChildFile("frame.rgb"), converted = directory.getChildFile("frame.yuv");
    ASSERT_TRUE(source.replaceWithData(rgb.data(), rgb.size()));

    struct Layout
    {
        const char* ffmpegFormat;
        int64_t subSampling;
        int32_t flags;
    };
    const Layout layouts[] = {{"uyvy422", PixelSubSampling::uyvy422, 0},
                              {"yuv420p", PixelSubSampling::yuv420, planar},
                              {"yuv444p", PixelSubSampling::none, planar}};
    struct Matrix
    {
        const char* name;
        int64_t colorSpace;
    };
    const Matrix matrices[] = {{"bt601", PixelColorSpace::yuvItu601}, {"bt709", PixelColorSpace::yuvItu709}};
    for (const Layout& layout : layouts)
        for (const Matrix& m : matrices)
        {
            SCOPED_TRACE(juce::String(layout.ffmpegFormat) + " " + m.name);
            juce::ChildProcess ffmpeg;
            ASSERT_TRUE(ffmpeg.start(juce::StringArray{"ffmpeg",
                                                       "-v",
                                                       "error",
                                                       "-nostdin",
                                                       "-f",
                                                       "rawvideo",
                                                       "-pix_fmt",
                                                       "rgb24",
                                                       "-s",
                                                       juce::String(width) + "x" + juce::String(height),
                                                       "-i",
                                                       source.getFullPathName(),
                                                       "-vf",
                                                       juce::String("scale=in_range=pc:out_range=tv:out_color_matrix=")
                                                           + m.name + ":flags=accurate_rnd+full_chroma_int+bitexact",
                                                       "-pix_fmt",
                                                       layout.ffmpegFormat,
                                                       "-f",
                                                       "rawvideo",
                                                       "-y",
                                                       converted.getFullPathName()}))
                << "ffmpeg did not start";
            const juce::String said = ffmpeg.readAllProcessOutput();
            ASSERT_TRUE(ffmpeg.waitForProcessToFinish(60000)) << "ffmpeg did not finish";
            ASSERT_EQ(ffmpeg.getExitCode(), 0u) << said;
            juce::MemoryBlock theirs;
            ASSERT_TRUE(converted.loadFileAsData(theirs));

            const PixelFormat format = makeFormat(m.colorSpace, layout.subSampling, layout.flags);
            const auto made = encoder(format, width, height);
            std::vector<uint8_t> ours;
            for (const graphics::Color2dBuffer* plane : made->encode(*input.texture))
            {
                const std::vector<uint8_t> bytes = bytesOf(*plane);
                ours.insert(ours.end(), bytes.begin(), bytes.end());
            }
            ASSERT_EQ(ours.size(), theirs.getSize());
            int mismatches = 0;
            for (size_t i = 0; i < ours.size(); ++i)
                if (std::abs(ours[i] - static_cast<int>(static_cast<const uint8_t*>(theirs.getData())[i])) > 1
                    && ++mismatches <= 4)
                    ADD_FAILURE() << "byte " << i << ": " << int(ours[i]) << " instead of "
                                  << int(static_cast<const uint8_t*>(theirs.getData())[i]);
            EXPECT_EQ(mismatches, 0);
        }
}

TEST_F(PixelEncoding, TexturesReadBackAsImagesTopRowFirst)
{
    constexpr int width = 8, height = 4;
    // Red top row, half-transparent green bottom row, blue between.
    Picture& input = picture(width, height, [](int, int y) {
        return y == 0            ? glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)
               : y == height - 1 ? glm::vec4(0.0f, 1.0f, 0.0f, 0.5f)
                                 : glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    });
    for (const bool withAlpha : {true, false})
    {
        SCOPED_TRACE(withAlpha ? "with alpha" : "without");
        juce::String error;
        const juce::Image image = kavel::encodeTextureToImage(&gpu(), *input.texture,
                                                              glm::vec2(width + 0.7f, height + 0.2f), withAlpha, error);
        ASSERT_TRUE(image.isValid()) << error;
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(image.getWidth(), width);
        EXPECT_EQ(image.getHeight(), height);
        EXPECT_EQ(image.getFormat(), withAlpha ? juce::Image::ARGB : juce::Image::RGB);
        EXPECT_EQ(image.getPixelAt(3, 0).getARGB(), 0xffff0000u);
        EXPECT_EQ(image.getPixelAt(3, 1).getARGB(), 0xff0000ffu);
        const juce::Colour bottom = image.getPixelAt(3, height - 1);
        if (withAlpha)
        {
            EXPECT_NEAR(bottom.getAlpha(), 128, 1);
            EXPECT_NEAR(bottom.getGreen(), 255, 2);
        }
        else
            EXPECT_EQ(bottom.getARGB(), 0xff008000u);

        // The CPU-buffer form: the same pixels, bottom row first in the
        // standard format.
        const std::unique_ptr<graphics::OwnedColor2dBuffer> buffer(
            kavel::readBackTexture(&gpu(), *input.texture, glm::ivec2(width, height), withAlpha, error));
        ASSERT_NE(buffer, nullptr) << error;
        EXPECT_TRUE(buffer->getPixelFormat().equals(PixelFormat::createStandard(withAlpha)));
        const juce::Image again = graphics::Color2dBuffer::copyToJuceImage(*buffer);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(again.getPixelAt(x, y).getARGB(), image.getPixelAt(x, y).getARGB()) << x << "," << y;
    }
}

TEST_F(PixelEncoding, WhatCannotBeEncodedGivesNothingAndTheError)
{
    Picture& input = picture(4, 4, [](int, int) { return glm::vec4(1.0f); });
    for (const glm::vec2 size : {glm::vec2(0.0f, 4.0f), glm::vec2(4.0f, -3.0f), glm::vec2(0.9f, 0.9f)})
    {
        SCOPED_TRACE(size.x);
        juce::String error;
        EXPECT_TRUE(kavel::encodeTextureToImage(&gpu(), *input.texture, size, true, error).isNull());
        EXPECT_EQ(error, "Could not encode texture");
        error.clear();
        EXPECT_EQ(kavel::readBackTexture(&gpu(), *input.texture, glm::ivec2(size), false, error), nullptr);
        EXPECT_EQ(error, "Could not encode texture");
    }
    // No context: nothing drawn, nothing read.
    juce::String error;
    EXPECT_TRUE(kavel::encodeTextureToImage(nullptr, *input.texture, glm::vec2(4.0f), true, error).isNull());
    EXPECT_EQ(error, "Could not encode texture");
    error.clear();
    EXPECT_EQ(kavel::readBackTexture(nullptr, *input.texture, glm::ivec2(4), false, error), nullptr);
    EXPECT_EQ(error, "Could not encode texture");
    EXPECT_EQ(kavel::TexturePixelEncoder::create(nullptr, graphics::PixelFormat::createStandard(true), 4, 4), nullptr);
    // A planar format of two planes has no encoder.
    const auto made = encoder(makeFormat(PixelColorSpace::grayScaleAndAlpha, PixelSubSampling::none, planar), 4, 4);
    EXPECT_TRUE(made->encode(*input.texture).empty());
}

// The size is halved as long as it is at least 640 x 360: 1280 x 720 and
// 640 x 360 both are, so the image is 320 x 180.
TEST_F(PixelEncoding, ATasksImageIsItsTextureReadBackHalvedDownToBelow640By360)
{
    constexpr int width = 1280, height = 720;
    Picture& input = picture(width, height, [](int x, int y) {
        return x < width / 2    ? glm::vec4(1.0f, 0.0f, 0.0f, 1.0f)
               : y < height / 2 ? glm::vec4(0.0f, 1.0f, 0.0f, 1.0f)
                                : glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    });
    // The read-back through the encoder, noting the size it is asked for.
    class NotedReadBack : public kavel::ContextTextureReadBack
    {
    public:
        using ContextTextureReadBack::ContextTextureReadBack;
        graphics::OwnedColor2dBuffer* readBackTexture(const glm::ivec2& size, juce::String& errorText) override
        {
            asked = size;
            return ContextTextureReadBack::readBackTexture(size, errorText);
        }
        glm::ivec2 asked{0, 0};
    };
    NotedReadBack readBack(&gpu(), *input.texture, true);
    ImageTask task;
    task.setImageFromTexture(readBack, glm::vec2(width, height));
    EXPECT_EQ(readBack.asked, glm::ivec2(320, 180));
    ASSERT_EQ(task.image.getWidth(), 320);
    ASSERT_EQ(task.image.getHeight(), 180);
    const juce::Image image = graphics::Color2dBuffer::copyToJuceImage(task.image);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getPixelAt(50, 50).getARGB(), 0xffff0000u);
    EXPECT_EQ(image.getPixelAt(250, 30).getARGB(), 0xff00ff00u);
    EXPECT_EQ(image.getPixelAt(250, 150).getARGB(), 0xff0000ffu);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
