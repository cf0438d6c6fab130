#pragma once

#include <graphics/ColorBuffer.h>
#include <graphics/GLBuffer.h>

#include <juce_core/juce_core.h>

#include <memory>

namespace graphics
{
class GLFunctions;

// A colour buffer held by the graphics card in a pixel buffer object: a pack
// buffer for the read usages (pixels come down into it), an unpack buffer
// otherwise (pixels go up from it). Its begin operations map the pixels
// under the buffer's lock, which stays held until the matching end; both
// need a context of the buffer's share group current on the calling thread,
// and without one they refuse (answer none) instead of mapping nothing.
class GLColor2dBuffer : public Color2dBuffer
{
public:
    GLColor2dBuffer(GLObjectDeleterPtr deleter, const PixelFormat& format, int width, int height, int rowSize,
                    bool reallocateOnWrite, int32_t usage);

    const PixelFormat& getPixelFormat() const override { return format; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int64_t getRowSize() const override { return rowSize; }
    uint64_t getStorageSize() const override { return buffer->getSize(); }

    const uint8_t* beginRead() const override;
    bool endRead(const uint8_t* address) const override;
    uint8_t* beginReadWrite() override;
    bool endReadWrite(uint8_t* address) override;
    uint8_t* beginWrite() override;
    bool endWrite(uint8_t* address) override;

    // For uploads straight from the buffer object: enters the lock, binds
    // the buffer as the unpack buffer and answers the previous binding.
    GLuint lockAndBindForUnpack(GLFunctions& functions) const;
    void unbindAndUnlock(GLFunctions& functions, GLuint previous) const;

    const std::shared_ptr<GLBuffer>& getGLBuffer() const noexcept { return buffer; }
    bool isPackBuffer() const noexcept { return pack; }

private:
    uint8_t* map(GLbitfield access) const;
    bool unmap() const;

    PixelFormat format;
    const int width, height;
    const int64_t rowSize;
    const bool reallocateOnWrite;
    const bool pack;
    std::shared_ptr<GLBuffer> buffer;
    juce::CriticalSection lock;
    mutable GLuint previousBinding = 0;
    mutable int mapDepth = 0;
    mutable uint8_t* mapped = nullptr;
};
} // namespace graphics
