#include "Plugins/AVStreaming/Streamer/MediaTestSupport.h"

#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>

#include <KavelSDK/File/DataFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::FFMPEGAudioVideoStream;
using kavel::FileBlockReaderSource;
using mediatest::MediaFolder;
using mediatest::RecordingCallback;

// A clip the test encodes, what the stream must say of it and how its
// pictures lie in ffmpeg's raw output of the same pixel format.
struct VideoClip
{
    const char* file;
    std::vector<const char*> encoding;
    const char* rawFormat;
    const char* codec;
    int64_t colorSpace;
    int32_t flags;
    int64_t subSampling;
    int64_t componentType;
    int planes;            // 1 for a packed picture
    int bytesPerPixel;     // of a packed picture, or of one component of a plane
    int horizontalDivisor; // of the chroma planes
    int verticalDivisor;
    // The flags of the pictures' buffers.
    int32_t pictureFlags = 0;
};

const VideoClip videoClips[] = {
    {"h264.mp4",
     {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "12", "-bf", "0"},
     "yuv420p",
     "h264",
     7,
     8,
     1,
     0,
     3,
     1,
     2,
     2},
    {"h264bframes.mp4",
     {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "12", "-bf", "3"},
     "yuv420p",
     "h264",
     7,
     8,
     1,
     0,
     3,
     1,
     2,
     2},
    {"prores422.mov",
     {"-c:v", "prores_ks", "-profile:v", "2", "-pix_fmt", "yuv422p10le"},
     "yuv422p10le",
     "prores",
     9,
     8,
     2,
     2,
     3,
     2,
     2,
     1},
    {"mjpeg422.mov", {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p"}, "yuvj422p", "mjpeg", 8, 8, 2, 0, 3, 1, 2, 1},
    {"mjpeg444.mov", {"-c:v", "mjpeg", "-pix_fmt", "yuvj444p"}, "yuvj444p", "mjpeg", 8, 8, 0, 0, 3, 1, 1, 1},
    {"msmpeg4.avi", {"-c:v", "msmpeg4"}, "yuv420p", "msmpeg4", 7, 8, 1, 0, 3, 1, 2, 2},
    {"qtrle.mov", {"-c:v", "qtrle", "-pix_fmt", "rgb24"}, "rgb24", "qtrle", 2, 0, 0, 0, 1, 3, 1, 1},
    {"bgr24.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}, "bgr24", "rawvideo", 3, 0, 0, 0, 1, 3, 1, 1},
    {"bgra.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgra"}, "bgra", "rawvideo", 5, 0, 0, 0, 1, 4, 1, 1},
};

juce::StringArray toArray(const std::vector<const char*>& list)
{
    juce::StringArray array;
    for (const char* item : list)
        array.add(item);
    return array;
}

class VideoClips : public ::testing::TestWithParam<VideoClip>
{
};

TEST_P(VideoClips, DecodeEveryFrameInOrderAsFFmpegDoes)
{
    const VideoClip& clip = GetParam();
    MediaFolder media;
    const juce::File file = mediatest::makeClip(media.folder, clip.file, true, toArray(clip.encoding));
    const juce::File raw = media.folder.getChildFile("reference.raw");
    const juce::String failure = mediatest::runFFmpeg(
        {"-i", file.getFullPathName(), "-f", "rawvideo", "-pix_fmt", clip.rawFormat, raw.getFullPathName()});
    ASSERT_TRUE(failure.isEmpty()) << failure;
    juce::MemoryBlock reference;
    ASSERT_TRUE(raw.loadFileAsData(reference));

    FFMPEGAudioVideoStream stream(mediatest::makeParameters(file, -1, 0));
    FileBlockReaderSource source(nullptr);
    juce::String error;
    ASSERT_TRUE(stream.open(source, error)) << error;
    const kavel::VideoStreamInformations* info = stream.getVideoStreamInformations();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->codec.getValue(), clip.codec);
    EXPECT_EQ(info->numFrames.getValue(), 50);
    EXPECT_EQ(info->timeBase.p.getValue(), 25);
    EXPECT_EQ(info->timeBase.q.getValue(), 1);
    EXPECT_EQ(info->resolution.width.getValue(), 320);
    EXPECT_EQ(info->resolution.height.getValue(), 240);
    const graphics::PixelFormat& format = info->pixelFormat;
    EXPECT_EQ(format.getColorSpace(), clip.colorSpace);
    EXPECT_EQ(format.getFlags(), clip.flags);
    EXPECT_EQ(format.getSubSampling(), clip.subSampling);
    EXPECT_EQ(format.getComponentType(), clip.componentType);
    EXPECT_EQ(format.getCompression(), 0);

    RecordingCallback callback;
    EXPECT_EQ(mediatest::readToTheEnd(stream, callback), "packet reading fail with code " + juce::String(AVERROR_EOF));
    ASSERT_EQ(callback.pictures.size(), 50u);
    EXPECT_EQ(stream.getVideoPosition(), 50);

    // The raw output holds each picture's planes one after the other, rows unpadded.
    std::vector<std::pair<int, int>> planeSizes; // row bytes, rows
    for (int p = 0; p < clip.planes; ++p)
    {
        const bool chroma = p == 1 || p == 2;
        const int width = chroma ? 320 / clip.horizontalDivisor : 320;
        const int height = chroma ? 240 / clip.verticalDivisor : 240;
        planeSizes.emplace_back(width * clip.bytesPerPixel, height);
    }
    size_t pictureBytes = 0;
    for (const auto& [rowBytes, rows] : planeSizes)
        pictureBytes += static_cast<size_t>(rowBytes) * static_cast<size_t>(rows);
    ASSERT_EQ(reference.getSize(), pictureBytes * 50);

    const auto* bytes = static_cast<const uint8_t*>(reference.getData());
    for (size_t f = 0; f < callback.pictures.size(); ++f)
    {
        const mediatest::Picture& picture = callback.pictures[f];
        SCOPED_TRACE("picture " + std::to_string(f));
        ASSERT_EQ(picture.index, static_cast<int64_t>(f));
        ASSERT_EQ(picture.planes.size(), static_cast<size_t>(clip.planes));
        if (clip.planes == 1)
        {
            EXPECT_EQ(picture.name, file.getFileNameWithoutExtension());
            EXPECT_EQ(picture.formats[0], clip.colorSpace);
            EXPECT_EQ(picture.formats[1], clip.pictureFlags);
        }
        else
        {
            EXPECT_EQ(picture.name, file.getFileNameWithoutExtension() + " P0");
            for (int p = 0; p < clip.planes; ++p)
            {
                EXPECT_EQ(picture.formats[static_cast<size_t>(p * 4)], 0); // grayScale
                EXPECT_EQ(picture.formats[static_cast<size_t>(p * 4 + 1)], clip.pictureFlags);
                EXPECT_EQ(picture.formats[static_cast<size_t>(p * 4 + 3)], clip.componentType);
            }
        }
        const uint8_t* expected = bytes + pictureBytes * f;
        for (int p = 0; p < clip.planes; ++p)
        {
            const auto [rowBytes, rows] = planeSizes[static_cast<size_t>(p)];
            const mediatest::Picture::Plane& plane = picture.planes[static_cast<size_t>(p)];
            ASSERT_EQ(plane.height, rows);
            ASSERT_EQ(plane.width * clip.bytesPerPixel, rowBytes);
            for (int r = 0; r < rows; ++r)
            {
                ASSERT_EQ(
                    std::memcmp(plane.rows[static_cast<size_t>(r)].data(), expected, static_cast<size_t>(rowBytes)), 0)
                    << "plane " << p << " row " << r;
                expected += rowBytes;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, VideoClips, ::testing::ValuesIn(videoClips),
                         [](const ::testing::TestParamInfo<VideoClip>& info) {
                             juce::String name(info.param.file);
                             return name.replaceCharacter('.', '_').toStdString();
                         });

// Clips the table of pixel formats or the container refuses.
TEST(VideoClipsRefused, UnshownPixelFormatsAndUnknownFrameCountsAreRefused)
{
    MediaFolder media;
    struct Case
    {
        const char* file;
        std::vector<const char*> encoding;
        const char* message;
    };
    const Case cases[] = {
        {"argb.mov", {"-c:v", "qtrle", "-pix_fmt", "argb"}, "kavel does'nt support video pixel format"},
        // FFmpeg decodes ProRes 4444 to 12-bit components, which no row of the table has.
        {"prores4444.mov",
         {"-c:v", "prores_ks", "-profile:v", "4", "-pix_fmt", "yuva444p10le"},
         "kavel does'nt support video pixel format"},
        {"frames.mkv", {"-c:v", "mjpeg", "-pix_fmt", "yuvj444p"}, "video duration could not be computed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const juce::File file = mediatest::makeClip(media.folder, c.file, true, toArray(c.encoding));
        FFMPEGAudioVideoStream stream(mediatest::makeParameters(file, -1, 0));
        FileBlockReaderSource source(nullptr);
        juce::String error;
        EXPECT_FALSE(stream.open(source, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(stream.getVideoStreamInformations(), nullptr);
        EXPECT_EQ(stream.getVideoStreamIndex(), -1);
    }
}

// A tone the test encodes, and ffmpeg's raw output of the same decoder in
// its own sample format.
struct AudioClip
{
    const char* file;
    std::vector<const char*> encoding;
    const char* rawFormat; // -f of the raw output
    const char* codec;
    // The excess of packets larger than the first is dropped, not compared.
    bool laterPacketsLarger;
};

const AudioClip audioClips[] = {
    {"s16.wav", {"-c:a", "pcm_s16le"}, "s16le", "pcm_s16le", false},
    {"u8.wav", {"-c:a", "pcm_u8"}, "u8", "pcm_u8", false},
    {"s32.wav", {"-c:a", "pcm_s32le"}, "s32le", "pcm_s32le", false},
    {"f32.wav", {"-c:a", "pcm_f32le"}, "f32le", "pcm_f32le", false},
    {"f64.wav", {"-c:a", "pcm_f64le"}, "f64le", "pcm_f64le", false},
    {"s16be.aif", {"-c:a", "pcm_s16be"}, "s16le", "pcm_s16be", false},
    {"tone.flac", {"-c:a", "flac"}, "s16le", "flac", false},
    {"tone.ogg", {"-c:a", "libvorbis"}, "f32le", "vorbis", true},
    {"tone.ac3", {"-c:a", "ac3"}, "f32le", "ac3", false},
    {"tone.mp2", {"-c:a", "mp2"}, "s16le", "mp2", false},
};

// The float a raw sample stands for.
std::vector<float> toFloats(const juce::MemoryBlock& raw, const juce::String& format)
{
    std::vector<float> out;
    const auto* bytes = static_cast<const uint8_t*>(raw.getData());
    const size_t size = raw.getSize();
    if (format == "u8")
        for (size_t i = 0; i < size; ++i)
            out.push_back(static_cast<float>(bytes[i]) / 255.0f * 2.0f - 1.0f);
    else if (format == "s16le")
        for (size_t i = 0; i + 2 <= size; i += 2)
        {
            int16_t v;
            std::memcpy(&v, bytes + i, 2);
            out.push_back(v < 0 ? static_cast<float>(v) / 32768.0f : static_cast<float>(v) / 32767.0f);
        }
    else if (format == "s32le")
        for (size_t i = 0; i + 4 <= size; i += 4)
        {
            int32_t v;
            std::memcpy(&v, bytes + i, 4);
            out.push_back(static_cast<float>(static_cast<double>(v) / 2147483648.0));
        }
    else if (format == "f32le")
        for (size_t i = 0; i + 4 <= size; i += 4)
        {
            float v;
            std::memcpy(&v, bytes + i, 4);
            out.push_back(v);
        }
    else if (format == "f64le")
        for (size_t i = 0; i + 8 <= size; i += 8)
        {
            double v;
            std::memcpy(&v, bytes + i, 8);
            out.push_back(static_cast<float>(v));
        }
    return out;
}

class AudioClips : public ::testing::TestWithParam<AudioClip>
{
};

TEST_P(AudioClips, DeliverBlocksInOrderHoldingTheDecodersSamples)
{
    const AudioClip& clip = GetParam();
    MediaFolder media;
    const juce::File file = mediatest::makeClip(media.folder, clip.file, false, toArray(clip.encoding));
    const juce::File raw = media.folder.getChildFile("reference.raw");
    const juce::String failure =
        mediatest::runFFmpeg({"-i", file.getFullPathName(), "-f", clip.rawFormat, raw.getFullPathName()});
    ASSERT_TRUE(failure.isEmpty()) << failure;
    juce::MemoryBlock rawBytes;
    ASSERT_TRUE(raw.loadFileAsData(rawBytes));
    const std::vector<float> reference = toFloats(rawBytes, clip.rawFormat);
    ASSERT_GT(reference.size(), 80000u);

    // Served from memory, in small reads, as the later packets' mend asks.
    mediatest::MemoryReaderSource source(mediatest::loadBytes(file), 1024);
    FFMPEGAudioVideoStream stream(mediatest::makeParameters(file, 0, -1));
    juce::String error;
    ASSERT_TRUE(stream.open(source, error)) << error;
    const kavel::AudioStreamInformations& info = stream.getAudioStreamInformations();
    EXPECT_EQ(info.codec.getValue(), clip.codec);
    EXPECT_EQ(info.numChannels.getValue(), 1);
    EXPECT_EQ(info.timeBase.p.getValue(), 44100);
    EXPECT_NEAR(info.numSamples.getValue(), 88200, 1800);
    const int perBlock = info.numSamplesPerFrame.getValue();
    ASSERT_GT(perBlock, 0);

    kavel::StreamFile content;
    stream.getStreamFileInformations(content);
    ASSERT_EQ(content.audioStreams.size(), 1);
    EXPECT_EQ(content.videoStreams.size(), 0);
    EXPECT_EQ(content.audioStreams[0]->numChannels.getValue(), 1);
    EXPECT_EQ(content.audioStreams[0]->numSamples.getValue(), info.numSamples.getValue());
    EXPECT_EQ(content.audioStreams[0]->timeBase.p.getValue(), 44100);
    EXPECT_NEAR(content.length.getValue(), 2.0, 0.05);

    RecordingCallback callback;
    EXPECT_EQ(mediatest::readToTheEnd(stream, callback), "packet reading fail with code " + juce::String(AVERROR_EOF));
    ASSERT_FALSE(callback.blocks.empty());
    std::vector<float> samples;
    for (size_t b = 0; b < callback.blocks.size(); ++b)
    {
        const mediatest::Block& block = callback.blocks[b];
        SCOPED_TRACE("block " + std::to_string(b));
        // Indexes count first-packet durations: packets lasting longer skip some.
        if (clip.laterPacketsLarger)
        {
            EXPECT_GT(block.index, b == 0 ? -1 : callback.blocks[b - 1].index);
        }
        else
        {
            EXPECT_EQ(block.index, static_cast<int64_t>(b));
        }
        EXPECT_EQ(block.numChannels, 1);
        EXPECT_LE(block.numSamples, perBlock);
        if (!clip.laterPacketsLarger && b + 1 < callback.blocks.size())
        {
            EXPECT_EQ(block.numSamples, perBlock);
        }
        samples.insert(samples.end(), block.firstChannel.begin(), block.firstChannel.end());
    }
    if (clip.laterPacketsLarger)
    {
        // Every packet after the first gives more than its block holds: the
        // rest is counted, and the first block is whole.
        EXPECT_GT(stream.getDroppedAudioSampleCount(), 0);
        ASSERT_GE(reference.size(), static_cast<size_t>(perBlock));
        EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + perBlock, samples.begin()));
        EXPECT_EQ(samples.size() + static_cast<size_t>(stream.getDroppedAudioSampleCount()), reference.size());
    }
    else
    {
        EXPECT_EQ(stream.getDroppedAudioSampleCount(), 0);
        ASSERT_EQ(samples.size(), reference.size());
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(samples[i], reference[i]) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, AudioClips, ::testing::ValuesIn(audioClips),
                         [](const ::testing::TestParamInfo<AudioClip>& info) {
                             juce::String name(info.param.file);
                             return name.replaceCharacter('.', '_').toStdString();
                         });

// The conversion's ends, on frames made by hand: S16 -32768 and 32767 are -1
// and 1, U8 0 is -1; planar and interleaved channels land in their own rows.
TEST(AudioSampleConversion, EndsOfEachFormatAndChannelLayout)
{
    struct Case
    {
        AVSampleFormat format;
        std::vector<uint8_t> plane0;
        std::vector<uint8_t> plane1;
        std::vector<float> left;
        std::vector<float> right;
    };
    const auto s16 = [](std::initializer_list<int16_t> values) {
        std::vector<uint8_t> bytes(values.size() * 2);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    const Case cases[] = {
        {AV_SAMPLE_FMT_S16, s16({-32768, 32767, 0, -16384}), {}, {-1.0f, 0.0f}, {1.0f, -0.5f}},
        {AV_SAMPLE_FMT_S16P, s16({-32768, 32767}), s16({0, -16384}), {-1.0f, 1.0f}, {0.0f, -0.5f}},
        {AV_SAMPLE_FMT_U8, {0, 255, 255, 0}, {}, {-1.0f, 1.0f}, {1.0f, -1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(av_get_sample_fmt_name(c.format));
        AVFrame frame{};
        uint8_t* planes[2] = {const_cast<uint8_t*>(c.plane0.data()), const_cast<uint8_t*>(c.plane1.data())};
        frame.extended_data = planes;
        juce::AudioBuffer<float> block(2, 3);
        block.clear();
        kavel::FFMPEGAudioCodec::convertSamples(frame, c.format, 2, 2, block, 1);
        EXPECT_EQ(block.getSample(0, 0), 0.0f);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(block.getSample(0, i + 1), c.left[static_cast<size_t>(i)]);
            EXPECT_EQ(block.getSample(1, i + 1), c.right[static_cast<size_t>(i)]);
        }
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
