// Reads arbitrary bytes as a whole DDS file. Whatever the header claims, our
// code neither crashes, hangs nor leaks, nothing but the file's bytes is
// allocated, and a texture it gives has a side of 1 to the largest side and
// holds the blocks of every level it describes.
//
//   cp -r fuzz/corpus/PluginsLayerFileFormat_DdsReaderFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerFileFormat_DdsReaderFuzzer -rss_limit_mb=512 -max_len=65536 /some/work/corpus
#include <Plugins/Layer/FileFormat/DdsPixelFileFormat.h>
#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>

#include <qix/core/Object.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    juce::String error;
    const qix::Ref<graphics::Color2dBuffer> buffer(kavel::readDdsImage(juce::MemoryBlock(data, size), error));
    if (buffer.get() == nullptr)
    {
        // Only the refused caps word goes without a message.
        if (error.isEmpty() && (size < 128 || (data[109] & 0x02) == 0))
            std::abort();
        return 0;
    }
    const int width = buffer->getWidth();
    const int height = buffer->getHeight();
    if (width <= 0 || height <= 0 || width > kavel::maximumImageSide || height > kavel::maximumImageSide)
        std::abort();
    if (!buffer->getPixelFormat().isCompressed() || buffer->getDataSize() > buffer->getStorageSize()
        || buffer->getStorageSize() + 128 > size)
        std::abort();
    const uint8_t* blocks = buffer->beginRead();
    if (blocks == nullptr)
        std::abort();
    volatile uint8_t sink = blocks[buffer->getStorageSize() - 1];
    (void)sink;
    buffer->endRead(blocks);
    return 0;
}
