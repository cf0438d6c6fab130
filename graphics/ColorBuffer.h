#pragma once

#include <graphics/PixelFormat.h>

#include <qix/Buffer.h>
#include <qix/Integer.h>
#include <qix/StringObject.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace graphics
{
// Pixels in memory with a pixel format. Every access is bracketed by a begin
// and an end operation given the address the begin answered (a buffer on the
// graphics card maps its pixels in between); the address is valid only there.
class ColorBuffer : public qix::NameableObject
{
public:
    ColorBuffer() = default;
    explicit ColorBuffer(const juce::String& initialName) : qix::NameableObject(initialName) {}

    virtual const PixelFormat& getPixelFormat() const = 0;
    virtual int getBytesPerPixel() const = 0;
    virtual uint64_t getDataSize() const = 0;
    virtual bool isEmpty() const = 0;
    // The first stored byte, or none.
    virtual const uint8_t* beginRead() const = 0;
    virtual bool endRead(const uint8_t* /*address*/) const { return true; }
    virtual uint8_t* beginReadWrite() = 0;
    virtual bool endReadWrite(uint8_t* address) { return endRead(address); }
    virtual uint8_t* beginWrite() { return beginReadWrite(); }
    virtual bool endWrite(uint8_t* address) { return endReadWrite(address); }

    // Bytes an access may touch from the address a begin operation answers.
    // Copies and conversions check it, since the sizes that describe a
    // buffer may come from a document and disagree with what it holds.
    virtual uint64_t getStorageSize() const { return getDataSize(); }

    QIX_CLASS(ColorBuffer, NameableObject, .abstract = true)
};

// A 2D image: rows of getRowSize bytes, the pixel at column x starting x times
// the bytes per pixel into its row; rows from the top down unless the format
// says bottom to top.
class Color2dBuffer : public ColorBuffer
{
public:
    using ColorBuffer::ColorBuffer;

    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual int64_t getRowSize() const;

    int getBytesPerPixel() const override;
    uint64_t getDataSize() const override;
    // True unless width, height, bytes per pixel and row size are all non-zero.
    bool isEmpty() const override;

    // Whether height rows of width pixels at the row size lie inside the
    // storage; an uncompressed buffer is read row by row only then.
    bool hasReadableRows() const;

    using qix::Object::copyTo;
    // Copies the pixels into a target of the same size and format that has its
    // storage: in one block when the row sizes agree, else row by row with the
    // smaller row size. False, copying nothing, when either side lacks the
    // storage the copy needs.
    bool copyTo(Color2dBuffer& target, bool notify) const;

    // A JUCE image over the buffer's pixels for 8-bit premultiplied bgra
    // buffers (any format but SingleChannel), else a converted copy; null for
    // an empty buffer. A shared image must not outlive the buffer.
    static juce::Image createJuceImage(Color2dBuffer& buffer, juce::Image::PixelFormat format);
    // A new image holding a copy: RGB for rgb and bgr, premultiplied ARGB for
    // grayScale, grayScaleAndAlpha, rgba and bgra; null for anything else or
    // a buffer without readable pixels.
    static juce::Image copyToJuceImage(const Color2dBuffer& buffer);

    QIX_CLASS(Color2dBuffer, ColorBuffer, .abstract = true, .attributes = {{"heightWhenUsedInParameterRow", "180"}})
};

// A colour buffer that owns its bytes, so it is stored with documents.
class OwnedColor2dBuffer : public Color2dBuffer
{
public:
    OwnedColor2dBuffer();
    OwnedColor2dBuffer(const PixelFormat& format, int width, int height);
    OwnedColor2dBuffer(const PixelFormat& format, int width, int height, int rowSize);

    PixelFormat pixelFormat;
    qix::Integer lineStride;
    qix::PositiveInteger width;
    qix::PositiveInteger height;
    qix::UInt8Buffer pixelBuffer;

    // Format, size and zeroed bytes, each member change notified. False (and
    // the buffer cleared) when a row does not fit the 32-bit row size.
    bool allocate(const PixelFormat& format, int newWidth, int newHeight);
    void clear(bool notify);

    const PixelFormat& getPixelFormat() const override { return pixelFormat; }
    int getWidth() const override { return width.getValue(); }
    int getHeight() const override { return height.getValue(); }
    int64_t getRowSize() const override { return lineStride.getValue(); }
    bool isEmpty() const override;
    const uint8_t* beginRead() const override;
    bool endRead(const uint8_t* address) const override;
    uint8_t* beginReadWrite() override;
    bool endReadWrite(uint8_t* address) override;
    uint64_t getStorageSize() const override { return pixelBuffer.getDataSize(); }

    // After loading the members, a buffer whose bytes do not match its format
    // and size, whose size is negative or whose rows are shorter than a row of
    // pixels is reported, cleared, and the load answers no.
    bool load(qix::ObjectImporter& importer) override;
    bool canConvertFrom(const qix::Object& source) const override;
    void convertFrom(const qix::Object& source) override;

private:
    bool setLayout(const PixelFormat& format, int newWidth, int newHeight, int64_t rowSize, bool notify);
    juce::String findInconsistency() const;

    QIX_CLASS(OwnedColor2dBuffer, Color2dBuffer,
              .members = {{QIX_MEMBER(pixelFormat)},
                          {QIX_MEMBER(lineStride)},
                          {QIX_MEMBER(width)},
                          {QIX_MEMBER(height)},
                          {QIX_MEMBER(pixelBuffer)}})
};
} // namespace graphics
