// Hap frames from arbitrary bytes: the texture queries and the decoding of
// textures 0 and 1 into a 64 KiB output, chunks run on the calling thread.
// Seeds in fuzz/corpus/PluginsAVStreamingStreamer_HapFrameFuzzer are frames
// of every kind the encoder writes.
#include <Plugins/AVStreaming/Streamer/HapFrame.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
void decodeSynchronously(kavel::HapDecodeWorkFunction work, void* chunks, uint32_t count, void* /*info*/)
{
    for (uint32_t i = 0; i < count; ++i)
        work(chunks, i);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so that a read past the frame is caught.
    std::vector<uint8_t> frame(data, data + size);
    const uint8_t* input = frame.empty() ? nullptr : frame.data();
    uint32_t count = 0;
    kavel::HapGetFrameTextureCount(input, size, &count);
    static std::vector<uint8_t> output(64 * 1024);
    for (uint32_t texture = 0; texture < 2; ++texture)
    {
        uint32_t format = 0;
        uint32_t chunks = 0;
        kavel::HapGetFrameTextureFormat(input, size, texture, &format);
        kavel::HapGetFrameTextureChunkCount(input, size, texture, &chunks);
        size_t used = 0;
        const uint32_t result = kavel::HapDecode(input, size, texture, decodeSynchronously, nullptr, output.data(),
                                                 output.size(), &used, &format);
        if (result == kavel::HapResult_No_Error && used > output.size())
            __builtin_trap();
    }
    return 0;
}
