#pragma once

#include <graphics/ColorBuffer.h>

namespace graphics
{
// A stack of equally sized 2D slices in one pixel format (3D lookup tables,
// volume textures). Row and slice sizes are computed, never stored.
class Color3dBuffer : public ColorBuffer
{
public:
    using ColorBuffer::ColorBuffer;

    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual int getDepth() const = 0;
    // Width times bytes per pixel, and that times the height: 64-bit, so that
    // the sizes of a large or crafted volume cannot overflow.
    virtual int64_t getRowSize() const;
    virtual int64_t getSliceSize() const;

    int getBytesPerPixel() const override;
    uint64_t getDataSize() const override;
    // True when any size is 0.
    bool isEmpty() const override;

    QIX_CLASS(Color3dBuffer, ColorBuffer, .abstract = true, .attributes = {{"heightWhenUsedInParameterRow", "180"}})
};

class OwnedColor3dBuffer : public Color3dBuffer
{
public:
    OwnedColor3dBuffer();
    explicit OwnedColor3dBuffer(const PixelFormat& format);

    PixelFormat pixelFormat;
    qix::PositiveInteger width;
    qix::PositiveInteger height;
    qix::PositiveInteger depth;
    qix::UInt8Buffer pixelBuffer;

    void setFormatAndSize(const PixelFormat& format, int newWidth, int newHeight, int newDepth);
    // Sizes, then storage of getDataSize bytes, each change notified.
    void setSize(int newWidth, int newHeight, int newDepth);
    void clear(bool notify);

    const PixelFormat& getPixelFormat() const override { return pixelFormat; }
    int getWidth() const override { return width.getValue(); }
    int getHeight() const override { return height.getValue(); }
    int getDepth() const override { return depth.getValue(); }
    bool isEmpty() const override;
    const uint8_t* beginRead() const override;
    bool endRead(const uint8_t* address) const override;
    uint8_t* beginReadWrite() override;
    bool endReadWrite(uint8_t* address) override;
    uint64_t getStorageSize() const override { return pixelBuffer.getDataSize(); }

    // After loading the members, a buffer with a negative size or whose bytes
    // do not match its format and size is reported, cleared, and the load
    // answers no.
    bool load(qix::ObjectImporter& importer) override;

    QIX_CLASS(OwnedColor3dBuffer, Color3dBuffer,
              .members = {{QIX_MEMBER(pixelFormat)},
                          {QIX_MEMBER(width)},
                          {QIX_MEMBER(height)},
                          {QIX_MEMBER(depth)},
                          {QIX_MEMBER(pixelBuffer)}})
};
} // namespace graphics
