#include <Plugins/Layer/RenderToFilesEncoder/FreeImageImageSequenceEncoders.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/Buffer.h>

#include <FreeImage.h>

#include <cstring>
#include <limits>
#include <memory>

namespace kavel
{
namespace
{
// FreeImage's output over a JUCE output stream. Nothing is read back and
// the stream cannot seek: a writer that needs either fails. A write the
// stream refuses is remembered, since some of FreeImage's writers go on and
// answer success over a file that lacks it.
struct StreamOutput
{
    juce::OutputStream& stream;
    bool refused = false;
};

StreamOutput& outputOf(fi_handle handle)
{
    return *static_cast<StreamOutput*>(handle);
}

unsigned DLL_CALLCONV writeToStream(void* buffer, unsigned size, unsigned count, fi_handle handle)
{
    StreamOutput& output = outputOf(handle);
    const uint64_t bytes = static_cast<uint64_t>(size) * count;
    if (bytes == 0)
        return count;
    if (bytes <= static_cast<uint64_t>(std::numeric_limits<size_t>::max())
        && output.stream.write(buffer, static_cast<size_t>(bytes)))
        return count;
    output.refused = true;
    return 0;
}

unsigned DLL_CALLCONV readNothing(void* /*buffer*/, unsigned /*size*/, unsigned /*count*/, fi_handle /*handle*/)
{
    return 0;
}

int DLL_CALLCONV seekNowhere(fi_handle /*handle*/, long /*offset*/, int /*origin*/)
{
    return -1;
}

long DLL_CALLCONV tellWritten(fi_handle handle)
{
    return static_cast<long>(outputOf(handle).stream.getPosition());
}

struct BitmapDeleter
{
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};

// The pixels of a buffer while they are read.
class ReadAccess
{
public:
    explicit ReadAccess(const graphics::Color2dBuffer& b) : buffer(b), pixels(b.beginRead()) {}
    ~ReadAccess()
    {
        if (pixels != nullptr)
            buffer.endRead(pixels);
    }
    ReadAccess(const ReadAccess&) = delete;
    ReadAccess& operator=(const ReadAccess&) = delete;

    const uint8_t* get() const noexcept { return pixels; }

private:
    const graphics::Color2dBuffer& buffer;
    const uint8_t* pixels;
};

const juce::String unsupportedFormat("unsupported image format");
} // namespace

// --- FreeImageImageSequenceRenderToFilesEncoder ------------------------------------------------------------------

graphics::PixelFormat FreeImageImageSequenceRenderToFilesEncoder::getPixelFormat(int /*width*/, int /*height*/,
                                                                                 double /*frameRate*/)
{
    return graphics::PixelFormat(exportsAlpha() ? graphics::PixelColorSpace::bgra : graphics::PixelColorSpace::bgr,
                                 graphics::PixelFormat::bottomToTopFlag, graphics::PixelSubSampling::none,
                                 qix::BufferComponentType::int8, graphics::PixelCompression::none);
}

bool FreeImageImageSequenceRenderToFilesEncoder::encodeImage(const std::vector<graphics::Color2dBuffer*>& buffers,
                                                             juce::OutputStream& stream, juce::String& errorText)
{
    // No picture was read back: nothing to encode.
    if (buffers.empty() || buffers.front() == nullptr)
    {
        errorText += unsupportedFormat;
        return false;
    }
    const graphics::Color2dBuffer& plane = *buffers.front();
    const graphics::PixelFormat& format = plane.getPixelFormat();
    const int bytesPerPixel = plane.getBytesPerPixel();
    const int bits = bytesPerPixel * 8;
    if (format.isCompressed() || (bits != 8 && bits != 24 && bits != 32))
    {
        errorText += unsupportedFormat;
        return false;
    }
    const int width = plane.getWidth();
    const int height = plane.getHeight();
    // Rows that do not lie inside the buffer's storage are not read.
    if (width <= 0 || height <= 0 || !plane.hasReadableRows())
    {
        errorText = "Could not access to image pixels";
        return false;
    }
    const std::unique_ptr<FIBITMAP, BitmapDeleter> image(FreeImage_Allocate(width, height, bits));
    if (image == nullptr)
    {
        errorText = "Could not save image pixels";
        return false;
    }
    bool saved = false;
    {
        const ReadAccess pixels(plane);
        if (pixels.get() == nullptr)
        {
            errorText = "Could not access to image pixels";
            return false;
        }
        // FreeImage's row 0 is the bottom one.
        const bool bottomToTop = format.isBottomToTop();
        const int64_t rowSize = plane.getRowSize();
        const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
        BYTE* destination = FreeImage_GetBits(image.get());
        const size_t pitch = FreeImage_GetPitch(image.get());
        for (int i = 0; i < height; ++i)
        {
            const int sourceRow = bottomToTop ? i : height - 1 - i;
            std::memcpy(destination + static_cast<size_t>(i) * pitch, pixels.get() + sourceRow * rowSize, rowBytes);
        }
        FreeImageIO io{&readNothing, &writeToStream, &seekNowhere, &tellWritten};
        StreamOutput output{stream};
        saved = FreeImage_SaveToHandle(static_cast<FREE_IMAGE_FORMAT>(getFreeImageFormat()), image.get(), &io,
                                       static_cast<fi_handle>(&output), getSaveFlags())
                    == TRUE
                && !output.refused;
    }
    if (!saved)
    {
        errorText = "Could not save image pixels";
        return false;
    }
    return true;
}

// --- JPEG --------------------------------------------------------------------------------------------------------

int JpegFreeImageImageSequenceRenderToFilesEncoder::getFreeImageFormat() const
{
    return FIF_JPEG;
}

int JpegFreeImageImageSequenceRenderToFilesEncoder::computeSaveFlags(int64_t quality, int64_t subSampling,
                                                                     bool progressive, bool optimize, bool baseLine)
{
    int flags = 0;
    switch (quality)
    {
        case JpegQuality::qualitySuperb: flags |= JPEG_QUALITYSUPERB; break;
        case JpegQuality::qualityGood: flags |= JPEG_QUALITYGOOD; break;
        case JpegQuality::qualityNormal: flags |= JPEG_QUALITYNORMAL; break;
        case JpegQuality::qualityAverage: flags |= JPEG_QUALITYAVERAGE; break;
        case JpegQuality::qualityBad: flags |= JPEG_QUALITYBAD; break;
        default: break;
    }
    switch (subSampling)
    {
        case JpegSubSampling::subSampling411: flags |= JPEG_SUBSAMPLING_411; break;
        case JpegSubSampling::subSampling420: flags |= JPEG_SUBSAMPLING_420; break;
        case JpegSubSampling::subSampling422: flags |= JPEG_SUBSAMPLING_422; break;
        case JpegSubSampling::subSampling444: flags |= JPEG_SUBSAMPLING_444; break;
        default: break;
    }
    if (progressive)
        flags |= JPEG_PROGRESSIVE;
    if (optimize)
        flags |= JPEG_OPTIMIZE;
    if (baseLine)
        flags |= JPEG_BASELINE;
    return flags;
}

int JpegFreeImageImageSequenceRenderToFilesEncoder::getSaveFlags() const
{
    if (const auto* p = dynamic_cast<const JpegFreeImageEncoderParameters*>(parameters.get()))
        return computeSaveFlags(p->quality.getValue(), p->subSampling.getValue(), p->progressive.getValue(),
                                p->optimize.getValue(), p->baseLine.getValue());
    return computeSaveFlags(JpegQuality::qualitySuperb, JpegSubSampling::subSampling444, false, false, true);
}

// --- PNG ---------------------------------------------------------------------------------------------------------

int PngFreeImageImageSequenceRenderToFilesEncoder::getFreeImageFormat() const
{
    return FIF_PNG;
}

bool PngFreeImageImageSequenceRenderToFilesEncoder::exportsAlpha() const
{
    const auto* p = dynamic_cast<const PngFreeImageEncoderParameters*>(parameters.get());
    return p == nullptr || p->exportAlpha.getValue();
}

int PngFreeImageImageSequenceRenderToFilesEncoder::computeSaveFlags(int64_t compression, bool interlaced)
{
    int flags = 0;
    switch (compression)
    {
        case PngCompression::compressionBestSpeed: flags = PNG_Z_BEST_SPEED; break;
        case PngCompression::compressionNormal: flags = PNG_Z_DEFAULT_COMPRESSION; break;
        case PngCompression::compressionBestSize: flags = PNG_Z_BEST_COMPRESSION; break;
        case PngCompression::compressionNone: flags = PNG_Z_NO_COMPRESSION; break;
        default: break;
    }
    if (interlaced)
        flags |= PNG_INTERLACED;
    return flags;
}

int PngFreeImageImageSequenceRenderToFilesEncoder::getSaveFlags() const
{
    if (const auto* p = dynamic_cast<const PngFreeImageEncoderParameters*>(parameters.get()))
        return computeSaveFlags(p->compression.getValue(), p->interlaced.getValue());
    return computeSaveFlags(PngCompression::compressionBestSpeed, false);
}

// --- Targa -------------------------------------------------------------------------------------------------------

int TargaFreeImageImageSequenceRenderToFilesEncoder::getFreeImageFormat() const
{
    return FIF_TARGA;
}

bool TargaFreeImageImageSequenceRenderToFilesEncoder::exportsAlpha() const
{
    const auto* p = dynamic_cast<const TargaFreeImageEncoderParameters*>(parameters.get());
    return p != nullptr && p->exportAlpha.getValue();
}

int TargaFreeImageImageSequenceRenderToFilesEncoder::getSaveFlags() const
{
    const auto* p = dynamic_cast<const TargaFreeImageEncoderParameters*>(parameters.get());
    return p != nullptr && p->compressed.getValue() ? TARGA_SAVE_RLE : 0;
}
} // namespace kavel
