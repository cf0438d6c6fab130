#include "Plugins/AVStreaming/Streamer/HapTestSupport.h"

#include <Plugins/AVStreaming/Streamer/HapFrame.h>

#include <gtest/gtest.h>
#include <snappy-c.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace kavel;
using namespace haptest;

namespace
{
uint32_t read24(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
}

uint32_t read32(const uint8_t* p)
{
    return read24(p) | (static_cast<uint32_t>(p[3]) << 24);
}

// The chunk layout of an encoded one-texture chunked frame, read by hand.
struct ChunkLayout
{
    uint32_t headerLength = 0;
    uint32_t type = 0;
    std::vector<uint8_t> compressors;
    std::vector<uint32_t> storedSizes;
    std::vector<size_t> decodedSizes;
};

ChunkLayout readChunkLayout(const std::vector<uint8_t>& frame)
{
    ChunkLayout layout;
    layout.headerLength = read24(frame.data()) == 0 ? 8 : 4;
    layout.type = frame[3];
    if ((layout.type >> 4) != 0xC)
        return layout;
    const uint8_t* container = frame.data() + layout.headerLength;
    EXPECT_EQ(container[3], 0x01);
    const uint8_t* table = container + 4;
    EXPECT_EQ(table[3], 0x02);
    const uint32_t count = read24(table);
    layout.compressors.assign(table + 4, table + 4 + count);
    const uint8_t* sizes = table + 4 + count;
    EXPECT_EQ(sizes[3], 0x03);
    EXPECT_EQ(read24(sizes), 4 * count);
    const uint8_t* data = sizes + 4 + 4 * count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t stored = read32(sizes + 4 + 4 * i);
        layout.storedSizes.push_back(stored);
        size_t decoded = stored;
        if (layout.compressors[i] == 0x0B)
            snappy_uncompressed_length(reinterpret_cast<const char*>(data), stored, &decoded);
        layout.decodedSizes.push_back(decoded);
        data += stored;
    }
    return layout;
}

struct Decoded
{
    uint32_t result = 0;
    uint32_t format = 0;
    size_t used = 0;
    std::vector<uint8_t> bytes;
};

Decoded decode(const std::vector<uint8_t>& frame, size_t outputBytes, uint32_t textureIndex = 0,
               HapDecodeCallback callback = decodeSynchronously, void* info = nullptr)
{
    Decoded d;
    d.bytes.assign(outputBytes, 0xEE);
    d.result = HapDecode(frame.data(), frame.size(), textureIndex, callback, info, d.bytes.data(), d.bytes.size(),
                         &d.used, &d.format);
    return d;
}

std::vector<uint8_t> patterned(size_t size, bool compressible)
{
    std::vector<uint8_t> bytes(size);
    uint32_t noise = 99;
    for (size_t i = 0; i < size; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        bytes[i] = compressible ? static_cast<uint8_t>(i % 7 == 0 ? 1 : 0) : static_cast<uint8_t>(noise >> 24);
    }
    return bytes;
}
} // namespace

TEST(HapFrameEncoding, ChunkCountsDivideTheBlocksAndStoreWhatPays)
{
    const std::vector<uint8_t> flat = patterned(192, true);
    const std::vector<uint8_t> noisy = patterned(192, false);
    const std::vector<uint8_t> flat4k = patterned(4096, true);
    const std::vector<uint8_t> partBlock(100, 0);
    std::vector<uint8_t> mixed = patterned(4096, true);
    const std::vector<uint8_t> noise1k = patterned(1024, false);
    std::copy(noise1k.begin(), noise1k.end(), mixed.begin() + 3072);
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>* bytes;
        uint32_t format;
        uint32_t requested;
        uint32_t type;
        std::vector<uint8_t> compressors;
        size_t chunkBytes;
    };
    const std::vector<Case> cases{
        {"24 DXT1 blocks asked 7", &flat, HapTextureFormat_RGB_DXT1, 7, 0xCB, std::vector<uint8_t>(6, 0x0B), 32},
        {"24 DXT1 blocks asked 5", &flat, HapTextureFormat_RGB_DXT1, 5, 0xCB, std::vector<uint8_t>(4, 0x0B), 48},
        {"12 DXT5 blocks asked 5", &flat, HapTextureFormat_RGBA_DXT5, 5, 0xCE, std::vector<uint8_t>(4, 0x0B), 48},
        {"asked 0 is 1", &flat, HapTextureFormat_RGB_DXT1, 0, 0xCB, {0x0B}, 192},
        {"512 RGTC1 blocks asked 100", &flat4k, HapTextureFormat_A_RGTC1, 100, 0xC1, std::vector<uint8_t>(64, 0x0B),
         64},
        {"a chunk that does not compress",
         &mixed,
         HapTextureFormat_YCoCg_DXT5,
         4,
         0xCF,
         {0x0B, 0x0B, 0x0B, 0x0A},
         1024},
        // 12 blocks and 4 bytes: 12 chunks of 8 bytes would leave 4 out.
        {"bytes not whole blocks", &partBlock, HapTextureFormat_RGB_DXT1, 12, 0xCB, std::vector<uint8_t>(4, 0x0B), 25},
        {"nothing compresses: raw", &noisy, HapTextureFormat_RGB_DXT1, 4, 0xAB, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> frame = encodeFrame({c.bytes, c.format, HapCompressorSnappy, c.requested});
        ASSERT_FALSE(frame.empty());
        const ChunkLayout layout = readChunkLayout(frame);
        EXPECT_EQ(layout.headerLength, 4u);
        EXPECT_EQ(layout.type, c.type);
        EXPECT_EQ(layout.compressors, c.compressors);
        for (size_t i = 0; i < layout.decodedSizes.size(); ++i)
        {
            EXPECT_EQ(layout.decodedSizes[i], c.chunkBytes);
        }
        if ((c.type >> 4) == 0xA)
        {
            EXPECT_EQ(frame.size(), 4 + c.bytes->size());
        }
        uint32_t chunkCount = 99;
        EXPECT_EQ(HapGetFrameTextureChunkCount(frame.data(), frame.size(), 0, &chunkCount), HapResult_No_Error);
        EXPECT_EQ(chunkCount, c.compressors.size());
        const Decoded d = decode(frame, c.bytes->size());
        EXPECT_EQ(d.result, HapResult_No_Error);
        EXPECT_EQ(d.format, c.format);
        EXPECT_EQ(d.used, c.bytes->size());
        EXPECT_EQ(d.bytes, *c.bytes);
    }
}

TEST(HapFrameEncoding, LargeTexturesTakeTheLongHeader)
{
    struct Case
    {
        const char* what;
        size_t bytes;
        uint32_t compressor;
        uint32_t headerLength;
        uint32_t type;
    };
    const std::vector<Case> cases{
        {"raw 0xFFFFF8 bytes", 0xFFFFF8, HapCompressorNone, 4, 0xAB},
        {"raw 0x1000000 bytes", 0x1000000, HapCompressorNone, 8, 0xAB},
        // 13 bytes of instructions and 4 of their header pass 0xFFFFFF.
        {"snappy 0xFFFFF0 bytes", 0xFFFFF0, HapCompressorSnappy, 8, 0xCB},
        {"snappy 0xFFFFE0 bytes", 0xFFFFE0, HapCompressorSnappy, 4, 0xCB},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> texture = patterned(c.bytes, true);
        const std::vector<uint8_t> frame = encodeFrame({&texture, HapTextureFormat_RGB_DXT1, c.compressor, 1});
        ASSERT_FALSE(frame.empty());
        const ChunkLayout layout = readChunkLayout(frame);
        EXPECT_EQ(layout.headerLength, c.headerLength);
        EXPECT_EQ(layout.type, c.type);
        const uint32_t length = c.headerLength == 8 ? read32(frame.data() + 4) : read24(frame.data());
        EXPECT_EQ(length, frame.size() - c.headerLength);
        const Decoded d = decode(frame, texture.size());
        EXPECT_EQ(d.result, HapResult_No_Error);
        EXPECT_TRUE(d.bytes == texture);
    }
}

TEST(HapFrameEncoding, MaxEncodedLengthFollowsTheChunkChoice)
{
    const auto largest = [](size_t bytes, size_t chunks) {
        return chunks * snappy_max_compressed_length(bytes / chunks) + 5 * chunks + 20;
    };
    struct Case
    {
        const char* what;
        uint32_t count;
        std::vector<size_t> bytes;
        std::vector<uint32_t> formats;
        std::vector<uint32_t> chunks;
        size_t expected;
    };
    const std::vector<Case> cases{
        {"one texture", 1, {192}, {HapTextureFormat_RGB_DXT1}, {7}, 8 + largest(192, 6)},
        {"requested 0", 1, {192}, {HapTextureFormat_RGB_DXT1}, {0}, 8 + largest(192, 1)},
        {"two textures",
         2,
         {16384, 4096},
         {HapTextureFormat_YCoCg_DXT5, HapTextureFormat_A_RGTC1},
         {16, 3},
         8 + largest(16384, 16) + largest(4096, 2)},
        {"three textures", 3, {16, 16, 16}, {1, 1, 1}, {1, 1, 1}, 1},
        {"no texture", 0, {16}, {1}, {1}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HapMaxEncodedLength(c.count, c.bytes.data(), c.formats.data(), c.chunks.data()), c.expected);
    }
}

TEST(HapFrameEncoding, TwoTexturesNeedAYCoCgOrAnAlphaOne)
{
    const std::vector<uint8_t> colour = patterned(4096, true);
    const std::vector<uint8_t> alpha = patterned(1024, true);
    struct Case
    {
        uint32_t first;
        uint32_t second;
        uint32_t result;
    };
    const std::vector<Case> cases{
        {HapTextureFormat_YCoCg_DXT5, HapTextureFormat_A_RGTC1, HapResult_No_Error},
        {HapTextureFormat_RGB_DXT1, HapTextureFormat_A_RGTC1, HapResult_No_Error},
        {HapTextureFormat_YCoCg_DXT5, HapTextureFormat_RGBA_DXT5, HapResult_No_Error},
        {HapTextureFormat_RGB_DXT1, HapTextureFormat_RGBA_DXT5, HapResult_Bad_Arguments},
        {HapTextureFormat_RGBA_DXT5, HapTextureFormat_RGBA_DXT5, HapResult_Bad_Arguments},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " + " << c.second);
        uint32_t result = 99;
        const std::vector<uint8_t> frame =
            encodeFrame({{&colour, c.first, HapCompressorSnappy, 4}, {&alpha, c.second, HapCompressorNone, 1}}, result);
        EXPECT_EQ(result, c.result);
        if (result != HapResult_No_Error)
            continue;
        EXPECT_EQ(frame[3], 0x0D);
        uint32_t count = 0;
        EXPECT_EQ(HapGetFrameTextureCount(frame.data(), frame.size(), &count), HapResult_No_Error);
        EXPECT_EQ(count, 2u);
        const Decoded first = decode(frame, colour.size(), 0);
        EXPECT_EQ(first.result, HapResult_No_Error);
        EXPECT_EQ(first.format, c.first);
        EXPECT_EQ(first.bytes, colour);
        const Decoded second = decode(frame, alpha.size(), 1);
        EXPECT_EQ(second.result, HapResult_No_Error);
        EXPECT_EQ(second.format, c.second);
        EXPECT_EQ(second.bytes, alpha);
        uint32_t chunks = 9;
        EXPECT_EQ(HapGetFrameTextureChunkCount(frame.data(), frame.size(), 1, &chunks), HapResult_No_Error);
        EXPECT_EQ(chunks, 0u);
        EXPECT_EQ(decode(frame, 4096, 2).result, HapResult_Bad_Arguments);
    }
}

TEST(HapFrameEncoding, BadArgumentsAndSmallBuffers)
{
    const std::vector<uint8_t> texture = patterned(64, true);
    const void* inputs[] = {texture.data()};
    const size_t sizes[] = {texture.size()};
    const size_t noBytes[] = {0};
    const uint32_t dxt1[] = {HapTextureFormat_RGB_DXT1};
    const uint32_t unknown[] = {0x1234};
    const uint32_t snappy[] = {HapCompressorSnappy};
    const uint32_t lz[] = {2};
    const uint32_t one[] = {1};
    std::vector<uint8_t> out(HapMaxEncodedLength(1, sizes, dxt1, one));
    size_t used = 0;
    EXPECT_EQ(HapEncode(1, inputs, sizes, dxt1, snappy, one, out.data(), out.size(), &used), HapResult_No_Error);
    EXPECT_EQ(HapEncode(0, inputs, sizes, dxt1, snappy, one, out.data(), out.size(), &used), HapResult_Bad_Arguments);
    EXPECT_EQ(HapEncode(3, inputs, sizes, dxt1, snappy, one, out.data(), out.size(), &used), HapResult_Bad_Arguments);
    EXPECT_EQ(HapEncode(1, inputs, noBytes, dxt1, snappy, one, out.data(), out.size(), &used), HapResult_Bad_Arguments);
    EXPECT_EQ(HapEncode(1, inputs, sizes, unknown, snappy, one, out.data(), out.size(), &used),
              HapResult_Bad_Arguments);
    EXPECT_EQ(HapEncode(1, inputs, sizes, dxt1, lz, one, out.data(), out.size(), &used), HapResult_Bad_Arguments);
    EXPECT_EQ(HapEncode(1, inputs, sizes, dxt1, snappy, one, nullptr, out.size(), &used), HapResult_Bad_Arguments);
    EXPECT_EQ(HapEncode(1, inputs, sizes, dxt1, snappy, one, out.data(), out.size() - 9, &used),
              HapResult_Buffer_Too_Small);

    const std::vector<uint8_t> frame = encodeFrame({&texture, HapTextureFormat_RGB_DXT1, HapCompressorSnappy, 1});
    EXPECT_EQ(decode(frame, texture.size() - 1).result, HapResult_Buffer_Too_Small);
    EXPECT_EQ(decode(frame, texture.size(), 1).result, HapResult_Bad_Arguments);
    EXPECT_EQ(decode(frame, texture.size(), 0, nullptr).result, HapResult_Bad_Arguments);
    const std::vector<uint8_t> raw = encodeFrame({&texture, HapTextureFormat_RGB_DXT1, HapCompressorNone, 1});
    EXPECT_EQ(decode(raw, texture.size() - 1).result, HapResult_Buffer_Too_Small);
    std::vector<uint8_t> whole(snappy_max_compressed_length(texture.size()));
    size_t length = whole.size();
    snappy_compress(reinterpret_cast<const char*>(texture.data()), texture.size(),
                    reinterpret_cast<char*>(whole.data()), &length);
    whole.resize(length);
    const std::vector<uint8_t> compressed = section(0xBB, whole);
    EXPECT_EQ(decode(compressed, texture.size()).bytes, texture);
    EXPECT_EQ(decode(compressed, texture.size() - 1).result, HapResult_Buffer_Too_Small);
}

// Frames put together by hand: what the queries and the decoder make of
// tables and headers that do not hold together.
TEST(HapFrameDecoding, HandMadeFramesAndTheirCodes)
{
    const std::vector<uint8_t> chunkData{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const auto chunked = [&chunkData](std::vector<uint8_t> tables, std::vector<uint8_t> data) {
        (void)chunkData;
        return section(0xCB, concat({section(0x01, tables), data}));
    };
    const std::vector<uint8_t> fourNone = section(0x02, {0x0A, 0x0A, 0x0A, 0x0A});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> frame;
        uint32_t countResult;
        uint32_t chunkResult;
        uint32_t chunks;
        uint32_t decodeResult;
        std::vector<uint8_t> decoded;
    };
    const std::vector<Case> cases{
        {"four chunks in order", chunked(concat({fourNone, section(0x03, words({3, 3, 3, 3}))}), chunkData),
         HapResult_No_Error, HapResult_No_Error, 4, HapResult_No_Error, chunkData},
        {"offsets reorder the chunks",
         chunked(concat({section(0x02, {0x0A, 0x0A}), section(0x03, words({4, 8})), section(0x04, words({8, 0}))}),
                 chunkData),
         HapResult_No_Error, HapResult_No_Error, 2, HapResult_No_Error, {9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"unknown sub-sections are skipped",
         chunked(concat({section(0x09, {7, 7}), section(0x02, {0x0A}), section(0x03, words({12}))}), chunkData),
         HapResult_No_Error, HapResult_No_Error, 1, HapResult_No_Error, chunkData},
        {"4 compressors, 3 sizes", chunked(concat({fourNone, section(0x03, words({3, 3, 3}))}), chunkData),
         HapResult_No_Error, HapResult_Bad_Frame, 0, HapResult_Bad_Frame, {}},
        {"4 compressors, 3 offsets",
         chunked(concat({fourNone, section(0x03, words({3, 3, 3, 3})), section(0x04, words({0, 3, 6}))}), chunkData),
         HapResult_No_Error, HapResult_Bad_Frame, 0, HapResult_Bad_Frame, {}},
        {"size table not whole entries",
         chunked(concat({section(0x02, {0x0A}), section(0x03, {12, 0, 0, 0, 0})}), chunkData), HapResult_No_Error,
         HapResult_Bad_Frame, 0, HapResult_Bad_Frame, {}},
        {"offset past the section",
         chunked(concat({section(0x02, {0x0A, 0x0A}), section(0x03, words({4, 4})), section(0x04, words({0, 9}))}),
                 chunkData),
         HapResult_No_Error, HapResult_No_Error, 2, HapResult_Bad_Frame, {}},
        {"offset far past the section",
         chunked(concat({section(0x02, {0x0A}), section(0x03, words({4})), section(0x04, words({0xFFFFFFFE}))}),
                 chunkData),
         HapResult_No_Error, HapResult_No_Error, 1, HapResult_Bad_Frame, {}},
        {"sizes past the section", chunked(concat({fourNone, section(0x03, words({3, 3, 3, 4}))}), chunkData),
         HapResult_No_Error, HapResult_No_Error, 4, HapResult_Bad_Frame, {}},
        {"sizes that wrap in 32 bits",
         chunked(concat({section(0x02, {0x0A, 0x0A}), section(0x03, words({0xFFFFFFFF, 2}))}), chunkData),
         HapResult_No_Error, HapResult_No_Error, 2, HapResult_Bad_Frame, {}},
        {"no size table", chunked(section(0x02, {0x0A}), chunkData), HapResult_No_Error, HapResult_No_Error, 1,
         HapResult_Bad_Frame, {}},
        {"no instructions container", section(0xCB, concat({section(0x02, {0x0A}), chunkData})), HapResult_No_Error,
         HapResult_Bad_Frame, 0, HapResult_Bad_Frame, {}},
        {"empty instructions container", section(0xCB, concat({section(0x01, {}, true), chunkData})),
         HapResult_No_Error, HapResult_No_Error, 0, HapResult_Bad_Frame, {}},
        {"zero chunks", chunked(concat({section(0x02, {}, true), section(0x03, {}, true)}), {}), HapResult_No_Error,
         HapResult_No_Error, 0, HapResult_No_Error, {}},
        {"unknown chunk compressor", chunked(concat({section(0x02, {0x0C}), section(0x03, words({12}))}), chunkData),
         HapResult_No_Error, HapResult_No_Error, 1, HapResult_Bad_Frame, {}},
        {"a bad Snappy chunk", chunked(concat({section(0x02, {0x0B}), section(0x03, words({2}))}), {0x80, 0x80}),
         HapResult_No_Error, HapResult_No_Error, 1, HapResult_Bad_Frame, {}},
        {"unknown texture compressor", section(0xDB, chunkData), HapResult_No_Error, HapResult_Bad_Frame, 0,
         HapResult_Bad_Frame, {}},
        {"unknown texture format", section(0xA7, chunkData), HapResult_No_Error, HapResult_No_Error, 0,
         HapResult_Bad_Frame, {}},
        {"raw texture", section(0xAB, chunkData), HapResult_No_Error, HapResult_No_Error, 0, HapResult_No_Error,
         chunkData},
        {"long header", section(0xAB, chunkData, true), HapResult_No_Error, HapResult_No_Error, 0, HapResult_No_Error,
         chunkData},
        {"long header claiming more than given",
         [&chunkData] {
             std::vector<uint8_t> f = section(0xAB, chunkData, true);
             f[4] = 13;
             return f;
         }(),
         HapResult_Bad_Frame, HapResult_Bad_Frame, 0, HapResult_Bad_Frame, {}},
        {"short header claiming more than given",
         [&chunkData] {
             std::vector<uint8_t> f = section(0xAB, chunkData);
             f[0] = 13;
             return f;
         }(),
         HapResult_Bad_Frame, HapResult_Bad_Frame, 0, HapResult_Bad_Frame, {}},
        {"long header cut short", {0, 0, 0, 0xAB, 12, 0}, HapResult_Bad_Frame, HapResult_Bad_Frame, 0,
         HapResult_Bad_Frame, {}},
        {"three bytes", {12, 0, 0}, HapResult_Bad_Frame, HapResult_Bad_Frame, 0, HapResult_Bad_Frame, {}},
        {"table header passing its container",
         section(0xCB, concat({section(0x01, concat({section(0x02, {0x0A}), {12, 0, 0, 0x03}})), chunkData})),
         HapResult_No_Error, HapResult_Bad_Frame, 0, HapResult_Bad_Frame, {}},
        {"inner texture passing its container", section(0x0D, concat({section(0xAB, chunkData), {20, 0, 0, 0xAB}})),
         HapResult_Bad_Frame, HapResult_No_Error, 0, HapResult_No_Error, chunkData},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        uint32_t count = 0;
        EXPECT_EQ(HapGetFrameTextureCount(c.frame.data(), c.frame.size(), &count), c.countResult);
        uint32_t chunks = 77;
        EXPECT_EQ(HapGetFrameTextureChunkCount(c.frame.data(), c.frame.size(), 0, &chunks), c.chunkResult);
        if (c.chunkResult == HapResult_No_Error)
        {
            EXPECT_EQ(chunks, c.chunks);
        }
        // Exactly the frame's bytes, so that a read past them is caught.
        const std::vector<uint8_t> exact(c.frame);
        const Decoded d = decode(exact, 64);
        EXPECT_EQ(d.result, c.decodeResult);
        if (c.decodeResult == HapResult_No_Error)
        {
            EXPECT_EQ(d.used, c.decoded.size());
            EXPECT_EQ(std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + static_cast<long>(d.used)), c.decoded);
        }
    }
}

TEST(HapFrameDecoding, FormatsOfTheTextureTypes)
{
    const std::vector<uint8_t> bytes(16, 0);
    struct Case
    {
        uint32_t type;
        uint32_t result;
        uint32_t format;
    };
    const std::vector<Case> cases{{0xAB, HapResult_No_Error, 0x83F0},
                                  {0xAE, HapResult_No_Error, 0x83F3},
                                  {0xAF, HapResult_No_Error, 1},
                                  {0xA1, HapResult_No_Error, 0x8DBB},
                                  {0xAC, HapResult_Bad_Frame, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        const std::vector<uint8_t> frame = section(c.type, bytes);
        uint32_t format = 0;
        EXPECT_EQ(HapGetFrameTextureFormat(frame.data(), frame.size(), 0, &format), c.result);
        if (c.result == HapResult_No_Error)
        {
            EXPECT_EQ(format, c.format);
        }
        EXPECT_EQ(HapGetFrameTextureFormat(frame.data(), frame.size(), 1, &format), HapResult_Bad_Arguments);
    }
}

// libsquish's textures of a test picture, encoded in several ways, come back
// byte for byte.
TEST(HapFrameDecoding, SquishTexturesRoundTrip)
{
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
                    const Decoded d = decode(frame, texture.size());
                    ASSERT_EQ(d.result, HapResult_No_Error);
                    EXPECT_EQ(d.format, format);
                    EXPECT_EQ(d.used, texture.size());
                    EXPECT_TRUE(d.bytes == texture);
                    // Small chunks of a small picture may not pay (the texture is then
                    // stored whole); a large one's always do.
                    const bool chunked = (frame[3] >> 4) == 0xC;
                    if (compressor == HapCompressorNone || width > 64)
                    {
                        EXPECT_EQ(chunked, compressor == HapCompressorSnappy);
                    }
                    uint32_t count = 0;
                    HapGetFrameTextureChunkCount(frame.data(), frame.size(), 0, &count);
                    EXPECT_EQ(count, chunked ? chunks : 0u);
                }
        }
    }
}

// One broken chunk: its code is the result, the others are decoded all the same.
TEST(HapFrameDecoding, ABrokenChunkLeavesTheOthersDecoded)
{
    const std::vector<uint8_t> picture = makeTestImage(64, 64);
    const std::vector<uint8_t> texture = compressTexture(picture, 64, 64, HapTextureFormat_RGBA_DXT5);
    std::vector<uint8_t> frame = encodeFrame({&texture, HapTextureFormat_RGBA_DXT5, HapCompressorSnappy, 4});
    const ChunkLayout layout = readChunkLayout(frame);
    ASSERT_EQ(layout.compressors.size(), 4u);
    ASSERT_EQ(layout.compressors[1], 0x0B);
    // The second chunk's first copy tag points before its start.
    size_t second = layout.headerLength + 4 + 4 + 4 + 4 + 4 * 4 + layout.storedSizes[0];
    size_t varint = 0;
    while (frame[second + varint] & 0x80)
        ++varint;
    frame[second + varint + 1] = 0x02; // a 2-byte-offset copy
    frame[second + varint + 2] = 0xFF;
    frame[second + varint + 3] = 0xFF;
    const Decoded d = decode(frame, texture.size());
    EXPECT_EQ(d.result, HapResult_Bad_Frame);
    const size_t chunk = texture.size() / 4;
    for (size_t i : {0u, 2u, 3u})
        EXPECT_TRUE(std::equal(texture.begin() + static_cast<long>(i * chunk),
                               texture.begin() + static_cast<long>((i + 1) * chunk),
                               d.bytes.begin() + static_cast<long>(i * chunk)))
            << "chunk " << i;
}
