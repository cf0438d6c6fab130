#include <Plugins/Layer/FileFormat/JucePixelFileFormat.h>

#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>

#include <graphics/JuceImageColor2dBuffer.h>

#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <memory>
#include <optional>

namespace kavel
{
namespace
{
using Size = std::pair<int64_t, int64_t>;

int readBigEndian16(const uint8_t* p)
{
    return (p[0] << 8) | p[1];
}

// The frame size of the first start-of-frame segment of a JPEG stream, read
// from the segments' lengths.
std::optional<Size> findJpegFrameSize(juce::InputStream& stream)
{
    uint8_t mark[2] = {};
    if (stream.read(mark, 2) != 2 || mark[0] != 0xFF || mark[1] != 0xD8)
        return std::nullopt;
    for (;;)
    {
        // A marker: 0xFF, any fill bytes 0xFF, then its code.
        uint8_t code = 0;
        if (stream.read(&code, 1) != 1 || code != 0xFF)
            return std::nullopt;
        do
        {
            if (stream.read(&code, 1) != 1)
                return std::nullopt;
        } while (code == 0xFF);
        // Markers without a segment.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;
        if (code == 0xDA || code == 0xD9)
            return std::nullopt;
        uint8_t lengthBytes[2] = {};
        if (stream.read(lengthBytes, 2) != 2)
            return std::nullopt;
        const int length = readBigEndian16(lengthBytes);
        if (length < 2)
            return std::nullopt;
        const bool startOfFrame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (startOfFrame)
        {
            // Precision, then height and width.
            uint8_t frame[5] = {};
            if (length < 7 || stream.read(frame, 5) != 5)
                return std::nullopt;
            return Size{readBigEndian16(frame + 3), readBigEndian16(frame + 1)};
        }
        if (!stream.setPosition(stream.getPosition() + length - 2))
            return std::nullopt;
    }
}

std::optional<Size> findHeaderSize(juce::InputStream& stream)
{
    uint8_t head[24] = {};
    const int read = stream.read(head, sizeof head);
    static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (read >= 24 && std::memcmp(head, png, sizeof png) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0)
    {
        const auto word = [&](int at) {
            return (static_cast<int64_t>(head[at]) << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3];
        };
        return Size{word(16), word(20)};
    }
    if (read >= 10 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        return Size{head[6] | (head[7] << 8), head[8] | (head[9] << 8)};
    return std::nullopt;
}
} // namespace

std::optional<Size> findClaimedImageSize(juce::InputStream& stream)
{
    const int64_t position = stream.getPosition();
    std::optional<Size> size = findHeaderSize(stream);
    if (!size)
    {
        stream.setPosition(position);
        size = findJpegFrameSize(stream);
    }
    stream.setPosition(position);
    return size;
}

bool JucePixelFileFormat::canRead(FileFormatInput& input) const
{
    juce::InputStream* stream = input.getStream();
    return stream != nullptr && juce::ImageFileFormat::findImageFormatForStream(*stream) != nullptr;
}

graphics::Color2dBuffer* JucePixelFileFormat::readPixels(juce::InputStream* stream, juce::String& error) const
{
    if (stream == nullptr)
    {
        error = "No stream to read";
        return nullptr;
    }
    // An image too large is refused from its header, before it is decoded.
    if (const std::optional<Size> claimed = findClaimedImageSize(*stream))
        if (claimed->first > maximumImageSide || claimed->second > maximumImageSide)
        {
            error = "Unable to load image from stream";
            return nullptr;
        }
    // JUCE's decoders, built over the system's libjpeg and libpng, return from
    // those libraries' fatal-error callbacks, which the libraries do not
    // allow: damaged bytes would go on being decoded over a broken state (a
    // smashed stack, a wild read). FreeImage decodes with the same libraries
    // and stops cleanly, so JUCE only gets bytes that FreeImage decoded whole.
    juce::MemoryBlock bytes;
    stream->readIntoMemoryBlock(bytes);
    {
        juce::MemoryInputStream vetted(bytes, false);
        juce::String ignored;
        const FreeImagePixelFileFormat freeImage;
        const qix::Ref<graphics::Color2dBuffer> decoded(freeImage.readPixels(&vetted, ignored));
        if (decoded.get() == nullptr)
        {
            error = "Unable to load image from stream";
            return nullptr;
        }
    }
    juce::MemoryInputStream source(bytes, false);
    const juce::Image image = juce::ImageFileFormat::loadFrom(source);
    if (image.isNull())
    {
        error = "Unable to load image from stream";
        return nullptr;
    }
    graphics::Color2dBuffer* buffer = graphics::JuceImageColor2dBuffer::create(image);
    if (buffer == nullptr)
        error = "Unable to convert image into Color2dBuffer";
    return buffer;
}
} // namespace kavel
