#include <graphics/GraphicsEnumerations.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <iterator>

namespace graphics
{
namespace
{
// Each table lists an enumeration's elements in value order together with
// what OpenGL is given for them, so that names and translations cannot drift.

constexpr GraphicsEnumerationElement blendingEquations[] = {
    {"add", nullptr, GL_FUNC_ADD},
    {"subtract", nullptr, GL_FUNC_SUBTRACT},
    {"reverseSubtract", nullptr, GL_FUNC_REVERSE_SUBTRACT},
    {"min", nullptr, GL_MIN},
    {"max", nullptr, GL_MAX},
};

constexpr GraphicsEnumerationElement blendingFactors[] = {
    {"zero", nullptr, GL_ZERO},
    {"one", nullptr, GL_ONE},
    {"sourceColor", nullptr, GL_SRC_COLOR},
    {"oneMinusSourceColor", nullptr, GL_ONE_MINUS_SRC_COLOR},
    {"destinationColor", nullptr, GL_DST_COLOR},
    {"oneMinusDestinationColor", nullptr, GL_ONE_MINUS_DST_COLOR},
    {"sourceAlpha", nullptr, GL_SRC_ALPHA},
    {"oneMinusSourceAlpha", nullptr, GL_ONE_MINUS_SRC_ALPHA},
    {"destinationAlpha", nullptr, GL_DST_ALPHA},
    {"oneMinusDestinationAlpha", nullptr, GL_ONE_MINUS_DST_ALPHA},
    {"constantColor", nullptr, GL_CONSTANT_COLOR},
    {"oneMinusConstantColor", nullptr, GL_ONE_MINUS_CONSTANT_COLOR},
    {"constantAlpha", nullptr, GL_CONSTANT_ALPHA},
    {"oneMinusConstantAlpha", nullptr, GL_ONE_MINUS_CONSTANT_ALPHA},
    {"sourceAlphaSaturate", nullptr, GL_SRC_ALPHA_SATURATE},
    {"source1Color", nullptr, GL_SRC1_COLOR},
    {"oneMinusSource1Color", nullptr, GL_ONE_MINUS_SRC1_COLOR},
    {"source1Alpha", nullptr, GL_SRC1_ALPHA},
    {"oneMinusSource1Alpha", nullptr, GL_ONE_MINUS_SRC1_ALPHA},
};

// OpenGL 3.3 answers the buffer bound to GL_TEXTURE_BUFFER when asked for that
// same name, so both columns hold it for sampler buffers.
constexpr GraphicsEnumerationElement bufferTypes[] = {
    {"array", nullptr, GL_ARRAY_BUFFER, GL_ARRAY_BUFFER_BINDING},
    {"index", nullptr, GL_ELEMENT_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER_BINDING},
    {"pixelDownload", nullptr, GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING},
    {"pixelUpload", nullptr, GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING},
    {"transformFeedback", nullptr, GL_TRANSFORM_FEEDBACK_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING},
    {"uniform", nullptr, GL_UNIFORM_BUFFER, GL_UNIFORM_BUFFER_BINDING},
    {"samplerBuffer", nullptr, GL_TEXTURE_BUFFER, GL_TEXTURE_BUFFER},
};

constexpr GraphicsEnumerationElement bufferUsages[] = {
    {"streamDraw", nullptr, GL_STREAM_DRAW},   {"streamRead", nullptr, GL_STREAM_READ},
    {"streamCopy", nullptr, GL_STREAM_COPY},   {"staticDraw", nullptr, GL_STATIC_DRAW},
    {"staticRead", nullptr, GL_STATIC_READ},   {"staticCopy", nullptr, GL_STATIC_COPY},
    {"dynamicDraw", nullptr, GL_DYNAMIC_DRAW}, {"dynamicRead", nullptr, GL_DYNAMIC_READ},
    {"dynamicCopy", nullptr, GL_DYNAMIC_COPY},
};

constexpr GraphicsEnumerationElement cubeFaces[] = {
    {"positiveX", "+X (Right)", GL_TEXTURE_CUBE_MAP_POSITIVE_X},
    {"negativeX", "-X (Left)", GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
    {"positiveY", "+Y (Top)", GL_TEXTURE_CUBE_MAP_POSITIVE_Y},
    {"negativeY", "-Y (Bottom)", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
    {"positiveZ", "+Z (Back)", GL_TEXTURE_CUBE_MAP_POSITIVE_Z},
    {"negativeZ", "-Z (Front)", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z},
};

// The first column is the face culled; `none` disables culling instead.
constexpr GraphicsEnumerationElement cullingModes[] = {
    {"none", nullptr, 0},
    {"back", nullptr, GL_BACK},
    {"front", nullptr, GL_FRONT},
};

constexpr GraphicsEnumerationElement depthPixelTypes[] = {
    {"clamped16Bits", "16bits clamped"},
    {"clamped24Bits", "24bits clamped"},
    {"clamped32Bits", "32bits clamped"},
    {"hdr32Bits", "HDR 32bits"},
};

constexpr GraphicsEnumerationElement geometryTypes[] = {
    {"points"}, {"lines"}, {"linesAdjacency"}, {"triangles"}, {"trianglesAdjacency"},
};

constexpr GraphicsEnumerationElement indexBufferTypes[] = {
    {"uint8", nullptr, GL_UNSIGNED_BYTE},
    {"uint16", nullptr, GL_UNSIGNED_SHORT},
    {"uint32", nullptr, GL_UNSIGNED_INT},
};

constexpr GraphicsEnumerationElement pixelColorSpaces[] = {
    {"grayScale"},
    {"grayScaleAndAlpha"},
    {"rgb"},
    {"bgr"},
    {"rgba"},
    {"bgra"},
    {"argb"},
    {"yuvItu601"},
    {"yuvItu601FullScale"},
    {"yuvItu601Scale64"},
    {"yuvAItu601Scale64"},
    {"yuvItu709"},
    {"yCoCg"},
    {"depth"},
};

constexpr GraphicsEnumerationElement pixelComponents[] = {
    {"color"},
    {"colorWithAlpha"},
    {"grayscale"},
    {"grayscaleWithAlpha"},
};

constexpr GraphicsEnumerationElement pixelCompressions[] = {
    {"none", "no compression"},
    {"s3tcDxt1", "S3TC DXT1"},
    {"s3tcDxt3", "S3TC DXT3"},
    {"s3tcDxt5", "S3TC DXT5"},
};

constexpr GraphicsEnumerationElement pixelSubSamplings[] = {
    {"none"}, {"yuv420"}, {"yuyv422"}, {"uyvy422"}, {"uyvy422rgba"},
};

constexpr GraphicsEnumerationElement pixelTypes[] = {
    {"clamped8Bits", "8bits Clamped"}, {"clamped10Bits", "10bits Clamped"}, {"clamped16Bits", "16bits Clamped"},
    {"hdr16Bits", "HDR 16bits"},       {"hdr32Bits", "HDR 32bits"},
};

constexpr GraphicsEnumerationElement primitiveTypes[] = {
    {"points", nullptr, GL_POINTS},
    {"lines", nullptr, GL_LINES},
    {"lineLoop", nullptr, GL_LINE_LOOP},
    {"lineStrip", nullptr, GL_LINE_STRIP},
    {"linesAdjacency", nullptr, GL_LINES_ADJACENCY},
    {"lineStripAdjacency", nullptr, GL_LINE_STRIP_ADJACENCY},
    {"triangles", nullptr, GL_TRIANGLES},
    {"triangleStrip", nullptr, GL_TRIANGLE_STRIP},
    {"triangleFan", nullptr, GL_TRIANGLE_FAN},
    {"trianglesAdjacency", nullptr, GL_TRIANGLES_ADJACENCY},
    {"triangleStripAdjacency", nullptr, GL_TRIANGLE_STRIP_ADJACENCY},
};

constexpr GraphicsEnumerationElement renderTargetTypes[] = {
    {"buffer"},
    {"pixel2dBuffer"},
    {"pixel2dBufferArray"},
    {"cubeMap"},
};

constexpr GraphicsEnumerationElement textureWrapModes[] = {
    {"repeat", nullptr, GL_REPEAT},
    {"mirroredRepeat", nullptr, GL_MIRRORED_REPEAT},
    {"clampToBorder", nullptr, GL_CLAMP_TO_BORDER},
    {"clampToEdge", nullptr, GL_CLAMP_TO_EDGE},
};

// The column is the swap interval, -1 standing for adaptive synchronisation.
constexpr GraphicsEnumerationElement verticalSynchronizationIntervals[] = {
    {"active", nullptr, 1},
    {"adaptive", nullptr, static_cast<uint32_t>(-1)},
    {"none", nullptr, 0},
};

constexpr GraphicsEnumerationElement windingOrders[] = {
    {"counterClockwise", nullptr, GL_CCW},
    {"clockwise", nullptr, GL_CW},
};

template <size_t N>
const GraphicsEnumerationElement* find(const GraphicsEnumerationElement (&table)[N], int64_t value)
{
    return value >= 0 && value < static_cast<int64_t>(N) ? &table[value] : nullptr;
}

template <size_t N>
uint32_t translate(const GraphicsEnumerationElement (&table)[N], int64_t value, uint32_t fallback)
{
    const auto* e = find(table, value);
    return e != nullptr ? e->gl : fallback;
}
template <size_t N>
std::vector<qix::ElementDeclaration> elementsOf(const GraphicsEnumerationElement (&table)[N])
{
    std::vector<qix::ElementDeclaration> elements;
    int32_t value = 0;
    for (const auto& e : table)
        elements.push_back({e.identifier, value++, e.displayName != nullptr ? e.displayName : ""});
    return elements;
}
} // namespace

std::vector<qix::ElementDeclaration> getGraphicsEnumerationElements(const char* className)
{
    const juce::String name(className);
    if (name == "BlendingEquation")
        return elementsOf(blendingEquations);
    if (name == "BlendingFactor")
        return elementsOf(blendingFactors);
    if (name == "BufferType")
        return elementsOf(bufferTypes);
    if (name == "BufferUsage")
        return elementsOf(bufferUsages);
    if (name == "CubeFace")
        return elementsOf(cubeFaces);
    if (name == "CullingMode")
        return elementsOf(cullingModes);
    if (name == "DepthPixelType")
        return elementsOf(depthPixelTypes);
    if (name == "GeometryType")
        return elementsOf(geometryTypes);
    if (name == "IndexBufferType")
        return elementsOf(indexBufferTypes);
    if (name == "PixelColorSpace")
        return elementsOf(pixelColorSpaces);
    if (name == "PixelComponents")
        return elementsOf(pixelComponents);
    if (name == "PixelCompression")
        return elementsOf(pixelCompressions);
    if (name == "PixelSubSampling")
        return elementsOf(pixelSubSamplings);
    if (name == "PixelType")
        return elementsOf(pixelTypes);
    if (name == "PrimitiveType")
        return elementsOf(primitiveTypes);
    if (name == "RenderTargetType")
        return elementsOf(renderTargetTypes);
    if (name == "TextureWrapMode")
        return elementsOf(textureWrapModes);
    if (name == "VerticalSynchronizationInterval")
        return elementsOf(verticalSynchronizationIntervals);
    if (name == "WindingOrder")
        return elementsOf(windingOrders);
    jassertfalse; // a graphics enumeration without a table
    return {};
}

uint32_t getGLBlendingEquation(int64_t value)
{
    return translate(blendingEquations, value, GL_FUNC_ADD);
}

uint32_t getGLBlendingFactor(int64_t value)
{
    return translate(blendingFactors, value, GL_ZERO);
}

uint32_t getGLBufferTarget(int64_t bufferType)
{
    return translate(bufferTypes, bufferType, 0);
}

uint32_t getGLBufferBindingQuery(int64_t bufferType)
{
    const auto* e = find(bufferTypes, bufferType);
    return e != nullptr ? e->secondGL : 0;
}

uint32_t getGLBufferUsage(int64_t value)
{
    return translate(bufferUsages, value, 0);
}

uint32_t getGLCubeFace(int64_t value)
{
    return translate(cubeFaces, value, GL_TEXTURE_CUBE_MAP_POSITIVE_X);
}

bool isCullingEnabled(int64_t cullingMode)
{
    return cullingMode != CullingMode::none;
}

uint32_t getGLCullFace(int64_t cullingMode)
{
    return cullingMode == CullingMode::front ? GL_FRONT : GL_BACK;
}

uint32_t getGLIndexType(int64_t value)
{
    return translate(indexBufferTypes, value, 0);
}

uint32_t getGLPrimitiveType(int64_t value)
{
    return translate(primitiveTypes, value, GL_POINTS);
}

uint32_t getGLTextureWrapMode(int64_t value)
{
    return translate(textureWrapModes, value, GL_REPEAT);
}

uint32_t getGLFrontFace(int64_t windingOrder)
{
    return translate(windingOrders, windingOrder, GL_CCW);
}

int64_t getWindingOrderFromGL(uint32_t frontFace)
{
    return frontFace == GL_CW ? WindingOrder::clockwise : WindingOrder::counterClockwise;
}

bool getSwapInterval(int64_t value, int& interval)
{
    const auto* e = find(verticalSynchronizationIntervals, value);
    if (e == nullptr)
        return false;
    interval = static_cast<int>(static_cast<int32_t>(e->gl));
    return true;
}
} // namespace graphics
