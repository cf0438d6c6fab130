// Walks arbitrary bytes as a TDI Explore IFF file. Whatever the chunks and
// tiles say, our code neither crashes, hangs nor leaks, no tile is written
// outside its buffer (AddressSanitizer watches), and the buffers made have a
// side of 1 to the largest side and hold every row they describe.
//
//   cp -r fuzz/corpus/PluginsLayerFileFormat_IffReaderFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsLayerFileFormat_IffReaderFuzzer -rss_limit_mb=2560 -max_len=65536 /some/work/corpus
#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>
#include <Plugins/Layer/FileFormat/TdiIffPixelFileFormat.h>

#include <qix/core/Object.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void checkBuffer(const graphics::Color2dBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    const int width = buffer->getWidth();
    const int height = buffer->getHeight();
    if (width <= 0 || height <= 0 || width > kavel::maximumImageSide || height > kavel::maximumImageSide)
        std::abort();
    if (!buffer->hasReadableRows())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kavel::TdiIffImage image;
    kavel::readTdiIffChunks(data, size, image);
    checkBuffer(image.color.get());
    checkBuffer(image.depth.get());
    juce::String error;
    const qix::Ref<graphics::Color2dBuffer> color(kavel::readTdiIffImage(data, size, error));
    if ((color.get() == nullptr) != (image.color.get() == nullptr) || error.isNotEmpty())
        std::abort();
    return 0;
}
