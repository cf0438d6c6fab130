#pragma once

#include <KavelSDK/File/FileFormat.h>

#include <graphics/ColorBuffer.h>

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace kavel
{
// 8-bit pixels decoded by libtiff, rows from the top, in the block it filled.
class LibTiffColor2dBuffer : public graphics::Color2dBuffer
{
public:
    // Empty: no pixels, the default pixel format.
    LibTiffColor2dBuffer() = default;
    // Takes the pixel bytes of an image of 1 (grey) to 4 (rgba) samples per
    // pixel.
    LibTiffColor2dBuffer(juce::MemoryBlock pixels, int width, int height, int samplesPerPixel);

    graphics::PixelFormat pixelFormat;

    const graphics::PixelFormat& getPixelFormat() const override { return pixelFormat; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    const uint8_t* beginRead() const override;
    uint8_t* beginReadWrite() override;
    uint64_t getStorageSize() const override { return bytes.getSize(); }

private:
    int32_t width = 0;
    int32_t height = 0;
    juce::MemoryBlock bytes;

    QIX_CLASS(LibTiffColor2dBuffer, Color2dBuffer)
};

// TIFF images of 8-bit samples stored contiguously, through libtiff. Its one
// extension is the TDI Explore format's: "tif" and "tiff" files are
// FreeImage's.
class TiffPixelFileFormat : public PixelFileFormat
{
public:
    juce::String getFormatName() const override { return "TIFF"; }
    juce::StringArray getExtensions() const override { return {"iff"}; }
    bool canRead(FileFormatInput& input) const override;
    graphics::Color2dBuffer* readPixels(juce::InputStream* stream, juce::String& error) const override;

    QIX_CLASS(TiffPixelFileFormat, PixelFileFormat)
};

// The bytes libtiff reads a file from: positions and offsets in 64 bits.
class TiffMemoryStream
{
public:
    TiffMemoryStream(const void* data, size_t size) : bytes(static_cast<const uint8_t*>(data)), length(size) {}

    // Up to count bytes from the position, which moves past them.
    int64_t read(void* target, int64_t count);
    // From the start, the position or the end (SEEK_SET, SEEK_CUR, SEEK_END),
    // a negative offset stepping back: the new position, or -1 (and the
    // position kept) for one before the start. After the end reads nothing.
    int64_t seek(int64_t offset, int origin);
    uint64_t getSize() const { return length; }
    uint64_t getPosition() const { return position; }

private:
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    uint64_t position = 0;
};

// The image of a whole TIFF file's bytes, a new buffer; none with the reason
// in error.
graphics::Color2dBuffer* readTiffImage(const void* data, size_t size, juce::String& error);
} // namespace kavel
