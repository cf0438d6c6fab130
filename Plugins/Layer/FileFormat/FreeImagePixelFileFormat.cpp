#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>

#include <FreeImage.h>

#include <cstdio>
#include <algorithm>
#include <limits>

namespace kavel
{
namespace
{
// FreeImage's I/O over a JUCE input stream; the handle is the stream.
juce::InputStream& streamOf(fi_handle handle)
{
    return *static_cast<juce::InputStream*>(handle);
}

unsigned DLL_CALLCONV readFromStream(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    if (size == 0 || count == 0)
        return 0;
    juce::InputStream& stream = streamOf(handle);
    const uint64_t wanted = static_cast<uint64_t>(size) * count;
    if (wanted > static_cast<uint64_t>(std::numeric_limits<int>::max()))
        return 0;
    const int read = stream.read(buffer, static_cast<int>(wanted));
    return read > 0 ? static_cast<unsigned>(read) / size : 0;
}

unsigned DLL_CALLCONV writeToStream(void* /*buffer*/, unsigned /*size*/, unsigned /*count*/, fi_handle /*handle*/)
{
    return static_cast<unsigned>(-1);
}

int DLL_CALLCONV seekStream(fi_handle handle, long offset, int origin)
{
    juce::InputStream& stream = streamOf(handle);
    int64_t target = 0;
    if (origin == SEEK_SET)
        target = offset;
    else if (origin == SEEK_CUR)
        target = stream.getPosition() + offset;
    else if (origin == SEEK_END)
        target = stream.getTotalLength() + offset;
    else
        return -1;
    if (target < 0)
        return -1;
    return stream.setPosition(target) ? 0 : -1;
}

long DLL_CALLCONV tellStream(fi_handle handle)
{
    return static_cast<long>(streamOf(handle).getPosition());
}

// The format of the data from the stream's position, which is kept; unknown
// when FreeImage cannot read it.
FREE_IMAGE_FORMAT findReadableType(FreeImageIO& io, juce::InputStream& stream)
{
    const int64_t position = stream.getPosition();
    const FREE_IMAGE_FORMAT type = FreeImage_GetFileTypeFromHandle(&io, &stream, 16);
    stream.setPosition(position);
    return type != FIF_UNKNOWN && FreeImage_FIFSupportsReading(type) ? type : FIF_UNKNOWN;
}

bool hasAcceptableSize(FIBITMAP* bitmap)
{
    const unsigned width = FreeImage_GetWidth(bitmap);
    const unsigned height = FreeImage_GetHeight(bitmap);
    return width > 0 && height > 0 && width <= static_cast<unsigned>(maximumImageSide)
           && height <= static_cast<unsigned>(maximumImageSide);
}

// The rest of the stream: read at once into a block of its size when the
// stream knows its length, else as it comes.
void readRest(juce::InputStream& stream, juce::MemoryBlock& bytes)
{
    const int64_t remaining = stream.getNumBytesRemaining();
    if (stream.getTotalLength() < 0 || remaining < 0 || remaining > std::numeric_limits<int>::max())
    {
        stream.readIntoMemoryBlock(bytes);
        return;
    }
    bytes.setSize(static_cast<size_t>(remaining), false);
    const int read = remaining > 0 ? stream.read(bytes.getData(), static_cast<int>(remaining)) : 0;
    bytes.setSize(static_cast<size_t>(std::max(read, 0)), false);
}

// The bitmap as 32-bit BGRA, a new bitmap; none for what does not convert
// (floating-point pictures). 16-bit grey, which FreeImage converts to 8-bit
// grey only, goes through that.
FIBITMAP* convertToBgra(FIBITMAP* bitmap)
{
    if (FIBITMAP* converted = FreeImage_ConvertTo32Bits(bitmap))
        return converted;
    if (FreeImage_GetImageType(bitmap) != FIT_UINT16)
        return nullptr;
    FIBITMAP* grey = FreeImage_ConvertTo8Bits(bitmap);
    if (grey == nullptr)
        return nullptr;
    FIBITMAP* converted = FreeImage_ConvertTo32Bits(grey);
    FreeImage_Unload(grey);
    return converted;
}

// The bitmap's own colour space when it is one the buffers take as is, else -1.
int64_t findDirectColorSpace(FIBITMAP* bitmap)
{
    if (FreeImage_GetImageType(bitmap) != FIT_BITMAP)
        return -1;
    const FREE_IMAGE_COLOR_TYPE colorType = FreeImage_GetColorType(bitmap);
    const unsigned bits = FreeImage_GetBPP(bitmap);
    if (colorType == FIC_MINISBLACK && bits == 8)
        return graphics::PixelColorSpace::grayScale;
    if (colorType == FIC_RGB && bits == 24)
        return graphics::PixelColorSpace::bgr;
    if (colorType == FIC_RGBALPHA && bits == 32)
        return graphics::PixelColorSpace::bgra;
    return -1;
}
} // namespace

FreeImageIO makeFreeImageStreamIO()
{
    FreeImageIO io{};
    io.read_proc = &readFromStream;
    io.write_proc = &writeToStream;
    io.seek_proc = &seekStream;
    io.tell_proc = &tellStream;
    return io;
}

// --- FreeImageColor2dBuffer ------------------------------------------------------------------------------

FreeImageColor2dBuffer::FreeImageColor2dBuffer() = default;

FreeImageColor2dBuffer::FreeImageColor2dBuffer(FIBITMAP* image, const graphics::PixelFormat& format)
    : pixelFormat(format), bitmap(image)
{
}

FreeImageColor2dBuffer::~FreeImageColor2dBuffer()
{
    if (bitmap != nullptr)
        FreeImage_Unload(bitmap);
}

int FreeImageColor2dBuffer::getWidth() const
{
    return bitmap != nullptr ? static_cast<int>(FreeImage_GetWidth(bitmap)) : 0;
}

int FreeImageColor2dBuffer::getHeight() const
{
    return bitmap != nullptr ? static_cast<int>(FreeImage_GetHeight(bitmap)) : 0;
}

int64_t FreeImageColor2dBuffer::getRowSize() const
{
    const int64_t bytes = static_cast<int64_t>(getBytesPerPixel()) * getWidth();
    return (bytes + 3) & ~int64_t{3};
}

const uint8_t* FreeImageColor2dBuffer::beginRead() const
{
    return bitmap != nullptr ? FreeImage_GetBits(bitmap) : nullptr;
}

uint8_t* FreeImageColor2dBuffer::beginReadWrite()
{
    return bitmap != nullptr ? FreeImage_GetBits(bitmap) : nullptr;
}

uint64_t FreeImageColor2dBuffer::getStorageSize() const
{
    if (bitmap == nullptr)
        return 0;
    return static_cast<uint64_t>(FreeImage_GetPitch(bitmap)) * FreeImage_GetHeight(bitmap);
}

// --- FreeImagePixelFileFormat ----------------------------------------------------------------------------

juce::StringArray FreeImagePixelFileFormat::getExtensions() const
{
    return {"bmp", "ico", "tga", "gif", "pcx", "psd", "xpm",  "xbm",
            "j2k", "j2c", "jp2", "exr", "hdr", "tif", "tiff", "png"};
}

bool FreeImagePixelFileFormat::canRead(FileFormatInput& input) const
{
    juce::InputStream* stream = input.getStream();
    if (stream == nullptr)
        return false;
    // A first byte read makes the stream fill its buffer.
    const int64_t position = stream->getPosition();
    stream->readByte();
    stream->setPosition(position);
    FreeImageIO io = makeFreeImageStreamIO();
    return findReadableType(io, *stream) != FIF_UNKNOWN;
}

graphics::Color2dBuffer* FreeImagePixelFileFormat::readPixels(juce::InputStream* stream, juce::String& error) const
{
    if (stream == nullptr)
    {
        error = "No stream to read";
        return nullptr;
    }
    // The rest of the stream, read from memory; the stream's position is kept.
    const int64_t position = stream->getPosition();
    juce::MemoryBlock bytes;
    readRest(*stream, bytes);
    stream->setPosition(position);
    juce::MemoryInputStream memory(bytes, false);

    FreeImageIO io = makeFreeImageStreamIO();
    const FREE_IMAGE_FORMAT type = findReadableType(io, memory);
    if (type == FIF_UNKNOWN)
    {
        error = "Unknown image format";
        return nullptr;
    }
    // An image too large is refused from its header where the format allows.
    if (FreeImage_FIFSupportsNoPixels(type))
    {
        FIBITMAP* header = FreeImage_LoadFromHandle(type, &io, &memory, FIF_LOAD_NOPIXELS);
        const bool acceptable = header != nullptr && hasAcceptableSize(header);
        if (header != nullptr)
            FreeImage_Unload(header);
        memory.setPosition(0);
        if (!acceptable)
        {
            error = "Unable to load bitmap";
            return nullptr;
        }
    }
    FIBITMAP* bitmap = FreeImage_LoadFromHandle(type, &io, &memory, 0);
    if (bitmap == nullptr || !hasAcceptableSize(bitmap))
    {
        if (bitmap != nullptr)
            FreeImage_Unload(bitmap);
        error = "Unable to load bitmap";
        return nullptr;
    }
    int64_t colorSpace = findDirectColorSpace(bitmap);
    if (colorSpace < 0)
    {
        // Floating-point images do not convert: a failed read, not an empty picture.
        FIBITMAP* converted = convertToBgra(bitmap);
        FreeImage_Unload(bitmap);
        if (converted == nullptr)
        {
            error = "Unable to load bitmap";
            return nullptr;
        }
        bitmap = converted;
        colorSpace = graphics::PixelColorSpace::bgra;
    }
    const graphics::PixelFormat format(colorSpace, graphics::PixelFormat::bottomToTopFlag,
                                       graphics::PixelSubSampling::none, qix::BufferComponentType::int8,
                                       graphics::PixelCompression::none);
    return new FreeImageColor2dBuffer(bitmap, format);
}
} // namespace kavel
