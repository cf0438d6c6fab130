#pragma once

#include <qix/Enumeration.h>

#include <cstdint>
#include <vector>

namespace graphics
{
// One element of a graphics enumeration: its identifier, its "us-en" display
// name (none when null) and what the OpenGL layer passes for it (two values for
// buffer types: binding target and binding query).
struct GraphicsEnumerationElement
{
    const char* identifier = nullptr;
    const char* displayName = nullptr;
    uint32_t gl = 0;
    uint32_t secondGL = 0;
};

// The elements of the graphics enumeration with the given class name, from its
// table (see GraphicsEnumerations.cpp): values from 0 in table order.
std::vector<qix::ElementDeclaration> getGraphicsEnumerationElements(const char* className);

// Declares a graphics enumeration; last in its class body.
#define GRAPHICS_ENUMERATION(Name) QIX_ENUMERATION(Name, .elements = ::graphics::getGraphicsEnumerationElements(#Name))

class BlendingEquation : public qix::Enumeration
{
public:
    enum : int32_t
    {
        add,
        subtract,
        reverseSubtract,
        min,
        max
    };

    GRAPHICS_ENUMERATION(BlendingEquation)
};

class BlendingFactor : public qix::Enumeration
{
public:
    enum : int32_t
    {
        zero,
        one,
        sourceColor,
        oneMinusSourceColor,
        destinationColor,
        oneMinusDestinationColor,
        sourceAlpha,
        oneMinusSourceAlpha,
        destinationAlpha,
        oneMinusDestinationAlpha,
        constantColor,
        oneMinusConstantColor,
        constantAlpha,
        oneMinusConstantAlpha,
        sourceAlphaSaturate,
        source1Color,
        oneMinusSource1Color,
        source1Alpha,
        oneMinusSource1Alpha
    };

    GRAPHICS_ENUMERATION(BlendingFactor)
};

class BufferType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        array,
        index,
        pixelDownload,
        pixelUpload,
        transformFeedback,
        uniform,
        samplerBuffer
    };

    GRAPHICS_ENUMERATION(BufferType)
};

class BufferUsage : public qix::Enumeration
{
public:
    enum : int32_t
    {
        streamDraw,
        streamRead,
        streamCopy,
        staticDraw,
        staticRead,
        staticCopy,
        dynamicDraw,
        dynamicRead,
        dynamicCopy
    };

    GRAPHICS_ENUMERATION(BufferUsage)
};

class CubeFace : public qix::Enumeration
{
public:
    enum : int32_t
    {
        positiveX,
        negativeX,
        positiveY,
        negativeY,
        positiveZ,
        negativeZ
    };

    GRAPHICS_ENUMERATION(CubeFace)
};

class CullingMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        none,
        back,
        front
    };

    GRAPHICS_ENUMERATION(CullingMode)
};

class DepthPixelType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        clamped16Bits,
        clamped24Bits,
        clamped32Bits,
        hdr32Bits
    };

    GRAPHICS_ENUMERATION(DepthPixelType)
};

class GeometryType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        points,
        lines,
        linesAdjacency,
        triangles,
        trianglesAdjacency
    };

    GRAPHICS_ENUMERATION(GeometryType)
};

class IndexBufferType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        uint8,
        uint16,
        uint32
    };

    GRAPHICS_ENUMERATION(IndexBufferType)
};

class PixelColorSpace : public qix::Enumeration
{
public:
    enum : int32_t
    {
        grayScale,
        grayScaleAndAlpha,
        rgb,
        bgr,
        rgba,
        bgra,
        argb,
        yuvItu601,
        yuvItu601FullScale,
        yuvItu601Scale64,
        yuvAItu601Scale64,
        yuvItu709,
        yCoCg,
        depth
    };

    GRAPHICS_ENUMERATION(PixelColorSpace)
};

class PixelComponents : public qix::Enumeration
{
public:
    enum : int32_t
    {
        color,
        colorWithAlpha,
        grayscale,
        grayscaleWithAlpha
    };

    GRAPHICS_ENUMERATION(PixelComponents)
};

class PixelCompression : public qix::Enumeration
{
public:
    enum : int32_t
    {
        none,
        s3tcDxt1,
        s3tcDxt3,
        s3tcDxt5
    };

    GRAPHICS_ENUMERATION(PixelCompression)
};

class PixelSubSampling : public qix::Enumeration
{
public:
    enum : int32_t
    {
        none,
        yuv420,
        yuyv422,
        uyvy422,
        uyvy422rgba
    };

    GRAPHICS_ENUMERATION(PixelSubSampling)
};

class PixelType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        clamped8Bits,
        clamped10Bits,
        clamped16Bits,
        hdr16Bits,
        hdr32Bits
    };

    GRAPHICS_ENUMERATION(PixelType)
};

class PrimitiveType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        points,
        lines,
        lineLoop,
        lineStrip,
        linesAdjacency,
        lineStripAdjacency,
        triangles,
        triangleStrip,
        triangleFan,
        trianglesAdjacency,
        triangleStripAdjacency
    };

    GRAPHICS_ENUMERATION(PrimitiveType)
};

class RenderTargetType : public qix::Enumeration
{
public:
    enum : int32_t
    {
        buffer,
        pixel2dBuffer,
        pixel2dBufferArray,
        cubeMap
    };

    GRAPHICS_ENUMERATION(RenderTargetType)
};

class TextureWrapMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        repeat,
        mirroredRepeat,
        clampToBorder,
        clampToEdge
    };

    GRAPHICS_ENUMERATION(TextureWrapMode)
};

class VerticalSynchronizationInterval : public qix::Enumeration
{
public:
    enum : int32_t
    {
        active,
        adaptive,
        none
    };

    GRAPHICS_ENUMERATION(VerticalSynchronizationInterval)
};

class WindingOrder : public qix::Enumeration
{
public:
    enum : int32_t
    {
        counterClockwise,
        clockwise
    };

    GRAPHICS_ENUMERATION(WindingOrder)
};

#undef GRAPHICS_ENUMERATION

// What the OpenGL layer passes to OpenGL for an enumeration value; values
// outside an enumeration get the fallback its table names.
uint32_t getGLBlendingEquation(int64_t value);
uint32_t getGLBlendingFactor(int64_t value);
uint32_t getGLBufferTarget(int64_t bufferType);
uint32_t getGLBufferBindingQuery(int64_t bufferType);
uint32_t getGLBufferUsage(int64_t value);
uint32_t getGLCubeFace(int64_t value);
// Culling mode 0 disables culling; any other value culls the face given here.
bool isCullingEnabled(int64_t cullingMode);
uint32_t getGLCullFace(int64_t cullingMode);
uint32_t getGLIndexType(int64_t value);
uint32_t getGLPrimitiveType(int64_t value);
uint32_t getGLTextureWrapMode(int64_t value);
uint32_t getGLFrontFace(int64_t windingOrder);
// The winding order read back from OpenGL's front face.
int64_t getWindingOrderFromGL(uint32_t frontFace);
// The swap interval of a vertical synchronisation value; false for a value
// outside the enumeration (the setting is refused).
bool getSwapInterval(int64_t value, int& interval);

} // namespace graphics
