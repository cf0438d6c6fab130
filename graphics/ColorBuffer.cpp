#include <graphics/ColorBuffer.h>

#include <graphics/GLColor2dBuffer.h>
#include <graphics/GraphicsOutput.h>
#include <graphics/JuceImageColor2dBuffer.h>

#include <qix/core/ObjectImporter.h>
#include <qix/state/TransactionBuilder.h>

#include <cstring>
#include <limits>

namespace graphics
{
namespace
{
using CS = PixelColorSpace;

// Bytes the converting copy reads of each source pixel, 0 for colour spaces
// it does not convert.
uint64_t bytesReadPerPixel(int64_t colorSpace)
{
    switch (colorSpace)
    {
        case CS::grayScale: return 1;
        case CS::grayScaleAndAlpha: return 2;
        case CS::rgb:
        case CS::bgr: return 3;
        case CS::rgba:
        case CS::bgra: return 4;
        default: return 0;
    }
}

// Whether rows of rowBytes bytes, rowSize apart, lie inside storage bytes.
bool rowsFit(int height, int64_t rowSize, uint64_t rowBytes, uint64_t storage)
{
    if (height <= 0)
        return true;
    if (rowSize < 0)
        return false;
    const uint64_t lastRow = saturatingMultiply(static_cast<uint64_t>(height - 1), static_cast<uint64_t>(rowSize));
    return lastRow <= storage && rowBytes <= storage - lastRow;
}

bool fitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// JUCE images hold premultiplied colours.
void storeARGB(uint8_t* destination, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, bool premultiply)
{
    juce::PixelARGB pixel(alpha, red, green, blue);
    if (premultiply)
        pixel.premultiply();
    destination[0] = pixel.getBlue();
    destination[1] = pixel.getGreen();
    destination[2] = pixel.getRed();
    destination[3] = pixel.getAlpha();
}

void convertRow(int64_t colorSpace, const uint8_t* source, uint64_t sourcePixelBytes, uint8_t* destination,
                int imagePixelBytes, int width, bool premultiply)
{
    const auto step = static_cast<size_t>(sourcePixelBytes);
    switch (colorSpace)
    {
        case CS::grayScale:
            for (int x = 0; x < width; ++x, source += step, destination += 4)
                storeARGB(destination, source[0], source[0], source[0], 255, false);
            break;
        case CS::grayScaleAndAlpha:
            for (int x = 0; x < width; ++x, source += step, destination += 4)
                storeARGB(destination, source[0], source[0], source[0], source[1], premultiply);
            break;
        case CS::rgb:
            for (int x = 0; x < width; ++x, source += step, destination += imagePixelBytes)
            {
                destination[0] = source[2];
                destination[1] = source[1];
                destination[2] = source[0];
            }
            break;
        case CS::rgba:
            for (int x = 0; x < width; ++x, source += step, destination += 4)
                storeARGB(destination, source[0], source[1], source[2], source[3], premultiply);
            break;
        case CS::bgr:
        case CS::bgra:
            if (step == static_cast<size_t>(imagePixelBytes) && !premultiply)
            {
                std::memcpy(destination, source, step * static_cast<size_t>(width));
                break;
            }
            for (int x = 0; x < width; ++x, source += step, destination += imagePixelBytes)
            {
                if (imagePixelBytes == 4)
                    storeARGB(destination, source[2], source[1], source[0], source[3], premultiply);
                else
                    std::memcpy(destination, source, 3);
            }
            break;
        default: break;
    }
}
} // namespace

// --- Color2dBuffer --------------------------------------------------------------------------------------

int64_t Color2dBuffer::getRowSize() const
{
    return static_cast<int64_t>(getWidth()) * getBytesPerPixel();
}

int Color2dBuffer::getBytesPerPixel() const
{
    return static_cast<int>(getPixelFormat().getBytesPerPixel());
}

uint64_t Color2dBuffer::getDataSize() const
{
    return getPixelFormat().getImageSize(getWidth(), getHeight(), getRowSize());
}

bool Color2dBuffer::isEmpty() const
{
    return getWidth() == 0 || getHeight() == 0 || getBytesPerPixel() == 0 || getRowSize() == 0;
}

bool Color2dBuffer::hasReadableRows() const
{
    if (getWidth() < 0 || getHeight() < 0)
        return false;
    const uint64_t rowBytes =
        saturatingMultiply(static_cast<uint64_t>(getWidth()), static_cast<uint64_t>(juce::jmax(0, getBytesPerPixel())));
    return rowsFit(getHeight(), getRowSize(), rowBytes, getStorageSize());
}

bool Color2dBuffer::copyTo(Color2dBuffer& target, bool notify) const
{
    const int rows = getHeight();
    const int64_t sourceRow = getRowSize();
    const int64_t targetRow = target.getRowSize();
    const bool compressed = getPixelFormat().isCompressed();
    if (rows < 0 || (!compressed && (sourceRow < 0 || targetRow < 0)))
        return false;

    // What each side must hold for the copy to stay inside it.
    uint64_t sourceNeeds = 0;
    uint64_t targetNeeds = 0;
    uint64_t rowBytes = 0;
    if (compressed)
        sourceNeeds = targetNeeds = getDataSize();
    else
    {
        rowBytes = static_cast<uint64_t>(juce::jmin(sourceRow, targetRow));
        const auto extent = [rows, rowBytes](int64_t rowSize) {
            return rows == 0
                       ? 0
                       : saturatingMultiply(static_cast<uint64_t>(rows - 1), static_cast<uint64_t>(rowSize)) + rowBytes;
        };
        sourceNeeds = extent(sourceRow);
        targetNeeds = extent(targetRow);
    }
    if (sourceNeeds > getStorageSize() || targetNeeds > target.getStorageSize())
        return false;

    uint8_t* to = target.beginWrite();
    if (to == nullptr)
        return false;
    const uint8_t* from = beginRead();
    if (from != nullptr)
    {
        if (compressed)
            std::memcpy(to, from, static_cast<size_t>(sourceNeeds));
        else if (sourceRow == targetRow)
            std::memcpy(to, from, static_cast<size_t>(sourceNeeds));
        else
            for (int y = 0; y < rows; ++y)
                std::memcpy(to + static_cast<size_t>(y) * static_cast<size_t>(targetRow),
                            from + static_cast<size_t>(y) * static_cast<size_t>(sourceRow),
                            static_cast<size_t>(rowBytes));
        endRead(from);
    }
    target.endWrite(to);
    if (notify)
        target.changed();
    return from != nullptr;
}

juce::Image Color2dBuffer::copyToJuceImage(const Color2dBuffer& buffer)
{
    const PixelFormat& format = buffer.getPixelFormat();
    const int64_t colorSpace = format.getColorSpace();
    const int w = buffer.getWidth();
    const int h = buffer.getHeight();
    const uint64_t readPerPixel = bytesReadPerPixel(colorSpace);
    if (w <= 0 || h <= 0 || readPerPixel == 0 || format.isCompressed())
        return {};
    // A pixel must hold what is read of it, and every row must be inside the
    // buffer's storage, whatever its stored sizes claim.
    const auto pixelBytes = static_cast<uint64_t>(juce::jmax(0, buffer.getBytesPerPixel()));
    if (pixelBytes < readPerPixel || !buffer.hasReadableRows())
        return {};

    const bool rgbImage = colorSpace == CS::rgb || colorSpace == CS::bgr;
    juce::Image image(rgbImage ? juce::Image::RGB : juce::Image::ARGB, w, h, false);
    const uint8_t* first = buffer.beginRead();
    if (first == nullptr)
        return {};
    {
        juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        const auto rowSize = static_cast<size_t>(buffer.getRowSize());
        const bool bottomToTop = format.isBottomToTop();
        // JUCE's ARGB holds premultiplied colours: straight alpha is multiplied in.
        const bool premultiply =
            !format.isPremultiplied()
            && (colorSpace == CS::rgba || colorSpace == CS::bgra || colorSpace == CS::grayScaleAndAlpha);
        for (int y = 0; y < h; ++y)
        {
            const size_t storedRow = static_cast<size_t>(bottomToTop ? h - 1 - y : y);
            convertRow(colorSpace, first + storedRow * rowSize, pixelBytes, pixels.getLinePointer(y),
                       pixels.pixelStride, w, premultiply);
        }
    }
    buffer.endRead(first);
    return image;
}

juce::Image Color2dBuffer::createJuceImage(Color2dBuffer& buffer, juce::Image::PixelFormat format)
{
    if (buffer.isEmpty())
        return {};
    const PixelFormat& pixelFormat = buffer.getPixelFormat();
    // JUCE draws premultiplied colours: other bgra buffers are converted.
    const bool shareable = pixelFormat.getColorSpace() == CS::bgra
                           && pixelFormat.getComponentType() == qix::BufferComponentType::int8
                           && pixelFormat.isPremultiplied() && !pixelFormat.isCompressed()
                           && buffer.getBytesPerPixel() == 4 && buffer.hasReadableRows();
    if (shareable && format != juce::Image::SingleChannel)
    {
        // A buffer on the graphics card is read through the application's
        // graphics context, on an offscreen context of its own.
        GraphicsContext* context = dynamic_cast<GLColor2dBuffer*>(&buffer) != nullptr ? getGraphicsContext() : nullptr;
        return juce::Image(new Color2dBufferRerefenceImage(buffer, format, context));
    }
    return copyToJuceImage(buffer);
}

// --- OwnedColor2dBuffer ----------------------------------------------------------------------------------

OwnedColor2dBuffer::OwnedColor2dBuffer() = default;

OwnedColor2dBuffer::OwnedColor2dBuffer(const PixelFormat& format, int w, int h)
{
    setLayout(format, w, h, format.getRowSize(w), false);
}

OwnedColor2dBuffer::OwnedColor2dBuffer(const PixelFormat& format, int w, int h, int rowSize)
{
    setLayout(format, w, h, rowSize, false);
}

bool OwnedColor2dBuffer::setLayout(const PixelFormat& format, int w, int h, int64_t rowSize, bool notify)
{
    if (w < 0 || h < 0 || !fitsInt32(rowSize))
    {
        clear(notify);
        return false;
    }
    if (&format != &pixelFormat)
        pixelFormat.assign(format);
    lineStride.setValue(static_cast<int>(rowSize), notify);
    width.setValue(w, notify);
    height.setValue(h, notify);
    pixelBuffer.resize(getDataSize(), notify);
    return true;
}

bool OwnedColor2dBuffer::allocate(const PixelFormat& format, int w, int h)
{
    return setLayout(format, w, h, format.getRowSize(w), true);
}

void OwnedColor2dBuffer::clear(bool notify)
{
    lineStride.setValue(0, notify);
    width.setValue(0, notify);
    height.setValue(0, notify);
    pixelBuffer.clear(notify);
}

bool OwnedColor2dBuffer::isEmpty() const
{
    return Color2dBuffer::isEmpty() || pixelBuffer.getNumElements() == 0;
}

const uint8_t* OwnedColor2dBuffer::beginRead() const
{
    return static_cast<const uint8_t*>(pixelBuffer.beginRead());
}

bool OwnedColor2dBuffer::endRead(const uint8_t* /*address*/) const
{
    return pixelBuffer.endRead();
}

uint8_t* OwnedColor2dBuffer::beginReadWrite()
{
    return static_cast<uint8_t*>(pixelBuffer.beginReadWrite());
}

bool OwnedColor2dBuffer::endReadWrite(uint8_t* /*address*/)
{
    return pixelBuffer.endReadWrite();
}

juce::String OwnedColor2dBuffer::findInconsistency() const
{
    const int w = getWidth();
    const int h = getHeight();
    const juce::String size = juce::String(w) + " x " + juce::String(h);
    if (w < 0 || h < 0)
        return "Stored colour buffer has a negative size (" + size + ")";
    if (!pixelFormat.isCompressed())
    {
        const int64_t pixelRow = pixelFormat.getRowSize(w);
        if (getRowSize() < 0)
            return "Stored colour buffer of " + size + " pixels has a negative line stride ("
                   + juce::String(getRowSize()) + ")";
        if (getRowSize() < pixelRow)
            return "Stored colour buffer of " + size + " pixels has a line stride of " + juce::String(getRowSize())
                   + " bytes, shorter than a row of " + juce::String(pixelRow) + " bytes";
    }
    if (pixelBuffer.getDataSize() != getDataSize())
        return "Stored colour buffer of " + size + " pixels holds " + juce::String(pixelBuffer.getDataSize())
               + " bytes where its format and size need " + juce::String(getDataSize());
    return {};
}

bool OwnedColor2dBuffer::load(qix::ObjectImporter& importer)
{
    // A size or stride refused where it was read has been reported there; the
    // members then mix stored values with earlier ones, which no reader may
    // take for the stored buffer.
    const bool loaded = Color2dBuffer::load(importer);
    const juce::String problem = loaded ? findInconsistency() : juce::String();
    if (loaded && problem.isEmpty())
        return true;
    if (loaded)
        importer.reportError(importer.getLocation("OwnedColor2dBuffer::load"), problem);
    clear(true);
    return false;
}

bool OwnedColor2dBuffer::canConvertFrom(const qix::Object& source) const
{
    return dynamic_cast<const Color2dBuffer*>(&source) != nullptr;
}

void OwnedColor2dBuffer::convertFrom(const qix::Object& source)
{
    const auto* from = dynamic_cast<const Color2dBuffer*>(&source);
    if (from == nullptr || from == this)
        return;
    qix::ScopedVolatileTransaction transaction(this);
    // A source whose storage is shorter than its sizes claim gives no pixels.
    const uint64_t size = from->getDataSize();
    if (from->getStorageSize() < size
        || !setLayout(from->getPixelFormat(), from->getWidth(), from->getHeight(), from->getRowSize(), true))
    {
        clear(true);
        changed();
        return;
    }
    bool copied = size == 0;
    if (size > 0 && pixelBuffer.getDataSize() == size)
    {
        const uint8_t* read = from->beginRead();
        uint8_t* write = beginWrite();
        if (read != nullptr && write != nullptr)
        {
            std::memcpy(write, read, static_cast<size_t>(size));
            copied = true;
        }
        if (read != nullptr)
            from->endRead(read);
        if (write != nullptr)
            endWrite(write);
    }
    if (!copied)
        clear(true);
    changed();
}
} // namespace graphics
