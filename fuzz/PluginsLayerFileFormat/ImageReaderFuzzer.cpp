// Reads arbitrary bytes as a media image file is read: the first byte picks
// the reader (even: FreeImage, odd: JUCE's image loader), the rest goes
// through its readPixels over a memory stream. Whatever the bytes say, our
// code neither crashes, hangs nor leaks; an image wider or taller than the
// largest side is refused before its pixels are decoded.
//
//   cp -r fuzz/corpus/PluginsLayerFileFormat_ImageReaderFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerFileFormat_ImageReaderFuzzer -rss_limit_mb=2048 -max_len=65536 /some/work/corpus
#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>
#include <Plugins/Layer/FileFormat/JucePixelFileFormat.h>

#include <qix/core/Object.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const kavel::FreeImagePixelFileFormat freeImage;
    static const kavel::JucePixelFileFormat juceLoader;
    const kavel::PixelFileFormat& format =
        (data[0] & 1) == 0 ? static_cast<const kavel::PixelFileFormat&>(freeImage) : juceLoader;
    juce::MemoryInputStream stream(data + 1, size - 1, false);
    juce::String error;
    const qix::Ref<graphics::Color2dBuffer> buffer(format.readPixels(&stream, error));
    if (buffer.get() != nullptr)
    {
        // Every row the buffer describes lies in what it holds.
        const int width = buffer->getWidth();
        const int height = buffer->getHeight();
        if (width <= 0 || height <= 0 || width > kavel::maximumImageSide || height > kavel::maximumImageSide)
            std::abort();
        if (static_cast<uint64_t>(buffer->getRowSize()) * static_cast<uint64_t>(height) > buffer->getStorageSize())
            std::abort();
        const uint8_t* pixels = buffer->beginRead();
        if (pixels == nullptr)
            std::abort();
        volatile uint8_t sink = pixels[buffer->getStorageSize() - 1];
        (void)sink;
        buffer->endRead(pixels);
    }
    else if (error.isEmpty())
        std::abort();
    return 0;
}
