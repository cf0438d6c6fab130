// Reads arbitrary bytes as a program binary cache file. The key is fixed, so
// most inputs are refused; a refused file must leave no bytes behind, and an
// accepted one must be exactly what encoding its binary gives back.
//
//   build/fuzz/fuzz/fuzz_graphics_ProgramBinaryFileFuzzer -max_len=4096 fuzz/corpus/graphics_ProgramBinaryFileFuzzer
#include <graphics/GLProgramBinaryCache.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const juce::String key = "Mesa\nllvmpipe\n4.5\nvertex 4\nmain";
    graphics::ProgramBinary binary;
    juce::String refusal;
    if (!graphics::GLProgramBinaryCache::decode(data, size, key, binary, refusal))
    {
        if (!binary.bytes.empty() || refusal.isEmpty())
            std::abort();
        return 0;
    }
    const juce::MemoryBlock again = graphics::GLProgramBinaryCache::encode(key, binary);
    if (again.getSize() != size || std::memcmp(again.getData(), data, size) != 0)
        std::abort();
    return 0;
}
