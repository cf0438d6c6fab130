#pragma once

#include <graphics/PixelFormat.h>

#include <qix/StringObject.h>

#include <cstdint>

namespace graphics
{
class GLPixelBuffer;

// An image held by the graphics card (a texture). Its members never join an
// object space: a pixel buffer is a resource of one graphics context, not
// document state.
class PixelBuffer : public qix::NameableObject
{
public:
    PixelBuffer() = default;
    explicit PixelBuffer(const juce::String& initialName) : qix::NameableObject(initialName) {}

    virtual const PixelFormat& getPixelFormat() const = 0;
    virtual uint32_t getTextureId() const = 0;
    virtual bool hasMipMaps() const = 0;
    // Levels below the base level; 0 without mip-maps.
    virtual int32_t getNumMipMapLevels() const = 0;
    // The side that binds the texture in a given context; none when there is none.
    virtual GLPixelBuffer* getGLPixelBuffer() = 0;

    bool hasPremultipliedAlpha() const { return getPixelFormat().isPremultiplied(); }
    bool isBottomToTop() const { return getPixelFormat().isBottomToTop(); }

    void attachVariables() override {}
    void detachVariables() override {}

    QIX_CLASS(PixelBuffer, NameableObject, .abstract = true)
};

// The kinds of texture, one class each, so that a sampler can say which kind it takes.

class Pixel1dBuffer : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    QIX_CLASS(Pixel1dBuffer, PixelBuffer, .abstract = true)
};

class Pixel2dBuffer : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    QIX_CLASS(Pixel2dBuffer, PixelBuffer, .abstract = true)
};

class Pixel3dBuffer : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    QIX_CLASS(Pixel3dBuffer, PixelBuffer, .abstract = true)
};

class Pixel2dBufferArray : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    QIX_CLASS(Pixel2dBufferArray, PixelBuffer, .abstract = true)
};

class PixelCubeMapBuffer : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    QIX_CLASS(PixelCubeMapBuffer, PixelBuffer, .abstract = true)
};

class PixelRectangleBuffer : public PixelBuffer
{
public:
    using PixelBuffer::PixelBuffer;
    QIX_CLASS(PixelRectangleBuffer, PixelBuffer, .abstract = true)
};
} // namespace graphics
