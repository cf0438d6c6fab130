#pragma once

#include <cstddef>
#include <cstdint>

// Hap frames: GPU-compressed textures (DXT1, DXT5, scaled YCoCg in DXT5,
// RGTC1 alpha) in small sections, whole or in chunks, optionally compressed
// with Snappy.
namespace kavel
{
// Result codes of the frame functions.
enum : uint32_t
{
    HapResult_No_Error = 0,
    HapResult_Bad_Arguments = 1,
    HapResult_Buffer_Too_Small = 2,
    HapResult_Bad_Frame = 3,
    HapResult_Internal_Error = 4
};

// Texture formats, as their GL internal format values.
enum : uint32_t
{
    HapTextureFormat_RGB_DXT1 = 0x83F0,
    HapTextureFormat_RGBA_DXT5 = 0x83F3,
    HapTextureFormat_YCoCg_DXT5 = 1,
    HapTextureFormat_A_RGTC1 = 0x8DBB
};

// Compressors the encoder is asked for.
enum : uint32_t
{
    HapCompressorNone = 0,
    HapCompressorSnappy = 1
};

// One chunk of a texture being decoded. Each decoding job writes only its
// own record and its own output range.
struct HapChunkRecord
{
    int32_t result = 0;
    int32_t compressor = 0;
    const uint8_t* input = nullptr;
    size_t inputSize = 0;
    uint8_t* output = nullptr;
    size_t outputSize = 0;
};

// Decodes chunk `index` of the record array.
using HapDecodeWorkFunction = void (*)(void* chunkArray, uint32_t index);
// Must run workFunction(chunkArray, i) once for every i < count and return
// only when all have finished.
using HapDecodeCallback = void (*)(HapDecodeWorkFunction workFunction, void* chunkArray, uint32_t count, void* info);

uint32_t HapDecode(const void* input, size_t inputBytes, uint32_t textureIndex, HapDecodeCallback decodeCallback,
                   void* info, void* output, size_t outputBytes, size_t* outputBytesUsed, uint32_t* textureFormat);
uint32_t HapGetFrameTextureCount(const void* input, size_t inputBytes, uint32_t* count);
uint32_t HapGetFrameTextureFormat(const void* input, size_t inputBytes, uint32_t textureIndex, uint32_t* format);
// 0 for a texture that is not chunked.
uint32_t HapGetFrameTextureChunkCount(const void* input, size_t inputBytes, uint32_t textureIndex,
                                      uint32_t* chunkCount);

// One or two textures (two only when one is scaled YCoCg or RGTC1 alpha).
uint32_t HapEncode(uint32_t textureCount, const void* const* inputs, const size_t* inputBytes,
                   const uint32_t* textureFormats, const uint32_t* compressors, const uint32_t* chunkCounts,
                   void* output, size_t outputBytes, size_t* outputBytesUsed);
// Bytes enough for any frame HapEncode makes of these textures; 1 for a
// texture count other than 1 or 2.
size_t HapMaxEncodedLength(uint32_t textureCount, const size_t* inputBytes, const uint32_t* textureFormats,
                           const uint32_t* chunkCounts);

// The number of chunks a texture is cut into: the requested count (0 taken
// as 1) at most 3355431, lowered until it divides the texture's blocks and
// its bytes.
uint32_t getHapChunkCountChoice(size_t inputBytes, uint32_t textureFormat, uint32_t requested);
} // namespace kavel
