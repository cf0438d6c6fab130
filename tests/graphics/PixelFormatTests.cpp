#include "GraphicsTestSupport.h"

#include <graphics/PixelFormat.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphicstest;
using graphics::PixelFormat;
using CS = graphics::PixelColorSpace;
using SS = graphics::PixelSubSampling;
using CT = qix::BufferComponentType;
using PC = graphics::PixelCompression;

namespace
{
struct FormatCase
{
    const char* label;
    int64_t colorSpace;
    int32_t flags;
    int64_t subSampling;
    int64_t componentType;
    int64_t compression;
    unsigned components;
    uint64_t bytesPerPixel;
    bool alpha;
    int32_t internalFormat;
    uint32_t format;
    uint32_t type;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.label;
}

// The sizes and the upload triple of a table of formats, the special cases
// among them.
const FormatCase formats[] = {
    {"standardWithAlpha", CS::bgra, 5, SS::none, CT::int8, PC::none, 4, 4, true, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE},
    {"standardWithoutAlpha", CS::rgb, 5, SS::none, CT::int8, PC::none, 3, 3, false, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE},
    {"grey8", CS::grayScale, 0, SS::none, CT::int8, PC::none, 1, 1, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE},
    {"grey16", CS::grayScale, 0, SS::none, CT::int16, PC::none, 1, 2, false, GL_R16, GL_RED, GL_UNSIGNED_SHORT},
    {"greyHalf", CS::grayScale, 0, SS::none, CT::float16, PC::none, 1, 2, false, GL_R16F, GL_RED, GL_HALF_FLOAT},
    {"greyFloat", CS::grayScale, 0, SS::none, CT::float32, PC::none, 1, 4, false, GL_R32F, GL_RED, GL_FLOAT},
    {"greyAlpha8", CS::grayScaleAndAlpha, 0, SS::none, CT::int8, PC::none, 2, 2, true, GL_RG8, GL_RG, GL_UNSIGNED_BYTE},
    {"greyAlphaInt32", CS::grayScaleAndAlpha, 0, SS::none, CT::int32, PC::none, 2, 8, true, GL_RG32F, GL_RG,
     GL_UNSIGNED_INT},
    {"bgr16", CS::bgr, 0, SS::none, CT::int16, PC::none, 3, 6, false, GL_RGB16, GL_BGR, GL_UNSIGNED_SHORT},
    {"rgbHalf", CS::rgb, 0, SS::none, CT::float16, PC::none, 3, 6, false, GL_RGB16F, GL_RGB, GL_HALF_FLOAT},
    {"rgb1010102", CS::rgb, 0, SS::none, CT::int2_10_10_10, PC::none, 3, 4, false, GL_RGB10, GL_RGB,
     GL_UNSIGNED_INT_10_10_10_2},
    {"rgba1010102", CS::rgba, 0, SS::none, CT::int2_10_10_10, PC::none, 4, 4, true, GL_RGB10_A2, GL_RGBA,
     GL_UNSIGNED_INT_10_10_10_2},
    {"rgbaFloat", CS::rgba, 0, SS::none, CT::float32, PC::none, 4, 16, true, GL_RGBA32F, GL_RGBA, GL_FLOAT},
    {"argb8", CS::argb, 0, SS::none, CT::int8, PC::none, 4, 4, true, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8},
    {"argb16", CS::argb, 0, SS::none, CT::int16, PC::none, 4, 8, true, GL_RGBA16, GL_BGRA, GL_UNSIGNED_SHORT},
    {"yCoCg8", CS::yCoCg, 0, SS::none, CT::int8, PC::none, 4, 4, true, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE},
    {"rgbDxt1", CS::rgb, 0, SS::none, CT::int8, PC::s3tcDxt1, 3, 3, false, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_RGB,
     GL_UNSIGNED_BYTE},
    {"rgbDxt5IsNoRgbFormat", CS::rgb, 0, SS::none, CT::int8, PC::s3tcDxt5, 3, 3, false, 3, GL_RGB, GL_UNSIGNED_BYTE},
    {"rgbaDxt1", CS::rgba, 0, SS::none, CT::int8, PC::s3tcDxt1, 4, 4, true, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGBA,
     GL_UNSIGNED_BYTE},
    {"bgraDxt3", CS::bgra, 0, SS::none, CT::int8, PC::s3tcDxt3, 4, 4, true, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_BGRA,
     GL_UNSIGNED_BYTE},
    {"rgbaDxt5", CS::rgba, 0, SS::none, CT::int8, PC::s3tcDxt5, 4, 4, true, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA,
     GL_UNSIGNED_BYTE},
    {"greyDxt1IsNoGreyFormat", CS::grayScale, 0, SS::none, CT::int8, PC::s3tcDxt1, 1, 1, false, 1, GL_RED,
     GL_UNSIGNED_BYTE},
    {"packedYuyv", CS::yuvItu709, 0, SS::yuyv422, CT::int8, PC::none, 2, 2, false, GL_RGBA8, GL_RG, GL_UNSIGNED_BYTE},
    {"packedUyvy16", CS::yuvItu601, 0, SS::uyvy422, CT::int16, PC::none, 2, 4, false, GL_RGBA16, GL_RG,
     GL_UNSIGNED_SHORT},
    {"planarYuyv", CS::yuvItu709, 8, SS::yuyv422, CT::int8, PC::none, 3, 3, false, GL_RGBA8, GL_RGB, GL_UNSIGNED_BYTE},
    {"uyvyRgba", CS::yuvItu601FullScale, 0, SS::uyvy422rgba, CT::int8, PC::none, 4, 4, false, GL_RGBA, GL_RGBA,
     GL_UNSIGNED_BYTE},
    {"planar420", CS::yuvItu709, 8, SS::yuv420, CT::int8, PC::none, 3, 3, false, 3, GL_RGB, GL_UNSIGNED_BYTE},
    {"yuvScale64", CS::yuvItu601Scale64, 0, SS::none, CT::int16, PC::none, 3, 6, false, 6, 0, GL_UNSIGNED_SHORT},
    {"yuvaScale64", CS::yuvAItu601Scale64, 0, SS::none, CT::int16, PC::none, 4, 8, true, 8, 0, GL_UNSIGNED_SHORT},
    {"depth16", CS::depth, 0, SS::none, CT::int16, PC::none, 1, 2, false, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT,
     GL_UNSIGNED_SHORT},
    {"depth24", CS::depth, 0, SS::none, CT::int24, PC::none, 1, 3, false, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT,
     GL_FLOAT},
    {"depth32", CS::depth, 0, SS::none, CT::int32, PC::none, 1, 4, false, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT,
     GL_UNSIGNED_INT},
    {"depthFloat", CS::depth, 0, SS::none, CT::float32, PC::none, 1, 4, false, GL_DEPTH_COMPONENT32F,
     GL_DEPTH_COMPONENT, GL_FLOAT},
    {"depthByte", CS::depth, 0, SS::none, CT::int8, PC::none, 1, 1, false, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT,
     GL_UNSIGNED_BYTE},
    {"int24IsFloatOnlyForDepth", CS::rgb, 0, SS::none, CT::int24, PC::none, 3, 9, false, GL_RGB32F, GL_RGB,
     GL_UNSIGNED_BYTE},
    {"otherComponentTypesAreBytes", CS::rgba, 0, SS::none, CT::float64, PC::none, 4, 4, true, GL_RGBA32F, GL_RGBA,
     GL_UNSIGNED_BYTE},
    {"unknownColorSpace", 14, 0, SS::none, CT::int8, PC::none, 0, 0, false, 0, 0, GL_UNSIGNED_BYTE},
};

class PixelFormats : public GraphicsTest, public ::testing::WithParamInterface<FormatCase>
{
};
} // namespace

TEST_P(PixelFormats, AnswerTheirSizesAndUploadTriple)
{
    const FormatCase& c = GetParam();
    const PixelFormat format(c.colorSpace, c.flags, c.subSampling, c.componentType, c.compression);
    EXPECT_EQ(format.getNumComponents(), c.components);
    EXPECT_EQ(format.getBytesPerPixel(), c.bytesPerPixel);
    EXPECT_EQ(format.hasAlpha(), c.alpha);
    EXPECT_EQ(format.getGLInternalFormat(), c.internalFormat);
    EXPECT_EQ(format.getGLFormat(), c.format);
    EXPECT_EQ(format.getGLType(), c.type);
}

INSTANTIATE_TEST_SUITE_P(Graphics, PixelFormats, ::testing::ValuesIn(formats),
                         [](const auto& info) { return std::string(info.param.label); });

using PixelFormatValues = GraphicsTest;

TEST_F(PixelFormatValues, TheStandardFormatsAndTheFactoryDefault)
{
    const PixelFormat withAlpha = PixelFormat::createStandard(true);
    EXPECT_TRUE(withAlpha.equals(PixelFormat(CS::bgra, 5, SS::none, CT::int8, PC::none)));
    EXPECT_EQ(withAlpha.getFlagsText(), "M.V.");
    EXPECT_TRUE(withAlpha.isPremultiplied());
    EXPECT_TRUE(withAlpha.isBottomToTop());
    const PixelFormat withoutAlpha = PixelFormat::createStandard(false);
    EXPECT_TRUE(withoutAlpha.equals(PixelFormat(CS::rgb, 5, SS::none, CT::int8, PC::none)));

    auto made = make<PixelFormat>("PixelFormat");
    ASSERT_NE(made.get(), nullptr);
    EXPECT_TRUE(made->equals(PixelFormat(CS::grayScale, 0, SS::none, CT::int8, PC::none)));
    EXPECT_EQ(made->getFlagsText(), "....");
    EXPECT_EQ(save(*made), "{colorSpace = \"grayScale\", flags = 0, subSampling = \"none\", componentType = "
                           "\"int8\", compression = \"none\"}");
}

TEST_F(PixelFormatValues, FlagsAreShownLetterByLetterAndCountInEquality)
{
    const struct
    {
        int32_t flags;
        const char* text;
    } cases[] = {{0, "...."}, {1, "M..."}, {2, ".I.."}, {4, "..V."}, {8, "...P"}, {5, "M.V."}, {15, "MIVP"}};
    for (const auto& c : cases)
        EXPECT_EQ(PixelFormat(CS::rgba, c.flags, SS::none, CT::int8, PC::none).getFlagsText(), c.text) << c.flags;

    // Bit 1 means nothing here, but two formats that differ in it differ.
    EXPECT_FALSE(PixelFormat(CS::rgba, 2, SS::none, CT::int8, PC::none)
                     .equals(PixelFormat(CS::rgba, 0, SS::none, CT::int8, PC::none)));
    EXPECT_TRUE(PixelFormat(CS::rgba, 2, SS::none, CT::int8, PC::none)
                    .equals(PixelFormat(CS::rgba, 2, SS::none, CT::int8, PC::none)));
}

TEST_F(PixelFormatValues, SetFlagChangesOnlyItsBitsAndTellsTheOwner)
{
    auto format = make<PixelFormat>("PixelFormat");
    const uint64_t mark = format->getNumChanges();
    format->setFlag(PixelFormat::premultipliedFlag | PixelFormat::bottomToTopFlag, true);
    EXPECT_EQ(format->getFlags(), 5);
    EXPECT_EQ(changes(*format, mark), 1);
    format->setFlag(PixelFormat::premultipliedFlag, false);
    EXPECT_EQ(format->getFlags(), 4);
    format->setFlag(PixelFormat::premultipliedFlag, false);
    EXPECT_EQ(changes(*format, mark), 2);
}

TEST_F(PixelFormatValues, BlocksRowsImagesAndVolumes)
{
    const PixelFormat dxt5(CS::rgba, 0, SS::none, CT::int8, PC::s3tcDxt5);
    EXPECT_EQ(dxt5.getBlockWidth(), 4u);
    EXPECT_EQ(dxt5.getBlockHeight(), 4u);
    EXPECT_EQ(dxt5.getBytesPerBlock(), 16u);
    EXPECT_EQ(dxt5.getRowSize(10), 0);
    EXPECT_EQ(dxt5.getImageSize(10, 6, 0), 16u * 3u * 2u);
    EXPECT_EQ(dxt5.getVolumeSize(4, 4, 2, 0, 64), 0u);
    EXPECT_EQ(PixelFormat(CS::rgb, 0, SS::none, CT::int8, PC::s3tcDxt1).getBytesPerBlock(), 8u);

    const PixelFormat rgb(CS::rgb, 0, SS::none, CT::int8, PC::none);
    EXPECT_EQ(rgb.getBlockWidth(), 1u);
    EXPECT_EQ(rgb.getBytesPerBlock(), 3u);
    EXPECT_EQ(rgb.getRowSize(10), 30);
    EXPECT_EQ(rgb.getImageSize(10, 6, 32), 192u);
    EXPECT_EQ(rgb.getImageSize(10, 6, -32), 192u);
    EXPECT_EQ(rgb.getVolumeSize(10, 6, 3, 32, 192), 576u);
    EXPECT_EQ(rgb.getVolumeSize(10, 6, 3, 32, -192), 576u);

    // Sizes that cannot hold anything, or that do not fit, never wrap around.
    EXPECT_EQ(rgb.getImageSize(-1, 6, 32), 0u);
    EXPECT_EQ(dxt5.getImageSize(-1, -1, 0), 0u);
    EXPECT_EQ(rgb.getVolumeSize(1, 1, INT32_MAX, 0, INT64_MAX), UINT64_MAX);
}

TEST_F(PixelFormatValues, AlphaScaleAndColorMatrices)
{
    EXPECT_EQ(PixelFormat(CS::yuvAItu601Scale64, 0, SS::none, CT::int16, PC::none).getAlphaScale(), 64.0);
    EXPECT_EQ(PixelFormat(CS::rgba, 0, SS::none, CT::int8, PC::none).getAlphaScale(), 1.0);

    const struct
    {
        int64_t colorSpace;
        glm::vec4 y, cb, cr, offset;
    } matrices[] = {
        {CS::yuvItu601,
         {1.1644f, 1.1644f, 1.1644f, 0},
         {0, -0.39176f, 2.0172f, 0},
         {1.596f, -0.81297f, 0, 0},
         {-0.8742f, 0.53167f, -1.0856f, 1}},
        {CS::yuvItu601FullScale,
         {1, 1, 1, 0},
         {0, -0.34414f, 1.772f, 0},
         {1.402f, -0.71414f, 0, 0},
         {-0.70375f, 0.53121f, -0.88947f, 1}},
        {CS::yuvItu709,
         {1.1644f, 1.1644f, 1.1644f, 0},
         {0, -0.21325f, 2.1124f, 0},
         {1.7927f, -0.53291f, 0, 0},
         {-0.97295f, 0.30148f, -1.1334f, 1}},
        {CS::yuvItu601Scale64,
         {74.5216f, 74.5216f, 74.5216f, 0},
         {0, -25.07264f, 129.1008f, 0},
         {102.144f, -52.03008f, 0, 0},
         {-0.8742f, 0.53167f, -1.0856f, 1}},
        {CS::yuvAItu601Scale64,
         {74.5216f, 74.5216f, 74.5216f, 0},
         {0, -25.07264f, 129.1008f, 0},
         {102.144f, -52.03008f, 0, 0},
         {-0.8742f, 0.53167f, -1.0856f, 1}},
        {CS::rgb, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
        {CS::depth, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
    };
    for (const auto& m : matrices)
    {
        const glm::mat4& actual = PixelFormat(m.colorSpace, 0, SS::none, CT::int8, PC::none).getColorMatrix();
        const glm::vec4 expected[] = {m.y, m.cb, m.cr, m.offset};
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(actual[column][row], expected[column][row], 1e-4)
                    << "colour space " << m.colorSpace << " column " << column << " row " << row;
    }

    // Black at studio range (16/255 luma, zero chroma at 128/255) is black.
    const glm::vec4 rgb = PixelFormat(CS::yuvItu709, 0, SS::none, CT::int8, PC::none).getColorMatrix()
                          * glm::vec4(16.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
    EXPECT_NEAR(rgb.r, 0.0f, 2e-3f);
    EXPECT_NEAR(rgb.g, 0.0f, 2e-3f);
    EXPECT_NEAR(rgb.b, 0.0f, 2e-3f);
}

TEST_F(PixelFormatValues, TheScaledMatricesAreMadeOnceForAllThreads)
{
    // Each colour space keeps one matrix: every thread gets the same one,
    // whoever asks first.
    const PixelFormat scaled(CS::yuvItu601Scale64, 0, SS::none, CT::int16, PC::none);
    const PixelFormat scaledWithAlpha(CS::yuvAItu601Scale64, 0, SS::none, CT::int16, PC::none);
    std::atomic<bool> go{false};
    std::vector<const glm::mat4*> seen(16, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[i] = &(i % 2 == 0 ? scaled : scaledWithAlpha).getColorMatrix();
        });
    go = true;
    for (auto& t : threads)
        t.join();
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i], seen[i % 2]) << i;
        EXPECT_FLOAT_EQ((*seen[i])[0][0], 1.1644f * 64.0f);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(&scaled.getColorMatrix(), seen[0]);
}

TEST_F(PixelFormatValues, DescriptionsListTheirProperties)
{
    const struct
    {
        PixelFormat format;
        std::vector<std::pair<const char*, const char*>> properties;
    } cases[] = {
        {PixelFormat(CS::rgba, 0, SS::none, CT::int8, PC::s3tcDxt5),
         {{"Color space", "rgba"},
          {"Compression", "s3tcDxt5"},
          {"Block size", "4 x 4"},
          {"Bytes per block", "16"},
          {"Flags", "...."}}},
        {PixelFormat::createStandard(true),
         {{"Color space", "bgra"},
          {"Subsampling", "none"},
          {"Components type", "int8"},
          {"Bytes per pixel", "4"},
          {"Flags", "M.V."}}},
        {PixelFormat(CS::yuvItu709, 8, SS::yuv420, CT::int16, PC::none),
         {{"Color space", "yuvItu709"},
          {"Subsampling", "yuv420"},
          {"Components type", "int16"},
          {"Bytes per pixel", "6"},
          {"Flags", "...P"}}},
    };
    for (const auto& c : cases)
    {
        qix::MemoryBlockDescription block("texture", 0);
        block.addProperty("Before", "kept");
        c.format.describe(block.properties);
        ASSERT_EQ(block.properties.size(), static_cast<int>(c.properties.size()) + 1);
        EXPECT_EQ(block.properties[0]->name.getValue(), "Before");
        for (size_t i = 0; i < c.properties.size(); ++i)
        {
            EXPECT_EQ(block.properties[static_cast<int>(i) + 1]->name.getValue(), c.properties[i].first);
            EXPECT_EQ(block.properties[static_cast<int>(i) + 1]->value.getValue(), c.properties[i].second);
        }
    }
}

TEST_F(PixelFormatValues, AFormatMemberOfAStateRoundTrips)
{
    auto format = make<PixelFormat>("PixelFormat");
    ASSERT_TRUE(load(*format, "{colorSpace = \"yuvItu601\", flags = 9, subSampling = \"uyvy422\", componentType = "
                              "\"int16\", compression = \"none\"}"))
        << errors.joinIntoString("\n");
    EXPECT_TRUE(format->equals(PixelFormat(CS::yuvItu601, 9, SS::uyvy422, CT::int16, PC::none)));
    auto copy = make<PixelFormat>("PixelFormat");
    format->copyTo(*copy);
    EXPECT_TRUE(copy->equals(*format));
    EXPECT_EQ(save(*copy), save(*format));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
