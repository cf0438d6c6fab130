#include "GraphicsTestSupport.h"

#include <graphics/GraphicsEnumerations.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphicstest;

namespace
{
struct Element
{
    const char* identifier;
    const char* displayName; // "" when the element has none
    uint32_t gl;
};

// One enumeration: its elements in value order and, when the OpenGL layer
// translates it, the translation and what a value outside the table gives.
struct EnumerationCase
{
    const char* className;
    qix::Class* (*staticClass)();
    std::vector<Element> elements;
    uint32_t (*toGL)(int64_t) = nullptr;
    uint32_t outside = 0;
};

void PrintTo(const EnumerationCase& c, std::ostream* os)
{
    *os << c.className;
}

const EnumerationCase enumerations[] = {
    {"BlendingEquation",
     &graphics::BlendingEquation::getStaticClass,
     {{"add", "", GL_FUNC_ADD},
      {"subtract", "", GL_FUNC_SUBTRACT},
      {"reverseSubtract", "", GL_FUNC_REVERSE_SUBTRACT},
      {"min", "", GL_MIN},
      {"max", "", GL_MAX}},
     &graphics::getGLBlendingEquation,
     GL_FUNC_ADD},
    {"BlendingFactor",
     &graphics::BlendingFactor::getStaticClass,
     {{"zero", "", GL_ZERO},
      {"one", "", GL_ONE},
      {"sourceColor", "", GL_SRC_COLOR},
      {"oneMinusSourceColor", "", GL_ONE_MINUS_SRC_COLOR},
      {"destinationColor", "", GL_DST_COLOR},
      {"oneMinusDestinationColor", "", GL_ONE_MINUS_DST_COLOR},
      {"sourceAlpha", "", GL_SRC_ALPHA},
      {"oneMinusSourceAlpha", "", GL_ONE_MINUS_SRC_ALPHA},
      {"destinationAlpha", "", GL_DST_ALPHA},
      {"oneMinusDestinationAlpha", "", GL_ONE_MINUS_DST_ALPHA},
      {"constantColor", "", GL_CONSTANT_COLOR},
      {"oneMinusConstantColor", "", GL_ONE_MINUS_CONSTANT_COLOR},
      {"constantAlpha", "", GL_CONSTANT_ALPHA},
      {"oneMinusConstantAlpha", "", GL_ONE_MINUS_CONSTANT_ALPHA},
      {"sourceAlphaSaturate", "", GL_SRC_ALPHA_SATURATE},
      {"source1Color", "", GL_SRC1_COLOR},
      {"oneMinusSource1Color", "", GL_ONE_MINUS_SRC1_COLOR},
      {"source1Alpha", "", GL_SRC1_ALPHA},
      {"oneMinusSource1Alpha", "", GL_ONE_MINUS_SRC1_ALPHA}},
     &graphics::getGLBlendingFactor,
     GL_ZERO},
    {"BufferType",
     &graphics::BufferType::getStaticClass,
     {{"array", "", GL_ARRAY_BUFFER},
      {"index", "", GL_ELEMENT_ARRAY_BUFFER},
      {"pixelDownload", "", GL_PIXEL_PACK_BUFFER},
      {"pixelUpload", "", GL_PIXEL_UNPACK_BUFFER},
      {"transformFeedback", "", GL_TRANSFORM_FEEDBACK_BUFFER},
      {"uniform", "", GL_UNIFORM_BUFFER},
      {"samplerBuffer", "", GL_TEXTURE_BUFFER}},
     &graphics::getGLBufferTarget,
     0},
    {"BufferUsage",
     &graphics::BufferUsage::getStaticClass,
     {{"streamDraw", "", GL_STREAM_DRAW},
      {"streamRead", "", GL_STREAM_READ},
      {"streamCopy", "", GL_STREAM_COPY},
      {"staticDraw", "", GL_STATIC_DRAW},
      {"staticRead", "", GL_STATIC_READ},
      {"staticCopy", "", GL_STATIC_COPY},
      {"dynamicDraw", "", GL_DYNAMIC_DRAW},
      {"dynamicRead", "", GL_DYNAMIC_READ},
      {"dynamicCopy", "", GL_DYNAMIC_COPY}},
     &graphics::getGLBufferUsage,
     0},
    {"CubeFace",
     &graphics::CubeFace::getStaticClass,
     {{"positiveX", "+X (Right)", GL_TEXTURE_CUBE_MAP_POSITIVE_X},
      {"negativeX", "-X (Left)", GL_TEXTURE_CUBE_MAP_NEGATIVE_X},
      {"positiveY", "+Y (Top)", GL_TEXTURE_CUBE_MAP_POSITIVE_Y},
      {"negativeY", "-Y (Bottom)", GL_TEXTURE_CUBE_MAP_NEGATIVE_Y},
      {"positiveZ", "+Z (Back)", GL_TEXTURE_CUBE_MAP_POSITIVE_Z},
      {"negativeZ", "-Z (Front)", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}},
     &graphics::getGLCubeFace,
     GL_TEXTURE_CUBE_MAP_POSITIVE_X},
    {"CullingMode",
     &graphics::CullingMode::getStaticClass,
     {{"none", "", GL_BACK}, {"back", "", GL_BACK}, {"front", "", GL_FRONT}},
     &graphics::getGLCullFace,
     GL_BACK},
    {"DepthPixelType",
     &graphics::DepthPixelType::getStaticClass,
     {{"clamped16Bits", "16bits clamped", 0},
      {"clamped24Bits", "24bits clamped", 0},
      {"clamped32Bits", "32bits clamped", 0},
      {"hdr32Bits", "HDR 32bits", 0}}},
    {"GeometryType",
     &graphics::GeometryType::getStaticClass,
     {{"points", "", 0},
      {"lines", "", 0},
      {"linesAdjacency", "", 0},
      {"triangles", "", 0},
      {"trianglesAdjacency", "", 0}}},
    {"IndexBufferType",
     &graphics::IndexBufferType::getStaticClass,
     {{"uint8", "", GL_UNSIGNED_BYTE}, {"uint16", "", GL_UNSIGNED_SHORT}, {"uint32", "", GL_UNSIGNED_INT}},
     &graphics::getGLIndexType,
     0},
    {"PixelColorSpace",
     &graphics::PixelColorSpace::getStaticClass,
     {{"grayScale", "", 0},
      {"grayScaleAndAlpha", "", 0},
      {"rgb", "", 0},
      {"bgr", "", 0},
      {"rgba", "", 0},
      {"bgra", "", 0},
      {"argb", "", 0},
      {"yuvItu601", "", 0},
      {"yuvItu601FullScale", "", 0},
      {"yuvItu601Scale64", "", 0},
      {"yuvAItu601Scale64", "", 0},
      {"yuvItu709", "", 0},
      {"yCoCg", "", 0},
      {"depth", "", 0}}},
    {"PixelComponents",
     &graphics::PixelComponents::getStaticClass,
     {{"color", "", 0}, {"colorWithAlpha", "", 0}, {"grayscale", "", 0}, {"grayscaleWithAlpha", "", 0}}},
    {"PixelCompression",
     &graphics::PixelCompression::getStaticClass,
     {{"none", "no compression", 0},
      {"s3tcDxt1", "S3TC DXT1", 0},
      {"s3tcDxt3", "S3TC DXT3", 0},
      {"s3tcDxt5", "S3TC DXT5", 0}}},
    {"PixelSubSampling",
     &graphics::PixelSubSampling::getStaticClass,
     {{"none", "", 0}, {"yuv420", "", 0}, {"yuyv422", "", 0}, {"uyvy422", "", 0}, {"uyvy422rgba", "", 0}}},
    {"PixelType",
     &graphics::PixelType::getStaticClass,
     {{"clamped8Bits", "8bits Clamped", 0},
      {"clamped10Bits", "10bits Clamped", 0},
      {"clamped16Bits", "16bits Clamped", 0},
      {"hdr16Bits", "HDR 16bits", 0},
      {"hdr32Bits", "HDR 32bits", 0}}},
    {"PrimitiveType",
     &graphics::PrimitiveType::getStaticClass,
     {{"points", "", GL_POINTS},
      {"lines", "", GL_LINES},
      {"lineLoop", "", GL_LINE_LOOP},
      {"lineStrip", "", GL_LINE_STRIP},
      {"linesAdjacency", "", GL_LINES_ADJACENCY},
      {"lineStripAdjacency", "", GL_LINE_STRIP_ADJACENCY},
      {"triangles", "", GL_TRIANGLES},
      {"triangleStrip", "", GL_TRIANGLE_STRIP},
      {"triangleFan", "", GL_TRIANGLE_FAN},
      {"trianglesAdjacency", "", GL_TRIANGLES_ADJACENCY},
      {"triangleStripAdjacency", "", GL_TRIANGLE_STRIP_ADJACENCY}},
     &graphics::getGLPrimitiveType,
     GL_POINTS},
    {"RenderTargetType",
     &graphics::RenderTargetType::getStaticClass,
     {{"buffer", "", 0}, {"pixel2dBuffer", "", 0}, {"pixel2dBufferArray", "", 0}, {"cubeMap", "", 0}}},
    {"TextureWrapMode",
     &graphics::TextureWrapMode::getStaticClass,
     {{"repeat", "", GL_REPEAT},
      {"mirroredRepeat", "", GL_MIRRORED_REPEAT},
      {"clampToBorder", "", GL_CLAMP_TO_BORDER},
      {"clampToEdge", "", GL_CLAMP_TO_EDGE}},
     &graphics::getGLTextureWrapMode,
     GL_REPEAT},
    {"VerticalSynchronizationInterval",
     &graphics::VerticalSynchronizationInterval::getStaticClass,
     {{"active", "", 0}, {"adaptive", "", 0}, {"none", "", 0}}},
    {"WindingOrder",
     &graphics::WindingOrder::getStaticClass,
     {{"counterClockwise", "", GL_CCW}, {"clockwise", "", GL_CW}},
     &graphics::getGLFrontFace,
     GL_CCW},
};

class Enumerations : public GraphicsTest, public ::testing::WithParamInterface<EnumerationCase>
{
};
} // namespace

TEST_P(Enumerations, ListTheirElementsWithDisplayNamesAndOpenGLValues)
{
    const EnumerationCase& c = GetParam();
    auto* classObject = dynamic_cast<qix::EnumerationClass*>(qix::findClass(c.className));
    ASSERT_NE(classObject, nullptr);
    EXPECT_EQ(c.staticClass(), classObject);
    EXPECT_EQ(classObject->getBaseClass(), qix::findClass("Enumeration"));
    EXPECT_FALSE(classObject->isAbstract());
    EXPECT_EQ(classObject->getNumVariables(), 0);

    ASSERT_EQ(classObject->getNumElements(), static_cast<int>(c.elements.size()));
    for (int i = 0; i < classObject->getNumElements(); ++i)
    {
        const Element& e = c.elements[static_cast<size_t>(i)];
        SCOPED_TRACE(e.identifier);
        EXPECT_EQ(classObject->getElementName(i), e.identifier);
        EXPECT_EQ(classObject->getElementValue(i), i);
        EXPECT_EQ(classObject->getElementAttribute(i, "us-en"), e.displayName);
        if (c.toGL != nullptr)
        {
            EXPECT_EQ(c.toGL(i), e.gl);
        }
    }
    if (c.toGL != nullptr)
    {
        EXPECT_EQ(c.toGL(classObject->getNumElements()), c.outside);
        EXPECT_EQ(c.toGL(-1), c.outside);
    }

    // The factory makes the first element, whose text is its identifier.
    qix::Ref<qix::Enumeration> made(dynamic_cast<qix::Enumeration*>(classObject->createObject()));
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(made->getValue(), 0);
    EXPECT_EQ(made->getClass(), classObject);
    EXPECT_EQ(made->toString(), c.elements.front().identifier);
}

INSTANTIATE_TEST_SUITE_P(Graphics, Enumerations, ::testing::ValuesIn(enumerations),
                         [](const auto& info) { return std::string(info.param.className); });

using EnumerationTranslations = GraphicsTest;

TEST_F(EnumerationTranslations, BufferTypesAlsoNameTheQueryOfTheBoundBuffer)
{
    const uint32_t queries[] = {GL_ARRAY_BUFFER_BINDING,
                                GL_ELEMENT_ARRAY_BUFFER_BINDING,
                                GL_PIXEL_PACK_BUFFER_BINDING,
                                GL_PIXEL_UNPACK_BUFFER_BINDING,
                                GL_TRANSFORM_FEEDBACK_BUFFER_BINDING,
                                GL_UNIFORM_BUFFER_BINDING,
                                GL_TEXTURE_BUFFER};
    for (int v = 0; v < 7; ++v)
        EXPECT_EQ(graphics::getGLBufferBindingQuery(v), queries[v]) << v;
    EXPECT_EQ(graphics::getGLBufferBindingQuery(7), 0u);
}

TEST_F(EnumerationTranslations, CullingIsOffOnlyForNone)
{
    EXPECT_FALSE(graphics::isCullingEnabled(graphics::CullingMode::none));
    for (int64_t mode : {1, 2, 7, -3})
        EXPECT_TRUE(graphics::isCullingEnabled(mode)) << mode;
    EXPECT_EQ(graphics::getGLCullFace(7), static_cast<uint32_t>(GL_BACK));
}

TEST_F(EnumerationTranslations, WindingReadBackIsClockwiseOnlyForGLCW)
{
    EXPECT_EQ(graphics::getWindingOrderFromGL(GL_CW), graphics::WindingOrder::clockwise);
    EXPECT_EQ(graphics::getWindingOrderFromGL(GL_CCW), graphics::WindingOrder::counterClockwise);
    EXPECT_EQ(graphics::getWindingOrderFromGL(0), graphics::WindingOrder::counterClockwise);
}

TEST_F(EnumerationTranslations, SwapIntervalsAndTheRefusedValues)
{
    const struct
    {
        int64_t value;
        bool accepted;
        int interval;
    } cases[] = {{0, true, 1}, {1, true, -1}, {2, true, 0}, {3, false, 99}, {-1, false, 99}};
    for (const auto& c : cases)
    {
        int interval = 99;
        EXPECT_EQ(graphics::getSwapInterval(c.value, interval), c.accepted) << c.value;
        EXPECT_EQ(interval, c.interval) << c.value;
    }
}

TEST_F(EnumerationTranslations, TheSameIdentifierMeansWhatItsClassSays)
{
    // "none" is 0 for three enumerations and 2 for vertical synchronisation.
    const char* classes[] = {"CullingMode", "PixelCompression", "PixelSubSampling", "VerticalSynchronizationInterval"};
    const int32_t values[] = {0, 0, 0, 2};
    for (size_t i = 0; i < std::size(classes); ++i)
    {
        auto* c = dynamic_cast<qix::EnumerationClass*>(qix::findClass(classes[i]));
        ASSERT_NE(c, nullptr);
        const int index = c->findElementIndex("none");
        ASSERT_GE(index, 0) << classes[i];
        EXPECT_EQ(c->getElementValue(index), values[i]) << classes[i];
    }
}

TEST_F(EnumerationTranslations, ValuesAreStoredAsTheirIdentifiers)
{
    graphics::CubeFace face(graphics::CubeFace::negativeZ);
    EXPECT_EQ(face.toString(), "negativeZ");
    EXPECT_EQ(face.getDisplayText(), "-Z (Front)");
    graphics::BufferUsage usage(graphics::BufferUsage::staticDraw);
    EXPECT_EQ(usage.toString(), "staticDraw");
    EXPECT_TRUE(dynamic_cast<qix::EnumerationClass*>(usage.getClass())->getElementAttribute(3, "us-en").isEmpty());

    graphics::TextureWrapMode mode;
    ASSERT_TRUE(load(mode, "\"clampToEdge\"")) << errors.joinIntoString("\n");
    EXPECT_EQ(mode.getValue(), graphics::TextureWrapMode::clampToEdge);
    EXPECT_EQ(save(mode), "\"clampToEdge\"");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
