// The legacy Hap encoder: its libsquish flags and codec tags per profile and
// quality, movies of prepared pictures that ffprobe and the ffmpeg tool
// read and whose textures, read back through our Hap codec, are libsquish's
// compression of the pictures byte for byte; a texture compressed on the
// graphics card taken as it is; a full-HD picture cut into its chunks.

#include "Plugins/AVStreaming/Streamer/MediaTestSupport.h"
#include "Plugins/AVStreaming/Streamer/MovieEncoderTestSupport.h"

#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/HapRenderToFilesEncoder.h>
#include <Plugins/AVStreaming/Streamer/FileReader.h>
#include <Plugins/AVStreaming/Streamer/HapFrame.h>

#include <gtest/gtest.h>
#include <squish.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::HapEncoderParameters;
using kavel::HapEncoderQuality;
using kavel::HapProfile;
using kavel::HapRenderToFilesEncoder;
using movietest::MovieFedTestEncoder;

class HapMovieRuns : public movietest::MovieEncoderSuite
{
};

// Keeps every texture the Hap codec delivers.
class HapTextureRecorder : public kavel::AudioVideoStreamCallback
{
public:
    void videoFrameDecoded(const std::vector<graphics::Color2dBuffer*>& buffers, int64_t /*frameIndex*/) override
    {
        ASSERT_EQ(buffers.size(), 1u);
        const uint8_t* data = buffers[0]->beginRead();
        textures.emplace_back(data, data + buffers[0]->getDataSize());
        buffers[0]->endRead(data);
    }

    std::vector<std::vector<uint8_t>> textures;
};

HapEncoderParameters* parametersOf(int64_t profile, int64_t quality, int chunks)
{
    auto* parameters = new HapEncoderParameters();
    parameters->profile.setValue(profile);
    parameters->encoderQuality.setValue(quality);
    parameters->numChunks.setValue(chunks);
    return parameters;
}

// The textures our Hap codec reads from the movie, with its chunk count.
std::vector<std::vector<uint8_t>> readTextures(const juce::File& movie, int64_t& chunkCount)
{
    kavel::AudioVideoStreamParameters parameters = mediatest::makeParameters(movie, -1, 0);
    parameters.videoThreadCount = 2;
    kavel::FFMPEGAudioVideoStream stream(parameters);
    kavel::FileBlockReaderSource source(nullptr);
    juce::String error;
    EXPECT_TRUE(stream.open(source, error)) << error;
    chunkCount = stream.getVideoStreamInformations() != nullptr
                     ? stream.getVideoStreamInformations()->chunkCount.getValue()
                     : -1;
    HapTextureRecorder recorder;
    mediatest::readToTheEnd(stream, recorder);
    return recorder.textures;
}

TEST_F(HapMovieRuns, EachProfileAndQualityGivesLibsquishsTexturesInAMovieFFmpegReads)
{
    constexpr int width = 320, height = 240, frames = 50;
    const struct
    {
        int64_t profile;
        int64_t quality;
        int flags;
        const char* tag;
        uint32_t textureFormat;
    } cases[] = {
        {HapProfile::hapAlpha, HapEncoderQuality::squishHigh, 4 | 256, "Hap5", kavel::HapTextureFormat_RGBA_DXT5},
        {HapProfile::hap, HapEncoderQuality::squishLow, squish::kDxt1 | squish::kColourRangeFit, "Hap1",
         kavel::HapTextureFormat_RGB_DXT1},
        {HapProfile::hap, HapEncoderQuality::squishMedium, squish::kDxt1 | squish::kColourClusterFit, "Hap1",
         kavel::HapTextureFormat_RGB_DXT1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag + juce::String(" ") + juce::String(c.flags));
        folder.deleteRecursively();
        MovieFedTestEncoder<HapRenderToFilesEncoder> encoder;
        encoder.outputFile.setValue(folder.getChildFile("hap.mov"));
        encoder.parameters.set(parametersOf(c.profile, c.quality, 4), false);
        EXPECT_EQ(encoder.getSquishFlags(), c.flags);
        EXPECT_EQ(encoder.getCodecTag(), c.tag);
        EXPECT_EQ(encoder.getTextureFormat(), c.textureFormat);
        const graphics::PixelFormat asked = encoder.getPixelFormat(width, height, 25.0);
        EXPECT_EQ(asked.getColorSpace(), graphics::PixelColorSpace::rgba);
        EXPECT_EQ(asked.getCompression(), graphics::PixelCompression::none);

        std::vector<std::vector<uint8_t>> expected;
        for (int f = 0; f < frames; ++f)
        {
            const movietest::Picture picture = movietest::makePicture(AV_PIX_FMT_RGBA, f, width, height);
            std::vector<uint8_t> blocks(static_cast<size_t>(squish::GetStorageRequirements(width, height, c.flags)));
            squish::CompressImage(picture.planes[0].data(), width, height, blocks.data(), c.flags);
            expected.push_back(std::move(blocks));
            // Rows stored bottom first give the same texture.
            encoder.queued.push_back(movietest::makeBuffers(picture, f % 2 == 1));
        }
        juce::String errorText;
        ASSERT_TRUE(encoder.begin(width, height, 25.0, errorText)) << errorText;
        EXPECT_EQ(encoder.getDxtSize(), expected.front().size());
        kavel::UniformTexture texture;
        for (int f = 0; f < frames; ++f)
        {
            EXPECT_TRUE(encoder.addFrame(texture, errorText)) << f << ": " << errorText;
            EXPECT_EQ(encoder.writes, f) << f;
        }
        encoder.end();
        EXPECT_EQ(encoder.writes, frames);
        EXPECT_EQ(std::count(encoder.written.begin(), encoder.written.end(), false), 0);
        EXPECT_EQ(encoder.getDxtSize(), 0u);
        EXPECT_EQ(encoder.getEncodedCapacity(), 0u);

        std::map<juce::String, juce::String> probed = movietest::probe(folder.getChildFile("hap.mov"));
        EXPECT_EQ(probed["codec_name"], "hap");
        EXPECT_EQ(probed["codec_tag_string"], c.tag);
        EXPECT_EQ(probed["nb_read_frames"], juce::String(frames));
        EXPECT_EQ(probed["r_frame_rate"], "25/1");
        EXPECT_NEAR(probed["duration"].getDoubleValue(), 2.0, 0.001);

        int64_t chunks = 0;
        const std::vector<std::vector<uint8_t>> textures = readTextures(folder.getChildFile("hap.mov"), chunks);
        EXPECT_EQ(chunks, 4);
        ASSERT_EQ(textures.size(), expected.size());
        for (size_t f = 0; f < textures.size(); ++f)
            EXPECT_TRUE(textures[f] == expected[f]) << "frame " << f;
    }
}

TEST_F(HapMovieRuns, ATextureCompressedOnTheGraphicsCardIsTakenAsItIs)
{
    constexpr int width = 320, height = 240, frames = 6;
    MovieFedTestEncoder<HapRenderToFilesEncoder> encoder;
    encoder.outputFile.setValue(folder.getChildFile("gpu.mov"));
    encoder.parameters.set(parametersOf(HapProfile::hap, HapEncoderQuality::localGPU, 8), false);
    const graphics::PixelFormat asked = encoder.getPixelFormat(width, height, 25.0);
    EXPECT_EQ(asked.getColorSpace(), graphics::PixelColorSpace::rgb);
    EXPECT_EQ(asked.getCompression(), graphics::PixelCompression::s3tcDxt1);

    std::vector<std::vector<uint8_t>> expected;
    for (int f = 0; f < frames; ++f)
    {
        // Any DXT1 bytes: these are libsquish's of a picture, so that the
        // ffmpeg tool shows something sensible.
        const movietest::Picture picture = movietest::makePicture(AV_PIX_FMT_RGBA, f, width, height);
        std::vector<uint8_t> blocks(static_cast<size_t>(squish::GetStorageRequirements(width, height, squish::kDxt1)));
        squish::CompressImage(picture.planes[0].data(), width, height, blocks.data(),
                              squish::kDxt1 | squish::kColourRangeFit);
        auto plane = std::make_unique<graphics::OwnedColor2dBuffer>(asked, width, height);
        ASSERT_EQ(plane->getDataSize(), blocks.size());
        uint8_t* bytes = plane->beginWrite();
        std::copy(blocks.begin(), blocks.end(), bytes);
        plane->endWrite(bytes);
        std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>> planes;
        planes.push_back(std::move(plane));
        encoder.queued.push_back(std::move(planes));
        expected.push_back(std::move(blocks));
    }
    juce::String errorText;
    ASSERT_TRUE(encoder.begin(width, height, 25.0, errorText)) << errorText;
    EXPECT_EQ(encoder.getDxtSize(), 0u);
    kavel::UniformTexture texture;
    for (int f = 0; f < frames; ++f)
        EXPECT_TRUE(encoder.addFrame(texture, errorText)) << f << ": " << errorText;
    encoder.end();
    EXPECT_EQ(std::count(encoder.written.begin(), encoder.written.end(), true), frames);
    EXPECT_EQ(movietest::probe(folder.getChildFile("gpu.mov"))["nb_read_frames"], juce::String(frames));
    int64_t chunks = 0;
    const std::vector<std::vector<uint8_t>> textures = readTextures(folder.getChildFile("gpu.mov"), chunks);
    EXPECT_EQ(chunks, 8);
    ASSERT_EQ(textures.size(), expected.size());
    for (size_t f = 0; f < textures.size(); ++f)
        EXPECT_TRUE(textures[f] == expected[f]) << "frame " << f;
}

TEST_F(HapMovieRuns, AFullHDPictureIsCutIntoSixteenChunks)
{
    constexpr int width = 1920, height = 1080;
    HapRenderToFilesEncoder encoder;
    encoder.outputFile.setValue(folder.getChildFile("full.mov"));
    encoder.parameters.set(parametersOf(HapProfile::hap, HapEncoderQuality::squishLow, 16), false);
    juce::String errorText;
    ASSERT_TRUE(encoder.begin(width, height, 25.0, errorText)) << errorText;
    EXPECT_EQ(encoder.getDxtSize(), 1036800u);
    EXPECT_EQ(kavel::getHapChunkCountChoice(1036800, kavel::HapTextureFormat_RGB_DXT1, 16), 16u);
    const movietest::Picture picture = movietest::makePicture(AV_PIX_FMT_RGBA, 0, width, height);
    const auto planes = movietest::makeBuffers(picture, false);
    EXPECT_TRUE(encoder.writeFrame({planes[0].get()}, errorText));
    // A picture of another size is refused, not read beyond its end.
    const auto small = movietest::makeBuffers(movietest::makePicture(AV_PIX_FMT_RGBA, 0, 64, 64), false);
    EXPECT_FALSE(encoder.writeFrame({small[0].get()}, errorText));
    EXPECT_FALSE(encoder.writeFrame({}, errorText));
    EXPECT_TRUE(errorText.isEmpty()) << errorText;
    encoder.end();

    int64_t chunks = 0;
    const std::vector<std::vector<uint8_t>> textures = readTextures(folder.getChildFile("full.mov"), chunks);
    EXPECT_EQ(chunks, 16);
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].size(), 1036800u);
}

TEST_F(HapMovieRuns, ATelevisionFrameRateTimesTheMovieAsAFraction)
{
    constexpr int width = 64, height = 48, frames = 10;
    MovieFedTestEncoder<HapRenderToFilesEncoder> encoder;
    encoder.outputFile.setValue(folder.getChildFile("ntsc.mov"));
    encoder.parameters.set(parametersOf(HapProfile::hap, HapEncoderQuality::squishLow, 1), false);
    for (int f = 0; f < frames; ++f)
        encoder.queued.push_back(
            movietest::makeBuffers(movietest::makePicture(AV_PIX_FMT_RGBA, f, width, height), false));
    juce::String errorText;
    ASSERT_TRUE(encoder.begin(width, height, 29.97, errorText)) << errorText;
    kavel::UniformTexture texture;
    for (int f = 0; f < frames; ++f)
        EXPECT_TRUE(encoder.addFrame(texture, errorText)) << f << ": " << errorText;
    encoder.end();
    std::map<juce::String, juce::String> probed = movietest::probe(folder.getChildFile("ntsc.mov"));
    EXPECT_EQ(probed["r_frame_rate"], "30000/1001");
    EXPECT_EQ(probed["nb_read_frames"], juce::String(frames));
    EXPECT_NEAR(probed["duration"].getDoubleValue(), frames * 1001.0 / 30000.0, 0.00001);
}

TEST_F(HapMovieRuns, FailedBeginsLeaveNothingOpen)
{
    struct Case
    {
        const char* what;
        double frameRate;
        juce::File file;
        juce::String expected;
    };
    const juce::File blocked = folder.getChildFile("blocked");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(blocked.replaceWithText("a file"));
    const Case cases[] = {
        {"a frame rate of 0", 0.0, folder.getChildFile("zero.mov"), "cannot open codec"},
        {"a file that cannot be made", 25.0, blocked.getChildFile("a.mov"),
         "cannot create file " + blocked.getChildFile("a.mov").getFullPathName()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HapRenderToFilesEncoder encoder;
        encoder.outputFile.setValue(c.file);
        encoder.parameters.set(parametersOf(HapProfile::hapAlpha, HapEncoderQuality::squishLow, 4), false);
        juce::String errorText;
        EXPECT_FALSE(encoder.begin(320, 240, c.frameRate, errorText));
        EXPECT_EQ(errorText, c.expected);
        EXPECT_EQ(encoder.getFormatContext(), nullptr);
        EXPECT_EQ(encoder.getDxtSize(), 0u);
        encoder.end();
        encoder.end();
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
