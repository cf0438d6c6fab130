#include <graphics/Color3dBuffer.h>

#include <qix/core/ObjectImporter.h>

namespace graphics
{
// --- Color3dBuffer ------------------------------------------------------------------------------------------

int64_t Color3dBuffer::getRowSize() const
{
    return static_cast<int64_t>(getWidth()) * getBytesPerPixel();
}

int64_t Color3dBuffer::getSliceSize() const
{
    const int64_t row = getRowSize();
    const int64_t rows = getHeight();
    int64_t slice = 0;
    if (__builtin_mul_overflow(row, rows, &slice))
        return (row < 0) != (rows < 0) ? INT64_MIN : INT64_MAX;
    return slice;
}

int Color3dBuffer::getBytesPerPixel() const
{
    return static_cast<int>(getPixelFormat().getBytesPerPixel());
}

uint64_t Color3dBuffer::getDataSize() const
{
    return getPixelFormat().getVolumeSize(getWidth(), getHeight(), getDepth(), getRowSize(), getSliceSize());
}

bool Color3dBuffer::isEmpty() const
{
    return getWidth() == 0 || getHeight() == 0 || getDepth() == 0 || getBytesPerPixel() == 0 || getRowSize() == 0
           || getSliceSize() == 0;
}

// --- OwnedColor3dBuffer -------------------------------------------------------------------------------------

OwnedColor3dBuffer::OwnedColor3dBuffer() = default;

OwnedColor3dBuffer::OwnedColor3dBuffer(const PixelFormat& format) : pixelFormat(format)
{
}

void OwnedColor3dBuffer::setFormatAndSize(const PixelFormat& format, int newWidth, int newHeight, int newDepth)
{
    if (&format != &pixelFormat)
        pixelFormat.assign(format);
    setSize(newWidth, newHeight, newDepth);
}

void OwnedColor3dBuffer::setSize(int newWidth, int newHeight, int newDepth)
{
    width.setValue(newWidth, true);
    height.setValue(newHeight, true);
    depth.setValue(newDepth, true);
    // Negative sizes describe no pixels.
    const bool negative = newWidth < 0 || newHeight < 0 || newDepth < 0;
    pixelBuffer.resize(negative ? 0 : getDataSize(), true);
}

void OwnedColor3dBuffer::clear(bool notify)
{
    width.setValue(0, notify);
    height.setValue(0, notify);
    depth.setValue(0, notify);
    pixelBuffer.clear(notify);
}

bool OwnedColor3dBuffer::isEmpty() const
{
    return Color3dBuffer::isEmpty() || pixelBuffer.getNumElements() == 0;
}

const uint8_t* OwnedColor3dBuffer::beginRead() const
{
    return static_cast<const uint8_t*>(pixelBuffer.beginRead());
}

bool OwnedColor3dBuffer::endRead(const uint8_t* /*address*/) const
{
    return pixelBuffer.endRead();
}

uint8_t* OwnedColor3dBuffer::beginReadWrite()
{
    return static_cast<uint8_t*>(pixelBuffer.beginReadWrite());
}

bool OwnedColor3dBuffer::endReadWrite(uint8_t* /*address*/)
{
    return pixelBuffer.endReadWrite();
}

bool OwnedColor3dBuffer::load(qix::ObjectImporter& importer)
{
    // As for a plane: a member refused where it was read leaves no stored
    // volume to keep, and has been reported there.
    const bool loaded = Color3dBuffer::load(importer);
    if (!loaded)
    {
        clear(true);
        return false;
    }
    const juce::String size =
        juce::String(getWidth()) + " x " + juce::String(getHeight()) + " x " + juce::String(getDepth());
    juce::String problem;
    if (getWidth() < 0 || getHeight() < 0 || getDepth() < 0)
        problem = "Stored colour volume has a negative size (" + size + ")";
    else if (pixelBuffer.getDataSize() != getDataSize())
        problem = "Stored colour volume of " + size + " pixels holds " + juce::String(pixelBuffer.getDataSize())
                  + " bytes where its format and size need " + juce::String(getDataSize());
    if (problem.isEmpty())
        return true;
    importer.reportError(importer.getLocation("OwnedColor3dBuffer::load"), problem);
    clear(true);
    return false;
}
} // namespace graphics
