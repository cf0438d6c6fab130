#include <Plugins/Layer/FileFormat/DdsPixelFileFormat.h>

#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>

#include <cstring>
#include <utility>

namespace kavel
{
namespace
{
constexpr int headerSize = 128;
constexpr uint32_t mipMapCountFlag = 0x20000;
// Files whose caps word has this bit are not read.
constexpr uint32_t refusedCapsBit = 0x200;

uint32_t readWord(const uint8_t* header, int offset)
{
    return static_cast<uint32_t>(header[offset]) | (static_cast<uint32_t>(header[offset + 1]) << 8)
           | (static_cast<uint32_t>(header[offset + 2]) << 16) | (static_cast<uint32_t>(header[offset + 3]) << 24);
}

bool hasMagic(const uint8_t* header)
{
    return std::memcmp(header, "DDS ", 4) == 0;
}

// The 128 header bytes from the start of the stream; false when there are
// fewer or they do not start with the magic.
bool readHeader(juce::InputStream& stream, uint8_t (&header)[headerSize])
{
    return stream.setPosition(0) && stream.read(header, headerSize) == headerSize && hasMagic(header);
}

// Levels of a mip chain from the size down to 1 x 1.
int countLevels(int width, int height)
{
    int levels = 1;
    while (width > 1 || height > 1)
    {
        width = juce::jmax(1, width / 2);
        height = juce::jmax(1, height / 2);
        ++levels;
    }
    return levels;
}
} // namespace

// --- DdsGLColor2dBuffer ----------------------------------------------------------------------------------

DdsGLColor2dBuffer::DdsGLColor2dBuffer(juce::MemoryBlock fileBytes) : bytes(std::move(fileBytes))
{
    if (bytes.getSize() < static_cast<size_t>(headerSize))
    {
        bytes.reset();
        return;
    }
    const auto* header = static_cast<const uint8_t*>(bytes.getData());
    const char* fourCC = reinterpret_cast<const char*>(header + 84);
    int64_t colorSpace = graphics::PixelColorSpace::rgba;
    int64_t compression = graphics::PixelCompression::none;
    uint64_t blockBytes = 16;
    if (std::memcmp(fourCC, "DXT1", 4) == 0)
    {
        colorSpace = graphics::PixelColorSpace::rgb;
        compression = graphics::PixelCompression::s3tcDxt1;
        blockBytes = 8;
    }
    else if (std::memcmp(fourCC, "DXT3", 4) == 0)
        compression = graphics::PixelCompression::s3tcDxt3;
    else if (std::memcmp(fourCC, "DXT5", 4) == 0)
        compression = graphics::PixelCompression::s3tcDxt5;
    else
    {
        bytes.reset();
        return;
    }
    pixelFormat.assign(graphics::PixelFormat(colorSpace, graphics::PixelFormat::bottomToTopFlag,
                                             graphics::PixelSubSampling::none, qix::BufferComponentType::int8,
                                             compression));

    // The header's sizes are the file's word: a side outside what the engine
    // takes is refused, and the chain's bytes are summed in 64 bits so that
    // no size wraps around to one the file seems to hold.
    const auto claimedWidth = static_cast<int32_t>(readWord(header, 16));
    const auto claimedHeight = static_cast<int32_t>(readWord(header, 12));
    if (claimedWidth <= 0 || claimedHeight <= 0 || claimedWidth > maximumImageSide || claimedHeight > maximumImageSide)
        return;
    width = claimedWidth;
    height = claimedHeight;
    const auto claimedLevels =
        (readWord(header, 8) & mipMapCountFlag) != 0 ? static_cast<int32_t>(readWord(header, 28)) : 0;
    // The chain ends after the 1 x 1 level, whatever the count says.
    mipMapCount = juce::jmin(claimedLevels, countLevels(width, height));
    const int levels = juce::jmax(1, mipMapCount);
    int levelWidth = width;
    int levelHeight = height;
    dataSize = 0;
    for (int level = 0; level < levels; ++level)
    {
        dataSize +=
            static_cast<uint64_t>((levelWidth + 3) / 4) * static_cast<uint64_t>((levelHeight + 3) / 4) * blockBytes;
        levelWidth = juce::jmax(1, levelWidth / 2);
        levelHeight = juce::jmax(1, levelHeight / 2);
    }
    data = static_cast<uint8_t*>(bytes.getData()) + headerSize;
    valid = bytes.getSize() >= dataSize + headerSize;
}

// --- DdsPixelFileFormat ----------------------------------------------------------------------------------

bool DdsPixelFileFormat::canRead(FileFormatInput& input) const
{
    juce::InputStream* stream = input.getStream();
    if (stream == nullptr)
        return false;
    // The formats asked after this one read the same stream from where it stands.
    const int64_t position = stream->getPosition();
    uint8_t header[headerSize] = {};
    const bool found = readHeader(*stream, header);
    stream->setPosition(position);
    return found;
}

graphics::Color2dBuffer* DdsPixelFileFormat::readPixels(juce::InputStream* stream, juce::String& error) const
{
    uint8_t header[headerSize] = {};
    if (stream == nullptr || !readHeader(*stream, header))
    {
        error = "DDS header not found";
        return nullptr;
    }
    juce::MemoryBlock bytes;
    stream->setPosition(0);
    stream->readIntoMemoryBlock(bytes);
    return readDdsImage(std::move(bytes), error);
}

graphics::Color2dBuffer* readDdsImage(juce::MemoryBlock bytes, juce::String& error)
{
    if (bytes.getSize() < static_cast<size_t>(headerSize) || !hasMagic(static_cast<const uint8_t*>(bytes.getData())))
    {
        error = "DDS header not found";
        return nullptr;
    }
    if ((readWord(static_cast<const uint8_t*>(bytes.getData()), 108) & refusedCapsBit) != 0)
        return nullptr;
    auto* buffer = new DdsGLColor2dBuffer(std::move(bytes));
    if (!buffer->isValid())
    {
        // Let go of it, and with it of the file's bytes.
        const qix::Ref<DdsGLColor2dBuffer> discarded(buffer);
        error = "Invalid DDS Image";
        return nullptr;
    }
    return buffer;
}
} // namespace kavel
