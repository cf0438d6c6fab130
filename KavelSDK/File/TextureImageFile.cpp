#include <KavelSDK/File/TextureImageFile.h>

#include <png.h>

#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

// After png.h: libjpeg's header needs the standard types declared first.
#include <jpeglib.h>

namespace kavel
{
namespace
{
// A format object of its own for each call: the framework's shared ones
// would let one thread's quality setting reach another's write.
std::unique_ptr<juce::ImageFileFormat> makeFormatFor(const juce::File& file)
{
    std::unique_ptr<juce::ImageFileFormat> formats[] = {std::make_unique<juce::PNGImageFormat>(),
                                                        std::make_unique<juce::JPEGImageFormat>(),
                                                        std::make_unique<juce::GIFImageFormat>()};
    for (auto& format : formats)
        if (format->usesFileExtension(file))
            return std::move(format);
    return nullptr;
}
bool isSizeAccepted(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= 65535 && height <= 65535 && width * height <= maxLoadedImagePixels;
}

// As the image library tells its formats apart: whatever it would hand to
// libpng or libjpeg is decoded here instead.
bool looksLikePng(const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const uint8_t*>(data.getData());
    return data.getSize() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

bool looksLikeJpeg(const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const uint8_t*>(data.getData());
    return data.getSize() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// libpng's simplified reader keeps its errors to itself: it answers 0.
juce::Image decodePng(const juce::MemoryBlock& data)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, data.getData(), data.getSize()) == 0)
        return {};
    if (!isSizeAccepted(png.width, png.height))
    {
        png_image_free(&png);
        return {};
    }
    const bool withAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = withAlpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    juce::Image image(withAlpha ? juce::Image::ARGB : juce::Image::RGB, static_cast<int>(png.width),
                      static_cast<int>(png.height), false);
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        if (pixels.pixelStride != (withAlpha ? 4 : 3)
            || png_image_finish_read(&png, nullptr, pixels.data, pixels.lineStride, nullptr) == 0)
        {
            png_image_free(&png);
            return {};
        }
        if (withAlpha)
            for (int y = 0; y < image.getHeight(); ++y)
            {
                auto* row = reinterpret_cast<juce::PixelARGB*>(pixels.getLinePointer(y));
                for (int x = 0; x < image.getWidth(); ++x)
                    row[x].premultiply();
            }
    }
    png_image_free(&png);
    return image;
}

// A libjpeg error leaves the decoder here, never back into it.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf exit;
};

[[noreturn]] void leaveJpeg(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->exit, 1);
}

void ignoreJpegMessage(j_common_ptr /*info*/)
{
}

// Decodes into the caller's buffer (rows of blue, green, red), or fails.
// Nothing with a destructor lives in this frame: an error jumps back to its
// start from inside libjpeg.
bool decodeJpeg(const juce::MemoryBlock& data, std::vector<uint8_t>& pixels, int& width, int& height)
{
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveJpeg;
    errors.manager.output_message = ignoreJpegMessage;
    if (setjmp(errors.exit) != 0)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, static_cast<const unsigned char*>(data.getData()), static_cast<unsigned long>(data.getSize()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !isSizeAccepted(info.image_width, info.image_height))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || !isSizeAccepted(info.output_width, info.output_height))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    const size_t rowBytes = static_cast<size_t>(width) * 3u;
    pixels.resize(rowBytes * static_cast<size_t>(height));
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

juce::Image decodeJpeg(const juce::MemoryBlock& data)
{
    std::vector<uint8_t> rows;
    int width = 0;
    int height = 0;
    if (!decodeJpeg(data, rows, width, height))
        return {};
    juce::Image image(juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    if (pixels.pixelStride != 3)
        return {};
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.getLinePointer(y), rows.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3u,
                    static_cast<size_t>(width) * 3u);
    return image;
}
} // namespace

juce::Image loadImageFile(const juce::File& file)
{
    juce::MemoryBlock data;
    if (!file.existsAsFile() || !file.loadFileAsData(data))
        return {};
    return loadImageData(data);
}

juce::Image loadImageData(const juce::MemoryBlock& data)
{
    if (looksLikePng(data))
        return decodePng(data);
    if (looksLikeJpeg(data))
        return decodeJpeg(data);
    // The image library's GIF decoder is its own code.
    juce::MemoryInputStream stream(data, false);
    juce::GIFImageFormat gif;
    if (!gif.canUnderstand(stream))
        return {};
    stream.setPosition(0);
    return gif.decodeImage(stream);
}

bool saveTextureToImageFile(const juce::Image& image, const juce::File& file, juce::String& error)
{
    std::unique_ptr<juce::ImageFileFormat> format = makeFormatFor(file);
    if (format == nullptr)
    {
        error = "Could not find image file format for file " + file.getFullPathName();
        return false;
    }
    if (auto* jpeg = dynamic_cast<juce::JPEGImageFormat*>(format.get()))
        jpeg->setQuality(0.75f);

    // Written beside the old file and renamed over it, so that a failed write
    // leaves the old picture as it was.
    juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream stream(temporary.getFile(), 32768);
        if (stream.failedToOpen())
        {
            error = "Could not open file " + file.getFullPathName();
            return false;
        }
        if (!format->writeImageToStream(image, stream))
        {
            error = "Could not write file " + file.getFullPathName();
            return false;
        }
        stream.flush();
        if (stream.getStatus().failed())
        {
            error = "Could not write file " + file.getFullPathName();
            return false;
        }
    }
    if (!temporary.overwriteTargetFileWithTemporary())
    {
        error = "Could not open file " + file.getFullPathName();
        return false;
    }
    return true;
}
} // namespace kavel
