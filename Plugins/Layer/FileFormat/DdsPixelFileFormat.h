#pragma once

#include <KavelSDK/File/FileFormat.h>

#include <graphics/ColorBuffer.h>

#include <juce_core/juce_core.h>

#include <cstdint>

namespace kavel
{
// An S3TC texture read from a DDS file, kept compressed: the buffer holds the
// file's bytes and presents the blocks of every mip level, the base level
// first, for a direct upload.
class DdsGLColor2dBuffer : public graphics::Color2dBuffer
{
public:
    // Empty: no data, the default pixel format.
    DdsGLColor2dBuffer() = default;
    // Reads the header of the file's bytes, which it keeps; isValid tells
    // whether they hold every level the header describes.
    explicit DdsGLColor2dBuffer(juce::MemoryBlock fileBytes);

    graphics::PixelFormat pixelFormat;

    const graphics::PixelFormat& getPixelFormat() const override { return pixelFormat; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    const uint8_t* beginRead() const override { return data; }
    uint8_t* beginReadWrite() override { return data; }
    // The blocks of every level.
    uint64_t getStorageSize() const override { return data != nullptr ? dataSize : 0; }

    bool isValid() const { return valid; }
    // The mip count of the header, 0 when it has none; never more than the
    // levels down to 1 x 1.
    int getMipMapCount() const { return mipMapCount; }
    // Bytes of the blocks of every level.
    uint64_t getBlocksSize() const { return dataSize; }

private:
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipMapCount = 0;
    uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    bool valid = false;
    juce::MemoryBlock bytes;

    QIX_CLASS(DdsGLColor2dBuffer, Color2dBuffer)
};

// DXT1, DXT3 and DXT5 textures of DirectDraw Surface files.
class DdsPixelFileFormat : public PixelFileFormat
{
public:
    juce::String getFormatName() const override { return "Direct Draw Surface"; }
    juce::StringArray getExtensions() const override { return {"dds"}; }
    bool canRead(FileFormatInput& input) const override;
    graphics::Color2dBuffer* readPixels(juce::InputStream* stream, juce::String& error) const override;

    QIX_CLASS(DdsPixelFileFormat, PixelFileFormat)
};

// The texture of a whole DDS file's bytes, a new buffer that keeps them;
// none, with the reason in error, for bytes that are no DDS texture we read.
// A file whose caps word marks it as one we leave alone gives none and no
// reason.
graphics::Color2dBuffer* readDdsImage(juce::MemoryBlock bytes, juce::String& error);
} // namespace kavel
