#pragma once

// Movie runs for the render-to-files encoders: pictures of a moving gradient
// built here as the planes of the FFmpeg pixel layout an encoder asks for
// (each plane's rows top first, or bottom first on every other picture), a
// suite on the rendering service's graphics context that adds the streamer
// registry, encoders whose read-backs hand the prepared planes, and what
// ffprobe and the ffmpeg tool make of the files.

#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"
#include "Plugins/AVStreaming/Streamer/MediaTestSupport.h"

#include <Plugins/AVStreaming/Streamer/AVStreamingStreamerLibrary.h>
#include <Plugins/AVStreaming/Streamer/FFMPEGRenderToFilesEncoder/FFMPEGRenderToFilesEncoder.h>
#include <Plugins/AVStreaming/Streamer/StorageDeviceManager.h>

#include <KavelSDK/Engine/RenderToFiles.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/GraphicsOutput.h>
#include <graphics/PixelFormat.h>

#include <qix/containers/Buffer.h>

extern "C"
{
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace movietest
{
// One picture as planes, each row top first; 8-bit samples in bytes, deeper
// ones in little-endian 16-bit words.
struct Picture
{
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> planes;
    int rowBytes[4] = {};
    int rows[4] = {};
};

inline int bitDepthOf(AVPixelFormat format)
{
    return av_pix_fmt_desc_get(format)->comp[0].depth;
}

// Sample c (in the layout's component order) of frame f at column x, row y
// from the top: smooth ramps that move with the frame and stay in range.
inline int sampleAt(int component, int frame, int x, int y, int width, int height, int depth)
{
    const int peak = (1 << depth) - 1;
    const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
    double v = 0.0;
    switch (component)
    {
        case 0: v = 0.15 + 0.55 * fx + 0.1 * fy + 0.004 * frame; break;
        case 1: v = 0.25 + 0.45 * fy + 0.003 * frame; break;
        case 2: v = 0.3 + 0.3 * (fx + fy) * 0.5 + 0.005 * frame; break;
        default: v = 0.2 + 0.6 * fx * fy + 0.004 * frame; break;
    }
    return static_cast<int>(std::lround(v * peak));
}

// Frame f in the layout: planar layouts get each component's ramp in its
// plane (chroma sampled at its reduced size), packed ones their bytes in
// the layout's order.
inline Picture makePicture(AVPixelFormat format, int frame, int width, int height)
{
    Picture picture;
    picture.format = format;
    picture.width = width;
    picture.height = height;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    const int planes = av_pix_fmt_count_planes(format);
    av_image_fill_linesizes(picture.rowBytes, format, width);
    const int depth = descriptor->comp[0].depth;
    for (int p = 0; p < planes; ++p)
    {
        const bool chroma = p == 1 || p == 2;
        const int rows = chroma ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
        const int columns = chroma ? AV_CEIL_RSHIFT(width, descriptor->log2_chroma_w) : width;
        picture.rows[p] = rows;
        std::vector<uint8_t> bytes(static_cast<size_t>(picture.rowBytes[p]) * static_cast<size_t>(rows));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
            {
                const int fullX = chroma ? x << descriptor->log2_chroma_w : x;
                const int fullY = chroma ? y << descriptor->log2_chroma_h : y;
                for (int c = 0; c < descriptor->nb_components; ++c)
                {
                    const AVComponentDescriptor& comp = descriptor->comp[c];
                    if (comp.plane != p)
                        continue;
                    const int v = sampleAt(c, frame, fullX, fullY, width, height, depth);
                    uint8_t* at = &bytes[static_cast<size_t>(y) * static_cast<size_t>(picture.rowBytes[p])
                                         + static_cast<size_t>(x) * static_cast<size_t>(comp.step)
                                         + static_cast<size_t>(comp.offset)];
                    if (depth > 8)
                    {
                        at[0] = static_cast<uint8_t>(v & 0xFF);
                        at[1] = static_cast<uint8_t>(v >> 8);
                    }
                    else
                        at[0] = static_cast<uint8_t>(v);
                }
            }
        picture.planes.push_back(std::move(bytes));
    }
    return picture;
}

// The picture's planes as colour buffers, rows padded beyond their bytes,
// stored top first or bottom first.
inline std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>> makeBuffers(const Picture& picture, bool bottomToTop)
{
    std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>> buffers;
    const int depth = bitDepthOf(picture.format);
    for (size_t p = 0; p < picture.planes.size(); ++p)
    {
        const int rowBytes = picture.rowBytes[p];
        const int rows = picture.rows[p];
        const int bytesPerSample = depth > 8 ? 2 : 1;
        const int rowSize = rowBytes + 6;
        // Packed layouts are one plane of whole pixels.
        int64_t colorSpace = graphics::PixelColorSpace::grayScale;
        int width = rowBytes / bytesPerSample;
        if (picture.format == AV_PIX_FMT_ARGB || picture.format == AV_PIX_FMT_RGBA
            || picture.format == AV_PIX_FMT_RGB24)
        {
            colorSpace = picture.format == AV_PIX_FMT_ARGB   ? graphics::PixelColorSpace::argb
                         : picture.format == AV_PIX_FMT_RGBA ? graphics::PixelColorSpace::rgba
                                                             : graphics::PixelColorSpace::rgb;
            width = picture.width;
        }
        const graphics::PixelFormat format(
            colorSpace, bottomToTop ? graphics::PixelFormat::bottomToTopFlag : 0, graphics::PixelSubSampling::none,
            bytesPerSample == 2 ? qix::BufferComponentType::int16 : qix::BufferComponentType::int8,
            graphics::PixelCompression::none);
        auto buffer = std::make_unique<graphics::OwnedColor2dBuffer>(format, width, rows, rowSize);
        uint8_t* bytes = buffer->beginWrite();
        for (int y = 0; y < rows; ++y)
        {
            const int stored = bottomToTop ? rows - 1 - y : y;
            std::copy_n(&picture.planes[p][static_cast<size_t>(y) * static_cast<size_t>(rowBytes)], rowBytes,
                        bytes + static_cast<size_t>(stored) * static_cast<size_t>(rowSize));
        }
        buffer->endWrite(bytes);
        buffers.push_back(std::move(buffer));
    }
    return buffers;
}

// The peak signal-to-noise ratio of the decoded frame's samples against the
// picture's, over every plane, in decibels; 99 for equal samples.
inline double psnrOf(const Picture& picture, const uint8_t* decoded)
{
    const int depth = bitDepthOf(picture.format);
    const double peak = (1 << depth) - 1;
    double squares = 0.0;
    uint64_t count = 0;
    for (size_t p = 0; p < picture.planes.size(); ++p)
    {
        const std::vector<uint8_t>& plane = picture.planes[p];
        if (depth > 8)
            for (size_t i = 0; i + 1 < plane.size(); i += 2, decoded += 2)
            {
                const int a = plane[i] | plane[i + 1] << 8, b = decoded[0] | decoded[1] << 8;
                squares += static_cast<double>((a - b) * (a - b));
                ++count;
            }
        else
            for (size_t i = 0; i < plane.size(); ++i, ++decoded)
            {
                const int a = plane[i], b = *decoded;
                squares += static_cast<double>((a - b) * (a - b));
                ++count;
            }
    }
    const double mean = squares / static_cast<double>(count);
    return mean == 0.0 ? 99.0 : 10.0 * std::log10(peak * peak / mean);
}

inline size_t frameBytesOf(const Picture& picture)
{
    size_t bytes = 0;
    for (const auto& plane : picture.planes)
        bytes += plane.size();
    return bytes;
}

// What ffprobe says of the file's first video stream (codec_name, pix_fmt,
// r_frame_rate, nb_read_frames, codec_tag_string, duration) and its
// container (format_name).
inline std::map<juce::String, juce::String> probe(const juce::File& file)
{
    juce::ChildProcess process;
    std::map<juce::String, juce::String> found;
    if (!process.start(juce::StringArray{"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                                         "-show_entries",
                                         "stream=codec_name,pix_fmt,r_frame_rate,nb_read_frames,codec_tag_string,"
                                         "duration:format=format_name",
                                         "-of", "default=noprint_wrappers=1", file.getFullPathName()}))
        return found;
    const juce::String output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    for (const juce::String& line : juce::StringArray::fromLines(output))
        if (line.contains("="))
            found[line.upToFirstOccurrenceOf("=", false, false)] = line.fromFirstOccurrenceOf("=", false, false);
    return found;
}

// The file's frames as the ffmpeg tool decodes them into the layout.
inline juce::MemoryBlock decodeFrames(const juce::File& movie, AVPixelFormat format)
{
    const juce::File raw = movie.getSiblingFile(movie.getFileNameWithoutExtension() + ".raw");
    const juce::String failure = mediatest::runFFmpeg({"-i", movie.getFullPathName(), "-f", "rawvideo", "-pix_fmt",
                                                       av_get_pix_fmt_name(format), raw.getFullPathName()});
    EXPECT_TRUE(failure.isEmpty()) << failure;
    juce::MemoryBlock bytes;
    raw.loadFileAsData(bytes);
    raw.deleteFile();
    return bytes;
}

// An encoder whose read-backs hand prepared planes, a picture per call, in
// turn (a picture of no planes makes that read-back fail); it keeps them
// until it is gone, and counts its writes.
template <class Encoder>
class MovieFedTestEncoder : public Encoder
{
public:
    std::deque<std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>>> queued;
    std::vector<std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>>> handed;
    int readBacks = 0;
    int writes = 0;
    int emptyWrites = 0;
    std::vector<bool> written;

    bool writeFrame(const std::vector<graphics::Color2dBuffer*>& planes, juce::String& errorText) override
    {
        ++writes;
        if (planes.empty())
            ++emptyWrites;
        const bool ok = Encoder::writeFrame(planes, errorText);
        written.push_back(ok);
        return ok;
    }

protected:
    std::vector<graphics::Color2dBuffer*> readBack(kavel::TexturePixelEncoder& /*encoder*/,
                                                   kavel::Texture& /*texture*/) override
    {
        ++readBacks;
        if (queued.empty())
            return {};
        handed.push_back(std::move(queued.front()));
        queued.pop_front();
        std::vector<graphics::Color2dBuffer*> planes;
        for (const auto& plane : handed.back())
            planes.push_back(plane.get());
        return planes;
    }
};

// The streamer's registry over the SDK, on one whole start for the suite:
// the CPU base reads frames back on the application's graphics context.
class MovieEncoderSuite : public sdktest::SharedWholeStart<sdktest::SdkTest>
{
public:
    static void TearDownTestSuite()
    {
        SharedWholeStart::TearDownTestSuite();
        kavel::StorageDeviceManagers::deleteInstance();
    }

protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(kavel::createAVStreamingStreamerLibrary());
    }

    void SetUp() override
    {
        SharedWholeStart::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(graphics::getGraphicsContext(), nullptr);
        folder = home.directory.getChildFile("renders");
        folder.deleteRecursively();
    }

    juce::File folder;
};
} // namespace movietest
