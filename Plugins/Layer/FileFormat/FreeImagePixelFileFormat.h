#pragma once

#include <KavelSDK/File/FileFormat.h>

#include <graphics/ColorBuffer.h>

struct FIBITMAP;
struct FreeImageIO;

namespace kavel
{
// A bitmap decoded by FreeImage, used in place: rows bottom to top, each
// padded to a multiple of 4 bytes.
class FreeImageColor2dBuffer : public graphics::Color2dBuffer
{
public:
    // Empty: no bitmap, the default pixel format.
    FreeImageColor2dBuffer();
    // Takes the bitmap, unloaded with the buffer.
    FreeImageColor2dBuffer(FIBITMAP* bitmap, const graphics::PixelFormat& format);
    ~FreeImageColor2dBuffer() override;

    graphics::PixelFormat pixelFormat;

    const graphics::PixelFormat& getPixelFormat() const override { return pixelFormat; }
    int getWidth() const override;
    int getHeight() const override;
    int64_t getRowSize() const override;
    const uint8_t* beginRead() const override;
    uint8_t* beginReadWrite() override;
    uint64_t getStorageSize() const override;

private:
    FIBITMAP* bitmap = nullptr;

    QIX_CLASS(FreeImageColor2dBuffer, Color2dBuffer)
};

// Every image format FreeImage reads; the bitmap becomes 8-bit grey, 24-bit
// BGR or 32-bit BGRA.
class FreeImagePixelFileFormat : public PixelFileFormat
{
public:
    juce::String getFormatName() const override { return "FreeImage"; }
    juce::StringArray getExtensions() const override;
    bool canRead(FileFormatInput& input) const override;
    graphics::Color2dBuffer* readPixels(juce::InputStream* stream, juce::String& error) const override;

    QIX_CLASS(FreeImagePixelFileFormat, PixelFileFormat)
};

// FreeImage's I/O routines over a JUCE input stream, whose handle is the
// stream: reads, seeks (from the start, the current position or the end) and
// tells; writes fail.
FreeImageIO makeFreeImageStreamIO();

// The largest width or height of an image the readers decode: the largest
// side the engine fits its windows and buffers to.
inline constexpr int maximumImageSide = 16384;
} // namespace kavel
