// Parses arbitrary bytes, taken as UTF-8, as an XML look file. Our code
// neither crashes, hangs nor leaks; a failure says why, and a table is a cube
// of 1 to 256 entries a side holding three floats per entry.
//
//   cp -r fuzz/corpus/PluginsLayerFileFormat_LookLutFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerFileFormat_LookLutFuzzer -rss_limit_mb=2048 -max_len=16384 /some/work/corpus
#include <Plugins/Layer/FileFormat/LutFileFormats.h>

#include <qix/core/Object.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const juce::String text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    juce::String error;
    const qix::Ref<graphics::OwnedColor3dBuffer> table(kavel::parseLookLut(text, "fuzz", error));
    if (table.get() == nullptr)
    {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const int side = table->getWidth();
    if (side < 1 || side > 256 || table->getHeight() != side || table->getDepth() != side
        || table->getStorageSize() != static_cast<uint64_t>(side) * side * side * 12)
        std::abort();
    return 0;
}
