#include <Plugins/AVStreaming/Streamer/HapFrame.h>

#include <snappy-c.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kavel
{
namespace
{
constexpr uint32_t sectionMultipleImages = 0x0D;
constexpr uint32_t sectionDecodeInstructions = 0x01;
constexpr uint32_t sectionChunkCompressors = 0x02;
constexpr uint32_t sectionChunkSizes = 0x03;
constexpr uint32_t sectionChunkOffsets = 0x04;

constexpr uint32_t compressorNone = 0xA;
constexpr uint32_t compressorSnappy = 0xB;
constexpr uint32_t compressorChunked = 0xC;

constexpr uint32_t formatCodeDxt1 = 0xB;
constexpr uint32_t formatCodeDxt5 = 0xE;
constexpr uint32_t formatCodeYCoCg = 0xF;
constexpr uint32_t formatCodeRgtc1 = 0x1;

constexpr uint64_t shortLengthLimit = 0x1000000;
constexpr uint32_t largestChunkCount = 3355431;

struct Section
{
    const uint8_t* content = nullptr;
    uint64_t length = 0;
    uint32_t type = 0;
    uint32_t headerLength = 0;
};

uint32_t read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}

void write32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

// A header and its content inside the `available` bytes, or a bad frame.
uint32_t readSection(const uint8_t* p, uint64_t available, Section& section)
{
    if (available < 4)
        return HapResult_Bad_Frame;
    uint64_t length =
        static_cast<uint64_t>(p[0]) | (static_cast<uint64_t>(p[1]) << 8) | (static_cast<uint64_t>(p[2]) << 16);
    uint32_t headerLength = 4;
    if (length == 0)
    {
        if (available < 8)
            return HapResult_Bad_Frame;
        length = read32(p + 4);
        headerLength = 8;
    }
    if (headerLength + length > available)
        return HapResult_Bad_Frame;
    section.content = p + headerLength;
    section.length = length;
    section.type = p[3];
    section.headerLength = headerLength;
    return HapResult_No_Error;
}

// Writes a header of `headerLength` bytes (4 or 8) and answers its length.
uint32_t writeSectionHeader(uint8_t* p, uint32_t headerLength, uint64_t contentLength, uint32_t type)
{
    if (headerLength == 4)
    {
        p[0] = static_cast<uint8_t>(contentLength);
        p[1] = static_cast<uint8_t>(contentLength >> 8);
        p[2] = static_cast<uint8_t>(contentLength >> 16);
        p[3] = static_cast<uint8_t>(type);
        return 4;
    }
    p[0] = p[1] = p[2] = 0;
    p[3] = static_cast<uint8_t>(type);
    write32(p + 4, static_cast<uint32_t>(contentLength));
    return 8;
}

uint32_t findTexture(const void* input, size_t inputBytes, uint32_t textureIndex, Section& texture)
{
    if (input == nullptr)
        return HapResult_Bad_Arguments;
    Section top;
    if (const uint32_t r = readSection(static_cast<const uint8_t*>(input), inputBytes, top); r != HapResult_No_Error)
        return r;
    if (top.type != sectionMultipleImages)
    {
        if (textureIndex != 0)
            return HapResult_Bad_Arguments;
        texture = top;
        return HapResult_No_Error;
    }
    uint64_t walked = 0;
    uint32_t index = 0;
    while (walked < top.length)
    {
        Section inner;
        if (const uint32_t r = readSection(top.content + walked, top.length - walked, inner); r != HapResult_No_Error)
            return r;
        if (index == textureIndex)
        {
            texture = inner;
            return HapResult_No_Error;
        }
        walked += inner.headerLength + inner.length;
        ++index;
    }
    return HapResult_Bad_Arguments;
}

bool getGLFormat(uint32_t formatCode, uint32_t& format)
{
    switch (formatCode)
    {
        case formatCodeDxt1: format = HapTextureFormat_RGB_DXT1; return true;
        case formatCodeDxt5: format = HapTextureFormat_RGBA_DXT5; return true;
        case formatCodeYCoCg: format = HapTextureFormat_YCoCg_DXT5; return true;
        case formatCodeRgtc1: format = HapTextureFormat_A_RGTC1; return true;
        default: return false;
    }
}

bool getFormatCode(uint32_t format, uint32_t& code)
{
    switch (format)
    {
        case HapTextureFormat_RGB_DXT1: code = formatCodeDxt1; return true;
        case HapTextureFormat_RGBA_DXT5: code = formatCodeDxt5; return true;
        case HapTextureFormat_YCoCg_DXT5: code = formatCodeYCoCg; return true;
        case HapTextureFormat_A_RGTC1: code = formatCodeRgtc1; return true;
        default: return false;
    }
}

// The tables of a chunked texture's decode instructions.
struct ChunkTables
{
    const uint8_t* compressors = nullptr;
    const uint8_t* sizes = nullptr;
    const uint8_t* offsets = nullptr;
    uint64_t count = 0;
    bool counted = false;
    // The chunk data: from the end of the instructions to the end of the texture.
    const uint8_t* data = nullptr;
    uint64_t dataLength = 0;
    uint64_t containerLength = 0;
};

uint32_t readChunkTables(const Section& texture, ChunkTables& tables)
{
    Section container;
    if (const uint32_t r = readSection(texture.content, texture.length, container); r != HapResult_No_Error)
        return r;
    if (container.type != sectionDecodeInstructions)
        return HapResult_Bad_Frame;
    const auto agree = [&tables](uint64_t count) {
        if (tables.counted && tables.count != count)
            return false;
        tables.count = count;
        tables.counted = true;
        return true;
    };
    uint64_t walked = 0;
    while (walked < container.length)
    {
        Section table;
        if (const uint32_t r = readSection(container.content + walked, container.length - walked, table);
            r != HapResult_No_Error)
            return r;
        switch (table.type)
        {
            case sectionChunkCompressors:
                if (!agree(table.length))
                    return HapResult_Bad_Frame;
                tables.compressors = table.content;
                break;
            case sectionChunkSizes:
            case sectionChunkOffsets:
                // A table must hold exactly its count's entries.
                if (table.length % 4 != 0 || !agree(table.length / 4))
                    return HapResult_Bad_Frame;
                (table.type == sectionChunkSizes ? tables.sizes : tables.offsets) = table.content;
                break;
            default: break;
        }
        walked += table.headerLength + table.length;
    }
    const uint64_t instructionsLength = container.headerLength + container.length;
    tables.data = texture.content + instructionsLength;
    tables.dataLength = texture.length - instructionsLength;
    tables.containerLength = container.length;
    return HapResult_No_Error;
}

void decodeChunk(void* chunkArray, uint32_t index)
{
    HapChunkRecord& chunk = static_cast<HapChunkRecord*>(chunkArray)[index];
    if (chunk.compressor == static_cast<int32_t>(compressorSnappy))
    {
        size_t length = chunk.outputSize;
        const snappy_status status = snappy_uncompress(reinterpret_cast<const char*>(chunk.input), chunk.inputSize,
                                                       reinterpret_cast<char*>(chunk.output), &length);
        if (status == SNAPPY_OK)
            chunk.result = HapResult_No_Error;
        else
            chunk.result = status == SNAPPY_INVALID_INPUT ? HapResult_Bad_Frame : HapResult_Internal_Error;
    }
    else if (chunk.compressor == static_cast<int32_t>(compressorNone))
    {
        if (chunk.inputSize > 0)
            std::memcpy(chunk.output, chunk.input, chunk.inputSize);
        chunk.result = HapResult_No_Error;
    }
    else
    {
        chunk.result = HapResult_Bad_Frame;
    }
}

uint32_t decodeChunked(const Section& texture, HapDecodeCallback decodeCallback, void* info, uint8_t* output,
                       size_t outputBytes, size_t& used)
{
    ChunkTables tables;
    if (const uint32_t r = readChunkTables(texture, tables); r != HapResult_No_Error)
        return r;
    if (tables.containerLength == 0 || tables.compressors == nullptr || tables.sizes == nullptr)
        return HapResult_Bad_Frame;
    if (tables.count == 0)
        return HapResult_No_Error;
    std::vector<HapChunkRecord> chunks(static_cast<size_t>(tables.count));
    uint64_t runningOffset = 0;
    uint64_t total = 0;
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        HapChunkRecord& chunk = chunks[i];
        const uint64_t size = read32(tables.sizes + 4 * i);
        const uint64_t offset = tables.offsets != nullptr ? read32(tables.offsets + 4 * i) : runningOffset;
        runningOffset += size;
        // Every chunk lies inside its texture's section.
        if (offset > tables.dataLength || size > tables.dataLength - offset)
            return HapResult_Bad_Frame;
        chunk.compressor = tables.compressors[i];
        chunk.input = tables.data + offset;
        chunk.inputSize = static_cast<size_t>(size);
        if (chunk.compressor == static_cast<int32_t>(compressorSnappy))
        {
            size_t length = 0;
            const snappy_status status =
                snappy_uncompressed_length(reinterpret_cast<const char*>(chunk.input), chunk.inputSize, &length);
            if (status != SNAPPY_OK)
                return status == SNAPPY_INVALID_INPUT ? HapResult_Bad_Frame : HapResult_Internal_Error;
            chunk.outputSize = length;
        }
        else if (chunk.compressor == static_cast<int32_t>(compressorNone))
        {
            chunk.outputSize = chunk.inputSize;
        }
        total += chunk.outputSize;
        if (total > outputBytes)
            return HapResult_Buffer_Too_Small;
    }
    uint8_t* next = output;
    for (HapChunkRecord& chunk : chunks)
    {
        chunk.output = next;
        next += chunk.outputSize;
    }
    const auto count = static_cast<uint32_t>(chunks.size());
    if (count == 1)
        decodeChunk(chunks.data(), 0);
    else
        decodeCallback(decodeChunk, chunks.data(), count, info);
    used = static_cast<size_t>(total);
    for (const HapChunkRecord& chunk : chunks)
        if (chunk.result != HapResult_No_Error)
            return static_cast<uint32_t>(chunk.result);
    return HapResult_No_Error;
}

uint64_t getBlockBytes(uint32_t format)
{
    return format == HapTextureFormat_RGB_DXT1 || format == HapTextureFormat_A_RGTC1 ? 8 : 16;
}

uint64_t getLargestEncodedTexture(size_t inputBytes, uint32_t format, uint32_t compressor, uint32_t requested)
{
    const uint64_t e = getHapChunkCountChoice(inputBytes, format, requested);
    const uint64_t data = compressor == HapCompressorSnappy ? e * snappy_max_compressed_length(inputBytes / e)
                                                            : static_cast<uint64_t>(inputBytes);
    return data + 5 * e + 20;
}

uint32_t encodeTexture(const uint8_t* input, size_t inputBytes, uint32_t format, uint32_t compressor,
                       uint32_t requested, uint8_t* output, size_t outputBytes, size_t& used)
{
    uint32_t formatCode = 0;
    if (input == nullptr || inputBytes == 0 || !getFormatCode(format, formatCode)
        || (compressor != HapCompressorNone && compressor != HapCompressorSnappy) || output == nullptr
        || inputBytes > 0xFFFFFFFFu)
        return HapResult_Bad_Arguments;
    if (outputBytes < getLargestEncodedTexture(inputBytes, format, compressor, requested))
        return HapResult_Buffer_Too_Small;
    uint32_t headerLength = inputBytes < shortLengthLimit ? 4 : 8;
    uint32_t code = compressorNone;
    uint64_t contentLength = inputBytes;
    if (compressor == HapCompressorSnappy)
    {
        const uint32_t e = getHapChunkCountChoice(inputBytes, format, requested);
        const uint64_t instructionsLength = 5 * static_cast<uint64_t>(e) + 8;
        if (instructionsLength + inputBytes + 4 > 0xFFFFFF)
            headerLength = 8;
        uint8_t* container = output + headerLength;
        writeSectionHeader(container, 4, instructionsLength, sectionDecodeInstructions);
        writeSectionHeader(container + 4, 4, e, sectionChunkCompressors);
        uint8_t* compressorTable = container + 8;
        writeSectionHeader(compressorTable + e, 4, 4 * static_cast<uint64_t>(e), sectionChunkSizes);
        uint8_t* sizeTable = compressorTable + e + 4;
        uint8_t* data = container + 4 + instructionsLength;
        uint8_t* const end = output + outputBytes;
        const size_t chunkSize = inputBytes / e;
        uint64_t stored = 0;
        for (uint32_t i = 0; i < e; ++i)
        {
            const char* chunk = reinterpret_cast<const char*>(input) + static_cast<size_t>(i) * chunkSize;
            uint8_t* target = data + stored;
            size_t length = static_cast<size_t>(end - target);
            if (snappy_compress(chunk, chunkSize, reinterpret_cast<char*>(target), &length) != SNAPPY_OK)
                return HapResult_Internal_Error;
            if (length < chunkSize)
            {
                compressorTable[i] = compressorSnappy;
            }
            else
            {
                compressorTable[i] = compressorNone;
                std::memcpy(target, chunk, chunkSize);
                length = chunkSize;
            }
            write32(sizeTable + 4 * static_cast<size_t>(i), static_cast<uint32_t>(length));
            stored += length;
        }
        contentLength = instructionsLength + 4 + stored;
        code = compressorChunked;
        if (contentLength >= headerLength + inputBytes)
        {
            code = compressorNone;
            contentLength = inputBytes;
        }
    }
    if (code == compressorNone)
        std::memcpy(output + headerLength, input, inputBytes);
    writeSectionHeader(output, headerLength, contentLength, (code << 4) | formatCode);
    used = static_cast<size_t>(headerLength + contentLength);
    return HapResult_No_Error;
}
} // namespace

uint32_t getHapChunkCountChoice(size_t inputBytes, uint32_t textureFormat, uint32_t requested)
{
    const uint64_t blocks = inputBytes / getBlockBytes(textureFormat);
    uint32_t chunks = std::min(std::max(requested, 1u), largestChunkCount);
    // Whole blocks per chunk, and every byte in a chunk even when the texture
    // is not made of whole blocks.
    while (chunks > 1 && (blocks % chunks != 0 || inputBytes % chunks != 0))
        --chunks;
    return chunks;
}

uint32_t HapGetFrameTextureCount(const void* input, size_t inputBytes, uint32_t* count)
{
    if (input == nullptr || count == nullptr)
        return HapResult_Bad_Arguments;
    Section top;
    if (const uint32_t r = readSection(static_cast<const uint8_t*>(input), inputBytes, top); r != HapResult_No_Error)
        return r;
    if (top.type != sectionMultipleImages)
    {
        *count = 1;
        return HapResult_No_Error;
    }
    uint64_t walked = 0;
    uint32_t found = 0;
    while (walked < top.length)
    {
        Section inner;
        if (const uint32_t r = readSection(top.content + walked, top.length - walked, inner); r != HapResult_No_Error)
            return r;
        walked += inner.headerLength + inner.length;
        ++found;
    }
    *count = found;
    return HapResult_No_Error;
}

uint32_t HapGetFrameTextureFormat(const void* input, size_t inputBytes, uint32_t textureIndex, uint32_t* format)
{
    if (format == nullptr)
        return HapResult_Bad_Arguments;
    Section texture;
    if (const uint32_t r = findTexture(input, inputBytes, textureIndex, texture); r != HapResult_No_Error)
        return r;
    return getGLFormat(texture.type & 0x0F, *format) ? HapResult_No_Error : HapResult_Bad_Frame;
}

uint32_t HapGetFrameTextureChunkCount(const void* input, size_t inputBytes, uint32_t textureIndex, uint32_t* chunkCount)
{
    if (chunkCount == nullptr)
        return HapResult_Bad_Arguments;
    Section texture;
    if (const uint32_t r = findTexture(input, inputBytes, textureIndex, texture); r != HapResult_No_Error)
        return r;
    *chunkCount = 0;
    const uint32_t compressor = texture.type >> 4;
    if (compressor == compressorNone || compressor == compressorSnappy)
        return HapResult_No_Error;
    if (compressor != compressorChunked)
        return HapResult_Bad_Frame;
    ChunkTables tables;
    if (const uint32_t r = readChunkTables(texture, tables); r != HapResult_No_Error)
        return r;
    *chunkCount = static_cast<uint32_t>(tables.count);
    return HapResult_No_Error;
}

uint32_t HapDecode(const void* input, size_t inputBytes, uint32_t textureIndex, HapDecodeCallback decodeCallback,
                   void* info, void* output, size_t outputBytes, size_t* outputBytesUsed, uint32_t* textureFormat)
{
    if (input == nullptr || decodeCallback == nullptr || output == nullptr || textureFormat == nullptr
        || textureIndex >= 2)
        return HapResult_Bad_Arguments;
    Section texture;
    if (const uint32_t r = findTexture(input, inputBytes, textureIndex, texture); r != HapResult_No_Error)
        return r;
    if (!getGLFormat(texture.type & 0x0F, *textureFormat))
        return HapResult_Bad_Frame;
    auto* out = static_cast<uint8_t*>(output);
    size_t used = 0;
    uint32_t result = HapResult_No_Error;
    switch (texture.type >> 4)
    {
        case compressorNone:
            if (texture.length > outputBytes)
                return HapResult_Buffer_Too_Small;
            if (texture.length > 0)
                std::memcpy(out, texture.content, static_cast<size_t>(texture.length));
            used = static_cast<size_t>(texture.length);
            break;
        case compressorSnappy: {
            const auto* source = reinterpret_cast<const char*>(texture.content);
            const auto sourceLength = static_cast<size_t>(texture.length);
            size_t length = 0;
            if (snappy_uncompressed_length(source, sourceLength, &length) != SNAPPY_OK)
                return HapResult_Internal_Error;
            if (length > outputBytes)
                return HapResult_Buffer_Too_Small;
            if (snappy_uncompress(source, sourceLength, reinterpret_cast<char*>(out), &length) != SNAPPY_OK)
                return HapResult_Internal_Error;
            used = length;
            break;
        }
        case compressorChunked: result = decodeChunked(texture, decodeCallback, info, out, outputBytes, used); break;
        default: return HapResult_Bad_Frame;
    }
    if (outputBytesUsed != nullptr)
        *outputBytesUsed = used;
    return result;
}

size_t HapMaxEncodedLength(uint32_t textureCount, const size_t* inputBytes, const uint32_t* textureFormats,
                           const uint32_t* chunkCounts)
{
    if ((textureCount != 1 && textureCount != 2) || inputBytes == nullptr || textureFormats == nullptr
        || chunkCounts == nullptr)
        return 1;
    uint64_t length = 8;
    for (uint32_t i = 0; i < textureCount; ++i)
        length += getLargestEncodedTexture(inputBytes[i], textureFormats[i], HapCompressorSnappy, chunkCounts[i]);
    return static_cast<size_t>(length);
}

uint32_t HapEncode(uint32_t textureCount, const void* const* inputs, const size_t* inputBytes,
                   const uint32_t* textureFormats, const uint32_t* compressors, const uint32_t* chunkCounts,
                   void* output, size_t outputBytes, size_t* outputBytesUsed)
{
    if ((textureCount != 1 && textureCount != 2) || inputs == nullptr || inputBytes == nullptr
        || textureFormats == nullptr || compressors == nullptr || chunkCounts == nullptr || output == nullptr
        || outputBytesUsed == nullptr)
        return HapResult_Bad_Arguments;
    auto* out = static_cast<uint8_t*>(output);
    if (textureCount == 1)
    {
        size_t used = 0;
        const uint32_t r = encodeTexture(static_cast<const uint8_t*>(inputs[0]), inputBytes[0], textureFormats[0],
                                         compressors[0], chunkCounts[0], out, outputBytes, used);
        if (r == HapResult_No_Error)
            *outputBytesUsed = used;
        return r;
    }
    const auto isSecondary = [](uint32_t format) {
        return format == HapTextureFormat_YCoCg_DXT5 || format == HapTextureFormat_A_RGTC1;
    };
    if (!isSecondary(textureFormats[0]) && !isSecondary(textureFormats[1]))
        return HapResult_Bad_Arguments;
    uint64_t estimate = 0;
    for (uint32_t i = 0; i < 2; ++i)
        estimate += 5 * static_cast<uint64_t>(getHapChunkCountChoice(inputBytes[i], textureFormats[i], chunkCounts[i]))
                    + 8 + inputBytes[i] + 4;
    const uint32_t outerHeaderLength = estimate < shortLengthLimit ? 4 : 8;
    if (outputBytes < outerHeaderLength)
        return HapResult_Buffer_Too_Small;
    uint64_t total = 0;
    for (uint32_t i = 0; i < 2; ++i)
    {
        size_t used = 0;
        const uint64_t start = outerHeaderLength + total;
        if (start > outputBytes)
            return HapResult_Buffer_Too_Small;
        const uint32_t r =
            encodeTexture(static_cast<const uint8_t*>(inputs[i]), inputBytes[i], textureFormats[i], compressors[i],
                          chunkCounts[i], out + start, outputBytes - static_cast<size_t>(start), used);
        if (r != HapResult_No_Error)
            return r;
        total += used;
    }
    if (total > 0xFFFFFFFFu)
        return HapResult_Buffer_Too_Small;
    writeSectionHeader(out, outerHeaderLength, total, sectionMultipleImages);
    *outputBytesUsed = static_cast<size_t>(outerHeaderLength + total);
    return HapResult_No_Error;
}
} // namespace kavel
