#pragma once

#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/Buffer.h>
#include <qix/values/Integer.h>
#include <qix/containers/MemoryBlockDescription.h>

#include <glm/mat4x4.hpp>

#include <cstdint>

namespace graphics
{
// The one description of pixel data: colour space, layout flags, chroma
// sub-sampling, component type and block compression, and every size and
// meaning that follows from them.
class PixelFormat : public qix::Object
{
public:
    // Bits of the flags member.
    enum : int32_t
    {
        premultipliedFlag = 1,
        // Set and shown by the code that decodes media; no meaning here.
        externalFlag = 2,
        // The same bit as the video inputs read it: a frame whose buffers
        // hold two fields, the first half of the planes one field, the
        // second half the other.
        interlacedFlag = externalFlag,
        bottomToTopFlag = 4,
        planarFlag = 8
    };

    // grayScale, no flags, no sub-sampling, int8, no compression.
    PixelFormat();
    PixelFormat(int64_t colorSpace, int32_t flags, int64_t subSampling, int64_t componentType, int64_t compression);
    PixelFormat(const PixelFormat& other);

    // bgra with alpha, rgb without; premultiplied, bottom to top, 8-bit components.
    static PixelFormat createStandard(bool withAlpha);

    PixelColorSpace colorSpace;
    qix::Integer flags;
    PixelSubSampling subSampling;
    qix::BufferComponentType componentType;
    PixelCompression compression;

    int64_t getColorSpace() const noexcept { return colorSpace.getValue(); }
    int32_t getFlags() const noexcept { return flags.getValue(); }
    int64_t getSubSampling() const noexcept { return subSampling.getValue(); }
    int64_t getComponentType() const noexcept { return componentType.getValue(); }
    int64_t getCompression() const noexcept { return compression.getValue(); }
    bool isPremultiplied() const noexcept { return (getFlags() & premultipliedFlag) != 0; }
    bool isBottomToTop() const noexcept { return (getFlags() & bottomToTopFlag) != 0; }
    bool isPlanar() const noexcept { return (getFlags() & planarFlag) != 0; }
    bool isCompressed() const noexcept { return getCompression() != PixelCompression::none; }

    unsigned getNumComponents() const;
    uint64_t getBytesPerPixel() const;
    bool hasAlpha() const;
    double getAlphaScale() const;
    // The affine matrix from (Y, Cb, Cr, 1) to (R, G, B, 1); the identity for
    // colour spaces that are RGB already. Built once per process.
    const glm::mat4& getColorMatrix() const;

    unsigned getBlockWidth() const;
    unsigned getBlockHeight() const;
    uint64_t getBytesPerBlock() const;

    // 0 for a compressed format.
    int64_t getRowSize(int width) const;
    // Blocks for a compressed format, else height times |row size|; 0 for a
    // negative width or height.
    uint64_t getImageSize(int width, int height, int64_t rowSize) const;
    // 0 for a compressed format, else depth times |slice size|; 0 for a
    // negative depth. Saturates instead of wrapping.
    uint64_t getVolumeSize(int width, int height, int depth, int64_t rowSize, int64_t sliceSize) const;

    // Takes the other format's five values, each change notified.
    void assign(const PixelFormat& other);

    // Sets or clears the bits of the mask, with change notification.
    void setFlag(int32_t mask, bool on);
    // Four characters "MIVP", a "." for each clear bit.
    juce::String getFlagsText() const;
    void describe(qix::OwnedVector<qix::Property>& properties) const;

    // The upload triple; the internal format may be a plain byte count.
    int32_t getGLInternalFormat() const;
    uint32_t getGLFormat() const;
    uint32_t getGLType() const;

    void copyTo(qix::Object& target) const override;
    bool equals(const qix::Object& other) const override;

    QIX_CLASS(PixelFormat, Object,
              .members = {{QIX_MEMBER(colorSpace)},
                          {QIX_MEMBER(flags)},
                          {QIX_MEMBER(subSampling)},
                          {QIX_MEMBER(componentType)},
                          {QIX_MEMBER(compression)}})
};

// a x b, or the largest value when it does not fit.
uint64_t saturatingMultiply(uint64_t a, uint64_t b);
} // namespace graphics
