#include <Plugins/Layer/FileFormat/TiffPixelFileFormat.h>

#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace kavel
{
namespace
{
TiffMemoryStream& memoryOf(thandle_t handle)
{
    return *static_cast<TiffMemoryStream*>(handle);
}

tmsize_t readMemory(thandle_t handle, void* target, tmsize_t count)
{
    return static_cast<tmsize_t>(memoryOf(handle).read(target, static_cast<int64_t>(count)));
}

tmsize_t writeNothing(thandle_t /*handle*/, void* /*source*/, tmsize_t /*count*/)
{
    return 0;
}

// libtiff hands a step back as the offset's two's complement.
toff_t seekMemory(thandle_t handle, toff_t offset, int origin)
{
    return static_cast<toff_t>(memoryOf(handle).seek(static_cast<int64_t>(offset), origin));
}

int closeNothing(thandle_t /*handle*/)
{
    return 0;
}

toff_t sizeOfMemory(thandle_t handle)
{
    return memoryOf(handle).getSize();
}

int mapNothing(thandle_t /*handle*/, void** /*base*/, toff_t* /*size*/)
{
    return 0;
}

void unmapNothing(thandle_t /*handle*/, void* /*base*/, toff_t /*size*/)
{
}

// libtiff's reports of a damaged file would go to the standard error
// stream; the reader's own message says what failed.
int ignoreReport(TIFF* /*tiff*/, void* /*user*/, const char* /*module*/, const char* /*format*/, va_list /*args*/)
{
    return 1;
}

struct TiffCloser
{
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

TIFF* openTiff(TiffMemoryStream& memory)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, &ignoreReport, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &ignoreReport, nullptr);
    TIFF* tiff = TIFFClientOpenExt("Kavel memory TIFF", "rm", &memory, &readMemory, &writeNothing, &seekMemory,
                                   &closeNothing, &sizeOfMemory, &mapNothing, &unmapNothing, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

bool hasTiffSignature(const uint8_t* head)
{
    return std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0;
}

// The rest of the stream; its position is kept.
juce::MemoryBlock readRestKeepingPosition(juce::InputStream& stream)
{
    const int64_t position = stream.getPosition();
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock(bytes);
    stream.setPosition(position);
    return bytes;
}
} // namespace

// --- TiffMemoryStream ------------------------------------------------------------------------------------

int64_t TiffMemoryStream::read(void* target, int64_t count)
{
    if (count <= 0 || position >= length)
        return 0;
    const uint64_t copied = juce::jmin(length - position, static_cast<uint64_t>(count));
    std::memcpy(target, bytes + position, static_cast<size_t>(copied));
    position += copied;
    return static_cast<int64_t>(copied);
}

int64_t TiffMemoryStream::seek(int64_t offset, int origin)
{
    uint64_t base = 0;
    if (origin == SEEK_CUR)
        base = position;
    else if (origin == SEEK_END)
        base = length;
    else if (origin != SEEK_SET)
        return -1;
    // From the start the offset is unsigned: libtiff's offsets are 64-bit
    // positions.
    if (origin == SEEK_SET)
    {
        position = static_cast<uint64_t>(offset);
        return static_cast<int64_t>(position);
    }
    const uint64_t step = offset < 0 ? static_cast<uint64_t>(-(offset + 1)) + 1 : static_cast<uint64_t>(offset);
    if (offset < 0 ? step > base : base + step < base)
        return -1;
    position = offset < 0 ? base - step : base + step;
    return static_cast<int64_t>(position);
}

// --- LibTiffColor2dBuffer --------------------------------------------------------------------------------

LibTiffColor2dBuffer::LibTiffColor2dBuffer(juce::MemoryBlock pixels, int w, int h, int samplesPerPixel)
    : width(w), height(h), bytes(std::move(pixels))
{
    static constexpr int64_t colorSpaces[] = {graphics::PixelColorSpace::grayScale,
                                              graphics::PixelColorSpace::grayScaleAndAlpha,
                                              graphics::PixelColorSpace::rgb, graphics::PixelColorSpace::rgba};
    const int64_t colorSpace = colorSpaces[juce::jlimit(1, 4, samplesPerPixel) - 1];
    pixelFormat.assign(graphics::PixelFormat(colorSpace, graphics::PixelFormat::premultipliedFlag,
                                             graphics::PixelSubSampling::none, qix::BufferComponentType::int8,
                                             graphics::PixelCompression::none));
}

const uint8_t* LibTiffColor2dBuffer::beginRead() const
{
    return bytes.isEmpty() ? nullptr : static_cast<const uint8_t*>(bytes.getData());
}

uint8_t* LibTiffColor2dBuffer::beginReadWrite()
{
    return bytes.isEmpty() ? nullptr : static_cast<uint8_t*>(bytes.getData());
}

// --- TiffPixelFileFormat ---------------------------------------------------------------------------------

bool TiffPixelFileFormat::canRead(FileFormatInput& input) const
{
    juce::InputStream* stream = input.getStream();
    if (stream == nullptr)
        return false;
    const int64_t position = stream->getPosition();
    uint8_t head[4] = {};
    const bool matches = stream->read(head, 4) == 4 && hasTiffSignature(head);
    stream->setPosition(position);
    return matches;
}

graphics::Color2dBuffer* TiffPixelFileFormat::readPixels(juce::InputStream* stream, juce::String& error) const
{
    if (stream == nullptr)
    {
        error = "Unable to open TIFF for reading";
        return nullptr;
    }
    const juce::MemoryBlock bytes = readRestKeepingPosition(*stream);
    return readTiffImage(bytes.getData(), bytes.getSize(), error);
}

graphics::Color2dBuffer* readTiffImage(const void* data, size_t size, juce::String& error)
{
    TiffMemoryStream memory(data, size);
    const std::unique_ptr<TIFF, TiffCloser> tiff(size > 0 ? openTiff(memory) : nullptr);
    if (tiff == nullptr)
    {
        error = "Unable to open TIFF for reading";
        return nullptr;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t bitsPerSample = 0;
    uint16_t planarConfiguration = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planarConfiguration);
    // An image larger than the engine takes is refused before its pixels
    // get any memory.
    const bool sizeTaken = width > 0 && height > 0 && width <= static_cast<uint32_t>(maximumImageSide)
                           && height <= static_cast<uint32_t>(maximumImageSide);
    if (planarConfiguration != PLANARCONFIG_CONTIG || bitsPerSample != 8 || samplesPerPixel < 1 || samplesPerPixel > 4
        || !sizeTaken)
    {
        error = "Unsupported TIFF pixel format";
        return nullptr;
    }

    // Every strip in order, each where the one before ended. A strip that
    // does not decode fails the read: a part of an image is no image.
    const uint32_t strips = TIFFNumberOfStrips(tiff.get());
    const tmsize_t stripSize = TIFFStripSize(tiff.get());
    const uint64_t imageBytes = uint64_t{width} * height * samplesPerPixel;
    juce::MemoryBlock pixels;
    uint64_t filled = 0;
    for (uint32_t strip = 0; strip < strips && stripSize > 0 && filled < imageBytes; ++strip)
    {
        pixels.ensureSize(static_cast<size_t>(filled + static_cast<uint64_t>(stripSize)), false);
        const tmsize_t read =
            TIFFReadEncodedStrip(tiff.get(), strip, static_cast<uint8_t*>(pixels.getData()) + filled, stripSize);
        if (read < 0)
            break;
        filled += static_cast<uint64_t>(read);
    }
    if (filled < imageBytes)
    {
        error = "Unable to read TIFF strip";
        return nullptr;
    }
    return new LibTiffColor2dBuffer(std::move(pixels), static_cast<int>(width), static_cast<int>(height),
                                    samplesPerPixel);
}
} // namespace kavel
