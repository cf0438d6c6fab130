#include "Plugins/AVStreaming/Streamer/HapTestSupport.h"
#include "Plugins/AVStreaming/Streamer/MediaTestSupport.h"

#include <Plugins/AVStreaming/Streamer/FFMPEGAudioVideoStream.h>
#include <Plugins/AVStreaming/Streamer/HapFrame.h>
#include <Plugins/AVStreaming/Streamer/HapVideoCodec.h>

#include <KavelSDK/File/DataFile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace kavel;
using namespace haptest;
using mediatest::MediaFolder;

namespace
{
struct Texture2
{
    int64_t index = 0;
    juce::String name;
    int64_t colorSpace = 0;
    int64_t compression = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
};

// Keeps every delivered texture's bytes.
class TextureCallback : public AudioVideoStreamCallback
{
public:
    void videoFrameDecoded(const std::vector<graphics::Color2dBuffer*>& buffers, int64_t frameIndex) override
    {
        ASSERT_EQ(buffers.size(), 1u);
        graphics::Color2dBuffer* buffer = buffers[0];
        Texture2 t;
        t.index = frameIndex;
        t.name = buffer->getName();
        t.colorSpace = buffer->getPixelFormat().getColorSpace();
        t.compression = buffer->getPixelFormat().getCompression();
        t.width = buffer->getWidth();
        t.height = buffer->getHeight();
        const uint8_t* data = buffer->beginRead();
        t.bytes.assign(data, data + buffer->getDataSize());
        buffer->endRead(data);
        textures.push_back(std::move(t));
    }

    std::vector<Texture2> textures;
};

AudioVideoStreamParameters hapParameters(const juce::File& file, int threads)
{
    AudioVideoStreamParameters parameters = mediatest::makeParameters(file, -1, 0);
    parameters.videoThreadCount = threads;
    return parameters;
}

std::vector<uint8_t> rawVideo(const juce::File& movie, const juce::File& folder)
{
    const juce::File raw = folder.getChildFile(movie.getFileNameWithoutExtension() + ".rgba");
    const juce::String failure = mediatest::runFFmpeg(
        {"-i", movie.getFullPathName(), "-f", "rawvideo", "-pix_fmt", "rgba", raw.getFullPathName()});
    EXPECT_TRUE(failure.isEmpty()) << failure;
    juce::MemoryBlock block;
    raw.loadFileAsData(block);
    const auto* bytes = static_cast<const uint8_t*>(block.getData());
    return std::vector<uint8_t>(bytes, bytes + block.getSize());
}

// Scaled YCoCg (Co, Cg, scale, Y) to RGB, as FFmpeg's Hap decoder converts it.
void scaledYCoCgToRgb(std::vector<uint8_t>& pixels)
{
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        const int s = (pixels[i + 2] >> 3) + 1;
        const int y = pixels[i + 3];
        const int co = (pixels[i] - 128) / s;
        const int cg = (pixels[i + 1] - 128) / s;
        pixels[i] = static_cast<uint8_t>(std::clamp(y + co - cg, 0, 255));
        pixels[i + 1] = static_cast<uint8_t>(std::clamp(y + cg, 0, 255));
        pixels[i + 2] = static_cast<uint8_t>(std::clamp(y - co - cg, 0, 255));
        pixels[i + 3] = 255;
    }
}

// The largest difference of the compared channels of two RGBA pictures.
int largestDifference(const uint8_t* a, const uint8_t* b, size_t pixels, int channels)
{
    int largest = 0;
    for (size_t p = 0; p < pixels; ++p)
        for (int c = 0; c < channels; ++c)
            largest = std::max(largest, std::abs(static_cast<int>(a[p * 4 + c]) - static_cast<int>(b[p * 4 + c])));
    return largest;
}

} // namespace

struct PeerMovie
{
    const char* format;
    const char* compressor;
    const char* codec;
    int64_t colorSpace;
    int64_t compression;
    int chunkCount;
    int channels;
    int tolerance;
};

inline void PrintTo(const PeerMovie& m, std::ostream* os)
{
    *os << m.format << "_" << m.compressor;
}

class HapPeerMovies : public testing::TestWithParam<PeerMovie>
{
};

// Movies made by the ffmpeg tool open with the right description, and each
// texture, expanded by libsquish, is the picture FFmpeg's own decoder gives.
TEST_P(HapPeerMovies, TexturesAreThePicturesFFmpegDecodes)
{
    const PeerMovie& m = GetParam();
    MediaFolder media;
    juce::StringArray encoding;
    if (juce::String(m.format) == "hap_alpha")
        encoding.addArray({"-vf", "format=rgba"});
    encoding.addArray({"-c:v", "hap", "-format", m.format, "-chunks", "4", "-compressor", m.compressor});
    const juce::File movie =
        mediatest::makeClip(media.folder, juce::String(m.format) + "_" + m.compressor + ".mov", true, encoding);
    const std::vector<uint8_t> reference = rawVideo(movie, media.folder);
    constexpr size_t pixels = 320 * 240;
    ASSERT_EQ(reference.size(), 50 * pixels * 4);

    FFMPEGAudioVideoStream stream(hapParameters(movie, 4));
    FileBlockReaderSource source(nullptr);
    juce::String error;
    ASSERT_TRUE(stream.open(source, error)) << error;
    const VideoStreamInformations* info = stream.getVideoStreamInformations();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->codec.getValue(), m.codec);
    EXPECT_EQ(info->numFrames.getValue(), 50);
    EXPECT_EQ(info->timeBase.p.getValue(), 25);
    EXPECT_EQ(info->timeBase.q.getValue(), 1);
    EXPECT_EQ(info->resolution.width.getValue(), 320);
    EXPECT_EQ(info->resolution.height.getValue(), 240);
    EXPECT_EQ(info->chunkCount.getValue(), m.chunkCount);
    EXPECT_EQ(info->pixelFormat.getColorSpace(), m.colorSpace);
    EXPECT_EQ(info->pixelFormat.getFlags(), 0);
    EXPECT_EQ(info->pixelFormat.getSubSampling(), graphics::PixelSubSampling::none);
    EXPECT_EQ(info->pixelFormat.getComponentType(), qix::BufferComponentType::int8);
    EXPECT_EQ(info->pixelFormat.getCompression(), m.compression);

    TextureCallback callback;
    EXPECT_EQ(mediatest::readToTheEnd(stream, callback), "packet reading fail with code " + juce::String(AVERROR_EOF));
    ASSERT_EQ(callback.textures.size(), 50u);
    const uint32_t squishFormat =
        m.compression == graphics::PixelCompression::s3tcDxt1 ? HapTextureFormat_RGB_DXT1 : HapTextureFormat_RGBA_DXT5;
    for (size_t f = 0; f < callback.textures.size(); ++f)
    {
        const Texture2& t = callback.textures[f];
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(t.index, static_cast<int64_t>(f));
        EXPECT_EQ(t.name, movie.getFileNameWithoutExtension());
        EXPECT_EQ(t.colorSpace, m.colorSpace);
        EXPECT_EQ(t.compression, m.compression);
        std::vector<uint8_t> picture = decompressTexture(t.bytes.data(), 320, 240, squishFormat);
        if (m.colorSpace == graphics::PixelColorSpace::yCoCg)
            scaledYCoCgToRgb(picture);
        EXPECT_LE(largestDifference(picture.data(), reference.data() + f * pixels * 4, pixels, m.channels),
                  m.tolerance);
    }

    // Frame n is sought at n frame durations in the track's time base (1/12800 here).
    for (const int64_t frame : {30, 5, 49, 0})
    {
        SCOPED_TRACE(testing::Message() << "seek to " << frame);
        ASSERT_TRUE(stream.seekVideoFrame(frame));
        TextureCallback after;
        PacketKind kind{};
        while (after.textures.empty() && stream.readPacket(after, kind, false, false, error))
            ;
        ASSERT_EQ(after.textures.size(), 1u) << error;
        EXPECT_EQ(after.textures[0].index, frame);
        EXPECT_TRUE(after.textures[0].bytes == callback.textures[static_cast<size_t>(frame)].bytes);
    }
    stream.close();
}

INSTANTIATE_TEST_SUITE_P(Clips, HapPeerMovies,
                         testing::Values(PeerMovie{"hap", "none", "Hap", graphics::PixelColorSpace::rgb,
                                                   graphics::PixelCompression::s3tcDxt1, 0, 3, 1},
                                         PeerMovie{"hap", "snappy", "Hap", graphics::PixelColorSpace::rgb,
                                                   graphics::PixelCompression::s3tcDxt1, 4, 3, 1},
                                         PeerMovie{"hap_alpha", "none", "Hap Alpha", graphics::PixelColorSpace::rgba,
                                                   graphics::PixelCompression::s3tcDxt5, 0, 4, 1},
                                         PeerMovie{"hap_alpha", "snappy", "Hap Alpha", graphics::PixelColorSpace::rgba,
                                                   graphics::PixelCompression::s3tcDxt5, 4, 4, 1},
                                         PeerMovie{"hap_q", "none", "HapQ", graphics::PixelColorSpace::yCoCg,
                                                   graphics::PixelCompression::s3tcDxt5, 0, 3, 2},
                                         PeerMovie{"hap_q", "snappy", "HapQ", graphics::PixelColorSpace::yCoCg,
                                                   graphics::PixelCompression::s3tcDxt5, 4, 3, 2}),
                         [](const testing::TestParamInfo<PeerMovie>& info) {
                             return std::string(info.param.format) + "_" + info.param.compressor;
                         });

// Our frames, muxed into a movie, are read by FFmpeg's Hap decoder as the
// pictures libsquish expands them to, and by our decoder byte for byte.
TEST(HapMovies, OurFramesDecodeInFFmpegAndThroughTheJobPool)
{
    MediaFolder media;
    constexpr int width = 320;
    constexpr int height = 240;
    constexpr size_t pixels = static_cast<size_t>(width) * height;
    for (const auto& [tag, format, channels] :
         {std::tuple{"Hap1", HapTextureFormat_RGB_DXT1, 3}, std::tuple{"Hap5", HapTextureFormat_RGBA_DXT5, 4}})
    {
        SCOPED_TRACE(tag);
        std::vector<std::vector<uint8_t>> textures;
        std::vector<std::vector<uint8_t>> frames;
        for (int f = 0; f < 5; ++f)
        {
            std::vector<uint8_t> picture = makeTestImage(width, height);
            std::rotate(picture.begin(), picture.begin() + static_cast<long>(f * 4 * 37), picture.end());
            textures.push_back(compressTexture(picture, width, height, format));
            frames.push_back(encodeFrame({&textures.back(), format, HapCompressorSnappy, 8}));
            ASSERT_EQ(frames.back()[3], 0xC0 | (format == HapTextureFormat_RGB_DXT1 ? 0xB : 0xE));
        }
        const juce::File movie = media.folder.getChildFile(juce::String(tag) + ".mov");
        writeHapMovie(movie, tag, width, height, frames);

        const std::vector<uint8_t> reference = rawVideo(movie, media.folder);
        ASSERT_EQ(reference.size(), frames.size() * pixels * 4);
        for (size_t f = 0; f < frames.size(); ++f)
        {
            const std::vector<uint8_t> picture = decompressTexture(textures[f].data(), width, height, format);
            EXPECT_LE(largestDifference(picture.data(), reference.data() + f * pixels * 4, pixels, channels), 1)
                << "frame " << f;
        }

        FFMPEGAudioVideoStream stream(hapParameters(movie, 4));
        FileBlockReaderSource source(nullptr);
        juce::String error;
        ASSERT_TRUE(stream.open(source, error)) << error;
        EXPECT_EQ(stream.getVideoStreamInformations()->chunkCount.getValue(), 8);
        TextureCallback callback;
        mediatest::readToTheEnd(stream, callback);
        ASSERT_EQ(callback.textures.size(), frames.size());
        for (size_t f = 0; f < frames.size(); ++f)
            EXPECT_TRUE(callback.textures[f].bytes == textures[f]) << "frame " << f;
    }
}

// Movies whose first frame the decoder does not take, with its message.
TEST(HapMovies, RefusedFirstFrames)
{
    MediaFolder media;
    const std::vector<uint8_t> colour(64 * 64, 0x55);
    const std::vector<uint8_t> alpha(64 * 64 / 2, 0x33);
    uint32_t result = 0;
    const std::vector<uint8_t> twoTextures =
        encodeFrame({{&colour, HapTextureFormat_YCoCg_DXT5, HapCompressorSnappy, 4},
                     {&alpha, HapTextureFormat_A_RGTC1, HapCompressorSnappy, 1}},
                    result);
    ASSERT_EQ(result, HapResult_No_Error);
    const std::vector<uint8_t> alphaAlone = encodeFrame({&alpha, HapTextureFormat_A_RGTC1, HapCompressorNone, 1});
    std::vector<uint8_t> badChunks = encodeFrame({&colour, HapTextureFormat_RGBA_DXT5, HapCompressorSnappy, 4});
    ASSERT_EQ(badChunks[3], 0xCE);
    badChunks[4 + 3] = 0x07; // the instructions container's type
    struct Case
    {
        const char* what;
        const char* tag;
        std::vector<uint8_t> frame;
        const char* error;
    };
    const std::vector<Case> cases{
        {"two textures", "HapY", twoTextures, "unsupported hap texture count"},
        {"alpha alone", "Hap1", alphaAlone, "unsupported hap format"},
        {"not a Hap frame", "Hap1", {1, 2, 3}, "bad hap packet header"},
        {"unknown texture format", "Hap1", section(0xA7, colour), "bad hap packet header"},
        {"no chunk count", "Hap5", badChunks, "bad hap packet header unable to get chunk count"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const juce::File movie = media.folder.getChildFile(juce::String(c.tag) + "-refused.mov");
        writeHapMovie(movie, c.tag, 64, 64, {c.frame, c.frame});
        for (const int threads : {1, 4})
        {
            FFMPEGAudioVideoStream stream(hapParameters(movie, threads));
            FileBlockReaderSource source(nullptr);
            juce::String error;
            EXPECT_FALSE(stream.open(source, error));
            EXPECT_EQ(error, c.error);
        }
    }
}

namespace
{
// An opened decoder of a small Hap movie, with the given number of threads.
struct OpenedCodec
{
    OpenedCodec(const juce::File& movie, int threads) : parameters(hapParameters(movie, threads))
    {
        EXPECT_GE(avformat_open_input(&formatContext, movie.getFullPathName().toRawUTF8(), nullptr, nullptr), 0);
        juce::String error;
        EXPECT_TRUE(codec.open(formatContext, 0, parameters, error)) << error;
    }
    ~OpenedCodec()
    {
        codec.close();
        avformat_close_input(&formatContext);
    }
    OpenedCodec(const OpenedCodec&) = delete;
    OpenedCodec& operator=(const OpenedCodec&) = delete;

    AudioVideoStreamParameters parameters;
    AVFormatContext* formatContext = nullptr;
    HapVideoCodec codec;
};
} // namespace

// libsquish textures of every size, format, chunk count and compressor come
// back byte for byte through a pool of 4 threads; a broken chunk's code is the
// result while the other chunks are still decoded.
TEST(HapJobPool, ChunksDecodeOnFourThreads)
{
    MediaFolder media;
    const std::vector<uint8_t> small(64 * 64 / 2, 0);
    const juce::File movie = media.folder.getChildFile("pool.mov");
    writeHapMovie(movie, "Hap1", 64, 64, {encodeFrame({&small, HapTextureFormat_RGB_DXT1, HapCompressorNone, 1})});
    OpenedCodec pooled(movie, 4);
    ASSERT_TRUE(pooled.codec.hasJobPool());
    OpenedCodec single(movie, 1);
    EXPECT_FALSE(single.codec.hasJobPool());

    for (const auto& [width, height] : {std::pair{64, 64}, std::pair{1920, 1080}})
    {
        const std::vector<uint8_t> picture = makeTestImage(width, height);
        for (const uint32_t format : {HapTextureFormat_RGB_DXT1, HapTextureFormat_RGBA_DXT5})
        {
            const std::vector<uint8_t> texture = compressTexture(picture, width, height, format);
            for (const uint32_t compressor : {HapCompressorSnappy, HapCompressorNone})
                for (const uint32_t chunks : {1u, 4u, 16u, 64u})
                {
                    SCOPED_TRACE(testing::Message() << width << "x" << height << " format " << format << " compressor "
                                                    << compressor << " chunks " << chunks);
                    const std::vector<uint8_t> frame = encodeFrame({&texture, format, compressor, chunks});
                    std::vector<uint8_t> out(texture.size());
                    size_t used = 0;
                    uint32_t decodedFormat = 0;
                    EXPECT_EQ(HapDecode(frame.data(), frame.size(), 0, HapVideoCodec::decodeChunks, &pooled.codec,
                                        out.data(), out.size(), &used, &decodedFormat),
                              HapResult_No_Error);
                    EXPECT_EQ(used, texture.size());
                    EXPECT_TRUE(out == texture);
                }
        }
    }

    const std::vector<uint8_t> picture = makeTestImage(1920, 1080);
    const std::vector<uint8_t> texture = compressTexture(picture, 1920, 1080, HapTextureFormat_RGBA_DXT5);
    std::vector<uint8_t> frame = encodeFrame({&texture, HapTextureFormat_RGBA_DXT5, HapCompressorSnappy, 16});
    ASSERT_EQ(frame[3], 0xCE);
    // Chunk 5's data made invalid: a copy reaching before its start, after the length.
    const uint32_t headerLength = frame[0] == 0 && frame[1] == 0 && frame[2] == 0 ? 8 : 4;
    const uint8_t* sizes = frame.data() + headerLength + 4 + 4 + 16 + 4;
    ASSERT_EQ(frame[headerLength + 4 + 4 + 5], 0x0B);
    size_t offset = headerLength + 4 + 4 + 16 + 4 + 16 * 4;
    for (int i = 0; i < 5; ++i)
        offset += static_cast<size_t>(sizes[4 * i]) | (static_cast<size_t>(sizes[4 * i + 1]) << 8)
                  | (static_cast<size_t>(sizes[4 * i + 2]) << 16);
    while (frame[offset] & 0x80)
        ++offset;
    frame[offset + 1] = 0x02;
    frame[offset + 2] = 0xFF;
    frame[offset + 3] = 0xFF;
    for (OpenedCodec* opened : {&pooled, &single})
    {
        std::vector<uint8_t> out(texture.size(), 0);
        size_t used = 0;
        uint32_t decodedFormat = 0;
        EXPECT_EQ(HapDecode(frame.data(), frame.size(), 0, HapVideoCodec::decodeChunks, &opened->codec, out.data(),
                            out.size(), &used, &decodedFormat),
                  HapResult_Bad_Frame);
        const size_t chunk = texture.size() / 16;
        for (size_t i = 0; i < 16; ++i)
            if (i != 5)
            {
                EXPECT_TRUE(std::equal(texture.begin() + static_cast<long>(i * chunk),
                                       texture.begin() + static_cast<long>((i + 1) * chunk),
                                       out.begin() + static_cast<long>(i * chunk)))
                    << "chunk " << i;
            }
    }
}

// A frame that does not decode ends the read with the stream's message and no picture.
TEST(HapMovies, AFrameThatDoesNotDecodeIsReported)
{
    MediaFolder media;
    const std::vector<uint8_t> texture(64 * 64, 0x11);
    const std::vector<uint8_t> good = encodeFrame({&texture, HapTextureFormat_RGBA_DXT5, HapCompressorSnappy, 4});
    // Larger than the 64 x 64 output buffer.
    const std::vector<uint8_t> larger(64 * 64 * 2, 0x11);
    const std::vector<uint8_t> tooLarge = encodeFrame({&larger, HapTextureFormat_RGBA_DXT5, HapCompressorSnappy, 4});
    const juce::File movie = media.folder.getChildFile("broken.mov");
    writeHapMovie(movie, "Hap5", 64, 64, {good, tooLarge, good});
    FFMPEGAudioVideoStream stream(hapParameters(movie, 2));
    FileBlockReaderSource source(nullptr);
    juce::String error;
    ASSERT_TRUE(stream.open(source, error)) << error;
    TextureCallback callback;
    EXPECT_EQ(mediatest::readToTheEnd(stream, callback), "video decoding fail with code 0");
    ASSERT_EQ(callback.textures.size(), 1u);
    EXPECT_TRUE(callback.textures[0].bytes == texture);
}
