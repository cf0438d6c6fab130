#pragma once

#include <graphics/PixelFormat.h>

#include <qix/values/StringObject.h>

#include <cstdint>

namespace graphics
{
class Color2dBuffer;
class GLPixelBuffer;

// An image held by the graphics card (a texture). Its members never join an
// object space: a pixel buffer is a run-time resource, not document content.
class PixelBuffer : public qix::NameableObject
{
public:
    PixelBuffer() = default;
    explicit PixelBuffer(const juce::String& initialName) : qix::NameableObject(initialName) {}

    virtual const PixelFormat& getPixelFormat() const = 0;
    virtual uint32_t getTextureId() const = 0;
    virtual bool hasMipMaps() const = 0;
    // Levels below the base level; 0 without mipmaps.
    virtual int32_t getNumMipMapLevels() const = 0;
    // The OpenGL side, which names the texture to bind in a given context.
    virtual GLPixelBuffer* getGLPixelBuffer() = 0;

    bool hasPremultipliedAlpha() const { return getPixelFormat().isPremultiplied(); }
    bool isBottomToTop() const { return getPixelFormat().isBottomToTop(); }

    void attachVariables() override {}
    void detachVariables() override {}

    QIX_CLASS(PixelBuffer, qix::NameableObject, .abstract = true)
};

class Pixel1dBuffer : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    virtual int getWidth() const = 0;

    QIX_CLASS(Pixel1dBuffer, PixelBuffer, .abstract = true)
};

class Pixel2dBuffer : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // Reads the base level into a colour buffer of the same size and
    // format (for a compressed buffer, its blocks as stored, into a buffer
    // of the same compression); false, reading nothing, when they differ,
    // the buffer lacks the room or no context of the texture is current.
    virtual bool downloadTo(Color2dBuffer& target) = 0;

    QIX_CLASS(Pixel2dBuffer, PixelBuffer, .abstract = true)
};

class Pixel3dBuffer : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual int getDepth() const = 0;

    QIX_CLASS(Pixel3dBuffer, PixelBuffer, .abstract = true)
};

class Pixel2dBufferArray : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual int getNumLayers() const = 0;

    QIX_CLASS(Pixel2dBufferArray, PixelBuffer, .abstract = true)
};

class PixelCubeMapBuffer : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    // The width and height of each face.
    virtual int getSize() const = 0;

    QIX_CLASS(PixelCubeMapBuffer, PixelBuffer, .abstract = true)
};

class PixelRectangleBuffer : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;

    QIX_CLASS(PixelRectangleBuffer, PixelBuffer, .abstract = true)
};
} // namespace graphics
