// Arbitrary bytes as a ".pc2" point cache through the reader; when it takes
// them, the counts a PC2 file caches from the content and its information
// text. Our code neither crashes, hangs nor leaks, a refused file leaves the
// content as it was, and no allocation goes beyond the file's size and one
// sample's worth of floats.
//
//   cp -r fuzz/corpus/PluginsNodeFileFormat_PC2ReaderFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsNodeFileFormat_PC2ReaderFuzzer -max_len=65536 /some/work/corpus
#include "../KavelSDK/FuzzFolder.h"
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Node/FileFormat/PC2File.h>

#include <qix/values/AttributedString.h>

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};

void onAllocation(const volatile void* /*pointer*/, size_t size)
{
    if (!watching.load(std::memory_order_relaxed))
        return;
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed))
    {
    }
}

void onFree(const volatile void* /*pointer*/)
{
}

struct Setup
{
    Setup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
        __sanitizer_install_malloc_and_free_hooks(&onAllocation, &onFree);
    }
    fuzzsupport::FuzzFolder folder{"kavel-pc2-fuzz-"};
};

int32_t headerInt(const uint8_t* data, size_t size, size_t offset)
{
    if (size < offset + 4)
        return 0;
    return static_cast<int32_t>(juce::ByteOrder::littleEndianInt(data + offset));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const juce::File native = setup.folder.folder.getChildFile("fuzz.pc2");
    native.deleteFile();
    if (size > 0 && !native.replaceWithData(data, size))
        std::abort();
    kavel::PC2FileContent content;
    content.positions.append(-1.0f);
    juce::String message;
    largest.store(0);
    watching.store(true);
    const bool loaded = content.loadFromFile(native, message);
    watching.store(false);
    const int64_t points = headerInt(data, size, 16);
    // The one buffer may exceed the file by at most one sample; the rest
    // is small change (names, messages, the stream).
    const int64_t allowed = static_cast<int64_t>(size) + (points > 0 ? points : 0) * 12 + 65536;
    if (static_cast<int64_t>(largest.load()) > allowed)
        std::abort();
    if (!loaded)
    {
        if (message.isEmpty() || content.positions.getNumElements() != 1 || content.positions[0] != -1.0f)
            std::abort();
        return 0;
    }
    const int64_t samples = headerInt(data, size, 28);
    if (content.numVertices.getValue() != points || content.numSamples.getValue() != samples)
        std::abort();
    const auto count = static_cast<int64_t>(content.positions.getNumElements());
    if (count != points * samples * 3)
        std::abort();
    // A short file says so; a whole one says nothing.
    const bool whole = static_cast<int64_t>(size) >= 32 + count * 4;
    if (whole != message.isEmpty())
        std::abort();

    // The counts a file caches from the content, as the animation writes them.
    kavel::PC2File file;
    file.nativeFile.setValue(native, false);
    file.numVertices.setValue(content.numVertices.getValue(), false);
    file.numSamples.setValue(points > 0 ? count / (3 * points) : 0, false);
    if (points > 0 && file.numSamples.getValue() != samples)
        std::abort();
    qix::AttributedString information;
    file.getInformation(information);
    if (!information.getText().contains("Num Vertices: " + juce::String(points) + "\n"))
        std::abort();
    return 0;
}
