// Loads arbitrary state files into owned colour buffers, then uses them the
// way the program does. The first byte picks a 2D or a 3D buffer and the JUCE
// image format asked for; the bytes after it up to the first zero are the
// file's text and the rest is its side file. Formats, sizes and strides come
// from the input: whatever they claim, a loaded buffer holds exactly the bytes
// its format and size describe, and copies, JUCE images and thumbnails stay
// inside them.
//
//   cp -r fuzz/corpus/graphics_ColorBufferLoadFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_graphics_ColorBufferLoadFuzzer -max_len=4096 /some/work/corpus
#include <graphics/Color3dBuffer.h>
#include <graphics/ColorBuffer.h>
#include <graphics/GraphicsLibrary.h>
#include <graphics/Thumbnail.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/core/StateTextParser.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
volatile uint32_t sink = 0;

// Reads every byte JUCE would read of each row.
void touchImage(const juce::Image& image)
{
    if (!image.isValid())
        return;
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
    uint32_t sum = 0;
    for (int y = 0; y < pixels.height; ++y)
    {
        // Bottom-to-top buffers shared with JUCE have a negative line stride.
        const uint8_t* row = pixels.data + static_cast<std::ptrdiff_t>(y) * pixels.lineStride;
        for (int i = 0; i < pixels.width * pixels.pixelStride; ++i)
            sum += row[i];
    }
    sink = sink + sum;
}

void use2d(const qix::State& state, juce::Image::PixelFormat imageFormat)
{
    graphics::OwnedColor2dBuffer buffer;
    qix::ExecutionContext silent;
    buffer.loadFromState(silent, state);
    // Loaded or cleared, the buffer is consistent.
    if (buffer.getStorageSize() != buffer.getDataSize())
        std::abort();
    if (buffer.getWidth() < 0 || buffer.getHeight() < 0)
        std::abort();
    if (!buffer.getPixelFormat().isCompressed()
        && buffer.getRowSize() < buffer.getPixelFormat().getRowSize(buffer.getWidth()))
        std::abort();

    graphics::OwnedColor2dBuffer target(buffer.getPixelFormat(), buffer.getWidth(), buffer.getHeight(),
                                        static_cast<int>(buffer.getRowSize()));
    if (buffer.copyTo(target, false) && buffer.getStorageSize() > 0
        && std::memcmp(buffer.beginRead(), target.beginRead(), static_cast<size_t>(buffer.getStorageSize())) != 0)
        std::abort();

    touchImage(graphics::Color2dBuffer::copyToJuceImage(buffer));
    touchImage(graphics::Color2dBuffer::createJuceImage(buffer, imageFormat));

    graphics::OwnedColor2dBuffer thumbnail;
    graphics::setThumbnailImage(thumbnail, buffer);
    if (thumbnail.getStorageSize() != thumbnail.getDataSize())
        std::abort();
    touchImage(graphics::Color2dBuffer::copyToJuceImage(thumbnail));
}

void use3d(const qix::State& state)
{
    graphics::OwnedColor3dBuffer volume;
    qix::ExecutionContext silent;
    volume.loadFromState(silent, state);
    if (volume.getStorageSize() != volume.getDataSize())
        std::abort();
    if (volume.isEmpty())
        return;
    // What an upload reads: getDataSize bytes from the start.
    const uint8_t* bytes = volume.beginRead();
    uint32_t sum = 0;
    for (uint64_t i = 0; i < volume.getDataSize(); ++i)
        sum += bytes[i];
    volume.endRead(bytes);
    sink = sink + sum;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qix::initializeCoreLibraries();
    qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t zero = input.find('\0');
    const std::string text = input.substr(0, zero);
    const std::string sideBytes = zero == std::string::npos ? std::string() : input.substr(zero + 1);
    juce::MemoryInputStream side(sideBytes.data(), sideBytes.size(), false);

    qix::ExecutionContext silent;
    qix::StateTextParser parser(qix::decodeStateText(text.data(), text.size()), "fuzz", silent, &side);
    const qix::StatePtr state = parser.parseState(true);
    if (state == nullptr)
        return 0;

    const juce::Image::PixelFormat formats[] = {juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel};
    if ((kind & 1) == 0)
        use2d(*state, formats[(kind >> 1) % 3]);
    else
        use3d(*state);
    return 0;
}
