// Reads arbitrary bytes as a whole TIFF file through libtiff. Whatever the
// directory says, our code neither crashes, hangs nor leaks; a failure says
// why, and an image has a side of 1 to the largest side and holds every row
// it describes. A fault inside libtiff shows with its stack.
//
//   cp -r fuzz/corpus/PluginsLayerFileFormat_TiffReaderFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerFileFormat_TiffReaderFuzzer -rss_limit_mb=2560 -max_len=65536 /some/work/corpus
#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>
#include <Plugins/Layer/FileFormat/TiffPixelFileFormat.h>

#include <qix/core/Object.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    juce::String error;
    const qix::Ref<graphics::Color2dBuffer> buffer(kavel::readTiffImage(data, size, error));
    if (buffer.get() == nullptr)
    {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const int width = buffer->getWidth();
    const int height = buffer->getHeight();
    if (width <= 0 || height <= 0 || width > kavel::maximumImageSide || height > kavel::maximumImageSide)
        std::abort();
    if (!buffer->hasReadableRows())
        std::abort();
    const uint8_t* pixels = buffer->beginRead();
    if (pixels == nullptr)
        std::abort();
    volatile uint8_t sink = pixels[buffer->getDataSize() - 1];
    (void)sink;
    buffer->endRead(pixels);
    return 0;
}
