#include <graphics/GraphicsContext.h>
#include <graphics/JuceImageColor2dBuffer.h>
#include <graphics/NativeGraphicsContext.h>

namespace graphics
{
namespace
{
PixelFormat formatOfImage(const juce::Image& image)
{
    using CS = PixelColorSpace;
    const int64_t colorSpace = image.getFormat() == juce::Image::ARGB  ? CS::bgra
                               : image.getFormat() == juce::Image::RGB ? CS::bgr
                                                                       : CS::grayScale;
    return PixelFormat(colorSpace, PixelFormat::premultipliedFlag, PixelSubSampling::none,
                       qix::BufferComponentType::int8, PixelCompression::none);
}

std::unique_ptr<juce::Image::BitmapData> accessPixels(juce::Image& image)
{
    if (!image.isValid())
        return nullptr;
    return std::make_unique<juce::Image::BitmapData>(image, juce::Image::BitmapData::readWrite);
}
} // namespace

// --- JuceImageColor2dBuffer ------------------------------------------------------------------------------

JuceImageColor2dBuffer::JuceImageColor2dBuffer(const juce::Image& source)
    : image(source), pixels(accessPixels(image)), format(formatOfImage(source))
{
    format.setOwner(this);
}

JuceImageColor2dBuffer::~JuceImageColor2dBuffer()
{
    pixels.reset();
}

JuceImageColor2dBuffer* JuceImageColor2dBuffer::create(const juce::Image& image)
{
    return image.isValid() ? new JuceImageColor2dBuffer(image) : nullptr;
}

int JuceImageColor2dBuffer::getBytesPerPixel() const
{
    return pixels != nullptr ? pixels->pixelStride : 0;
}

int64_t JuceImageColor2dBuffer::getRowSize() const
{
    return pixels != nullptr ? pixels->lineStride : 0;
}

const uint8_t* JuceImageColor2dBuffer::beginRead() const
{
    return pixels != nullptr ? pixels->data : nullptr;
}

uint8_t* JuceImageColor2dBuffer::beginReadWrite()
{
    if (pixels == nullptr)
        return nullptr;
    if (image.getReferenceCount() > 1)
    {
        // The access made at construction points into the shared pixels: it
        // is made again over the duplicate. Images that cannot be cloned
        // (references to other buffers) are not written through.
        juce::Image duplicate = image.createCopy();
        if (!duplicate.isValid())
            return nullptr;
        pixels.reset();
        image = duplicate;
        pixels = accessPixels(image);
        if (pixels == nullptr)
            return nullptr;
    }
    return pixels->data;
}

uint64_t JuceImageColor2dBuffer::getStorageSize() const
{
    return pixels != nullptr ? static_cast<uint64_t>(pixels->size) : 0;
}

// --- Color2dBufferRerefenceImage ------------------------------------------------------------------------

Color2dBufferRerefenceImage::Color2dBufferRerefenceImage(Color2dBuffer& source, juce::Image::PixelFormat format,
                                                         GraphicsContext* context)
    : juce::ImagePixelData(format, source.getWidth(), source.getHeight()), buffer(source), graphicsContext(context)
{
}

std::unique_ptr<juce::LowLevelGraphicsContext> Color2dBufferRerefenceImage::createLowLevelContext()
{
    sendDataChangeMessage();
    return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(juce::Image(this));
}

std::unique_ptr<juce::ImageType> Color2dBufferRerefenceImage::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void Color2dBufferRerefenceImage::initialiseBitmapData(juce::Image::BitmapData& data, int x, int y,
                                                       juce::Image::BitmapData::ReadWriteMode mode)
{
    const int64_t rowSize = buffer.getRowSize();
    int64_t lineStride = rowSize;
    const int pixelStride = buffer.getBytesPerPixel();
    data.pixelFormat = pixelFormat;
    data.pixelStride = pixelStride;

    auto releaser = std::make_unique<Color2dBufferReleaser>(buffer, mode, graphicsContext);
    uint8_t* start = releaser->getAddress();
    data.dataReleaser = std::move(releaser);
    if (start == nullptr)
    {
        data.data = nullptr;
        data.size = 0;
        data.lineStride = static_cast<int>(lineStride);
        return;
    }

    // JUCE sees a bottom-to-top buffer top row first.
    int64_t firstRow = 0;
    if (buffer.getPixelFormat().isBottomToTop())
    {
        firstRow = static_cast<int64_t>(height - 1) * rowSize;
        lineStride = -rowSize;
    }
    const int64_t offset = firstRow + static_cast<int64_t>(x) * pixelStride + static_cast<int64_t>(y) * lineStride;
    data.data = start + offset;
    data.lineStride = static_cast<int>(lineStride);
    const auto storage = static_cast<int64_t>(buffer.getStorageSize());
    data.size = static_cast<size_t>(juce::jmax<int64_t>(0, storage - offset));
}

Color2dBufferRerefenceImage::Color2dBufferReleaser::Color2dBufferReleaser(
    Color2dBuffer& source, juce::Image::BitmapData::ReadWriteMode accessMode, GraphicsContext* graphicsContext)
    : buffer(source), mode(accessMode)
{
    if (graphicsContext != nullptr)
    {
        NativeGraphicsContextManager* manager = graphicsContext->getNativeContextManager();
        NativeGraphicsContext* offscreen = manager != nullptr ? manager->getNextOffscreenContext() : nullptr;
        // Without an offscreen context the pixels cannot be mapped: the access
        // is refused rather than tried with no context current.
        if (offscreen == nullptr)
            return;
        scope = std::make_unique<NativeGraphicsContextScope>(manager, offscreen);
        if (!scope->isMadeCurrent())
        {
            scope.reset();
            return;
        }
    }
    switch (mode)
    {
        case juce::Image::BitmapData::readOnly: address = const_cast<uint8_t*>(buffer.beginRead()); break;
        case juce::Image::BitmapData::writeOnly: address = buffer.beginWrite(); break;
        default: address = buffer.beginReadWrite(); break;
    }
}

Color2dBufferRerefenceImage::Color2dBufferReleaser::~Color2dBufferReleaser()
{
    if (address == nullptr)
    {
        scope.reset();
        return;
    }
    switch (mode)
    {
        case juce::Image::BitmapData::readOnly: buffer.endRead(address); break;
        case juce::Image::BitmapData::writeOnly: buffer.endWrite(address); break;
        default: buffer.endReadWrite(address); break;
    }
}
} // namespace graphics
