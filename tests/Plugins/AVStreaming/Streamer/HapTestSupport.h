#pragma once

#include <Plugins/AVStreaming/Streamer/HapFrame.h>

#include <juce_core/juce_core.h>

extern "C"
{
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>
#include <squish.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace haptest
{
// A picture with smooth gradients, flat areas and a noisy band: some chunks
// compress and some do not.
inline std::vector<uint8_t> makeTestImage(int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            noise = noise * 1664525u + 1013904223u;
            const bool noisy = y >= height / 2 && y < height / 2 + height / 8;
            p[0] = static_cast<uint8_t>(noisy ? noise >> 24 : x * 255 / width);
            p[1] = static_cast<uint8_t>(noisy ? noise >> 16 : y * 255 / height);
            p[2] = static_cast<uint8_t>(y < height / 4 ? 40 : (x + y) & 0xFF);
            p[3] = static_cast<uint8_t>(noisy ? noise >> 8 : 255 - x * 255 / width);
        }
    return rgba;
}

inline int squishFlags(uint32_t format)
{
    return format == kavel::HapTextureFormat_RGB_DXT1 ? squish::kDxt1 : squish::kDxt5;
}

inline std::vector<uint8_t> compressTexture(const std::vector<uint8_t>& rgba, int width, int height, uint32_t format)
{
    std::vector<uint8_t> blocks(
        static_cast<size_t>(squish::GetStorageRequirements(width, height, squishFlags(format))));
    squish::CompressImage(rgba.data(), width, height, blocks.data(), squishFlags(format));
    return blocks;
}

inline std::vector<uint8_t> decompressTexture(const uint8_t* blocks, int width, int height, uint32_t format)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    squish::DecompressImage(rgba.data(), width, height, blocks, squishFlags(format));
    return rgba;
}

// Runs every chunk on the calling thread.
inline void decodeSynchronously(kavel::HapDecodeWorkFunction work, void* chunks, uint32_t count, void* /*info*/)
{
    for (uint32_t i = 0; i < count; ++i)
        work(chunks, i);
}

struct Texture
{
    const std::vector<uint8_t>* bytes = nullptr;
    uint32_t format = kavel::HapTextureFormat_RGB_DXT1;
    uint32_t compressor = kavel::HapCompressorSnappy;
    uint32_t chunks = 1;
};

// One or two textures encoded into a frame of the largest size, trimmed; the
// result code in `result`.
inline std::vector<uint8_t> encodeFrame(const std::vector<Texture>& textures, uint32_t& result)
{
    std::vector<const void*> inputs;
    std::vector<size_t> sizes;
    std::vector<uint32_t> formats, compressors, chunks;
    for (const Texture& t : textures)
    {
        inputs.push_back(t.bytes->data());
        sizes.push_back(t.bytes->size());
        formats.push_back(t.format);
        compressors.push_back(t.compressor);
        chunks.push_back(t.chunks);
    }
    const auto count = static_cast<uint32_t>(textures.size());
    std::vector<uint8_t> frame(kavel::HapMaxEncodedLength(count, sizes.data(), formats.data(), chunks.data()));
    size_t used = 0;
    result = kavel::HapEncode(count, inputs.data(), sizes.data(), formats.data(), compressors.data(), chunks.data(),
                              frame.data(), frame.size(), &used);
    frame.resize(result == kavel::HapResult_No_Error ? used : 0);
    return frame;
}

inline std::vector<uint8_t> encodeFrame(const Texture& texture)
{
    uint32_t result = 0;
    std::vector<uint8_t> frame = encodeFrame(std::vector<Texture>{texture}, result);
    EXPECT_EQ(result, kavel::HapResult_No_Error);
    return frame;
}

// A section with a short header (or a long one when asked).
inline std::vector<uint8_t> section(uint32_t type, const std::vector<uint8_t>& content, bool longHeader = false)
{
    std::vector<uint8_t> bytes;
    const auto length = static_cast<uint32_t>(content.size());
    if (longHeader)
        bytes = {0,
                 0,
                 0,
                 static_cast<uint8_t>(type),
                 static_cast<uint8_t>(length),
                 static_cast<uint8_t>(length >> 8),
                 static_cast<uint8_t>(length >> 16),
                 static_cast<uint8_t>(length >> 24)};
    else
        bytes = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16),
                 static_cast<uint8_t>(type)};
    bytes.insert(bytes.end(), content.begin(), content.end());
    return bytes;
}

inline std::vector<uint8_t> words(const std::vector<uint32_t>& values)
{
    std::vector<uint8_t> bytes;
    for (uint32_t v : values)
        for (int s = 0; s < 32; s += 8)
            bytes.push_back(static_cast<uint8_t>(v >> s));
    return bytes;
}

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}
inline uint32_t tagOf(const char* s)
{
    return static_cast<uint32_t>(MKTAG(s[0], s[1], s[2], s[3]));
}

// A QuickTime movie of the given Hap frames at 25 frames per second, written
// with libavformat.
inline void writeHapMovie(const juce::File& file, const char* tag, int width, int height,
                          const std::vector<std::vector<uint8_t>>& frames)
{
    AVFormatContext* context = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&context, nullptr, "mov", file.getFullPathName().toRawUTF8()), 0);
    AVStream* stream = avformat_new_stream(context, nullptr);
    ASSERT_NE(stream, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_HAP;
    stream->codecpar->codec_tag = tagOf(tag);
    stream->codecpar->width = width;
    stream->codecpar->height = height;
    stream->time_base = AVRational{1, 25};
    stream->avg_frame_rate = AVRational{25, 1};
    ASSERT_GE(avio_open(&context->pb, file.getFullPathName().toRawUTF8(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(context, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    for (size_t i = 0; i < frames.size(); ++i)
    {
        ASSERT_GE(av_new_packet(packet, static_cast<int>(frames[i].size())), 0);
        std::memcpy(packet->data, frames[i].data(), frames[i].size());
        packet->stream_index = stream->index;
        packet->pts = packet->dts = av_rescale_q(static_cast<int64_t>(i), AVRational{1, 25}, stream->time_base);
        packet->duration = av_rescale_q(1, AVRational{1, 25}, stream->time_base);
        packet->flags |= AV_PKT_FLAG_KEY;
        ASSERT_GE(av_interleaved_write_frame(context, packet), 0);
    }
    av_packet_free(&packet);
    ASSERT_GE(av_write_trailer(context), 0);
    avio_closep(&context->pb);
    avformat_free_context(context);
}

} // namespace haptest
