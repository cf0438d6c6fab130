#include "FakeGL.h"
#include "GLContextTestSupport.h"

#include <graphics/ColorBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/PixelFormat.h>
#include <graphics/TextureUploads.h>
#include <graphics/X11GraphicsWindow.h>

#include <cstring>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphics;
using CS = graphics::PixelColorSpace;
using SS = graphics::PixelSubSampling;
using CT = qix::BufferComponentType;
using PC = graphics::PixelCompression;

namespace
{
const PixelFormat rgb8(CS::rgb, 0, SS::none, CT::int8, PC::none);
const PixelFormat rgba8(CS::rgba, 0, SS::none, CT::int8, PC::none);
const PixelFormat dxt5(CS::rgba, 0, SS::none, CT::int8, PC::s3tcDxt5);

// The pixel-store calls a transfer makes, on the counting fake.
class PixelStoreTest : public ::testing::Test
{
protected:
    PixelStoreTest() : table(fake.entries) {}

    std::vector<std::vector<double>> pixelStoreCalls() const
    {
        std::vector<std::vector<double>> found;
        for (const auto& call : fake.calls)
            if (call.name == "PixelStorei")
                found.push_back(call.arguments);
        return found;
    }

    graphicstest::FakeGL fake;
    GLFunctions table;
};

struct AlignmentCase
{
    int64_t rowBytes;
    uint64_t bytesPerPixel;
    int width;
    int alignment;
    // 0: the row length is left alone.
    int rowLength;
};

class PixelStoreCases : public PixelStoreTest, public ::testing::WithParamInterface<AlignmentCase>
{
};

TEST_P(PixelStoreCases, SetsWhatTheRowsNeedAndPutsTheOldValuesBack)
{
    const AlignmentCase& c = GetParam();
    fake.integers[GL_UNPACK_ALIGNMENT] = {4};
    fake.integers[GL_UNPACK_ROW_LENGTH] = {0};
    EXPECT_EQ(GLPixelStoreScope::getAlignmentFor(c.rowBytes), c.alignment);
    {
        GLPixelStoreScope scope(table, false, c.rowBytes, c.width, c.bytesPerPixel);
        EXPECT_EQ(table.getPixelStore(GLFunctions::PixelStore::alignment, false), c.alignment);
        EXPECT_EQ(table.getPixelStore(GLFunctions::PixelStore::rowLength, false), c.rowLength);
    }
    EXPECT_EQ(table.getPixelStore(GLFunctions::PixelStore::alignment, false), 4);
    EXPECT_EQ(table.getPixelStore(GLFunctions::PixelStore::rowLength, false), 0);
    std::vector<std::vector<double>> expected;
    if (c.alignment != 4)
        expected.push_back({GL_UNPACK_ALIGNMENT, static_cast<double>(c.alignment)});
    if (c.rowLength != 0)
        expected.push_back({GL_UNPACK_ROW_LENGTH, static_cast<double>(c.rowLength)});
    if (c.alignment != 4)
        expected.push_back({GL_UNPACK_ALIGNMENT, 4});
    if (c.rowLength != 0)
        expected.push_back({GL_UNPACK_ROW_LENGTH, 0});
    EXPECT_EQ(pixelStoreCalls(), expected);

    // The same layout again reads nothing back from OpenGL.
    fake.calls.clear();
    {
        GLPixelStoreScope again(table, false, c.rowBytes, c.width, c.bytesPerPixel);
    }
    EXPECT_EQ(fake.countReads(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, PixelStoreCases,
                         ::testing::Values(AlignmentCase{12, 3, 4, 4, 0}, AlignmentCase{4100, 4, 1000, 4, 1025},
                                           AlignmentCase{6, 3, 2, 2, 0}, AlignmentCase{7, 1, 7, 1, 0},
                                           AlignmentCase{64, 4, 16, 8, 0}, AlignmentCase{64, 4, 10, 8, 16}));

TEST_F(PixelStoreTest, PackingUsesThePackParameters)
{
    fake.integers[GL_PACK_ALIGNMENT] = {4};
    {
        GLPixelStoreScope scope(table, true, 6, 1, 3);
    }
    EXPECT_EQ(pixelStoreCalls(),
              (std::vector<std::vector<double>>{
                  {GL_PACK_ALIGNMENT, 2}, {GL_PACK_ROW_LENGTH, 2}, {GL_PACK_ALIGNMENT, 4}, {GL_PACK_ROW_LENGTH, 0}}));
}

TEST_F(PixelStoreTest, CompressedFormatsGoThroughTheCompressedCallsOrNowhere)
{
    const std::vector<uint8_t> blocks(16 * 4, 0);
    texImage2D(table, GL_TEXTURE_2D, 0, 8, 8, 0, dxt5, blocks.size(), blocks.data());
    EXPECT_EQ(fake.count("CompressedTexImage2D"), 1u);
    EXPECT_EQ(fake.count("PixelStorei"), 0u);
    texSubImage2D(table, GL_TEXTURE_2D, 0, 0, 0, 8, 8, 0, dxt5, blocks.size(), blocks.data());
    EXPECT_EQ(fake.count("CompressedTexSubImage2D"), 1u);
    texImage3D(table, GL_TEXTURE_3D, 0, 4, 4, 4, 0, dxt5, blocks.size(), blocks.data());
    EXPECT_EQ(fake.count("CompressedTexImage3D"), 1u);
    fake.calls.clear();
    texImage1D(table, GL_TEXTURE_1D, 0, 8, dxt5, blocks.data());
    texSubImage1D(table, GL_TEXTURE_1D, 0, 0, 8, dxt5, blocks.data());
    texSubImage3D(table, GL_TEXTURE_3D, 0, 0, 0, 0, 4, 4, 4, 0, dxt5, blocks.data());
    EXPECT_TRUE(fake.calls.empty()) << fake.calls.front().name;
}

TEST_F(PixelStoreTest, PackedYuvUploadsAsTwoChannelDataIntoAnRgbaTexture)
{
    const PixelFormat uyvy(CS::yuvItu709, 0, SS::uyvy422, CT::int8, PC::none);
    texImage2D(table, GL_TEXTURE_2D, 0, 4, 2, 8, uyvy, 16, nullptr);
    ASSERT_EQ(fake.count("TexImage2D"), 1u);
    for (const auto& call : fake.calls)
        if (call.name == "TexImage2D")
        {
            EXPECT_EQ(call.arguments[2], GL_RGBA8);
            EXPECT_EQ(call.arguments[6], GL_RG);
            EXPECT_EQ(call.arguments[7], GL_UNSIGNED_BYTE);
        }
}

// Mesa's software rasterizers copy only RGBA bytes fast: there the BGRA byte
// forms arrive as RGBA rows; other drivers take them as they are.
TEST_F(PixelStoreTest, BgraBytesGoAsRgbaRowsOnlyToSoftwareRasterizers)
{
    struct Case
    {
        const char* renderer;
        int64_t colorSpace;
        int64_t componentType;
        GLenum format, type;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", CS::bgra, CT::int8, GL_RGBA, GL_UNSIGNED_BYTE},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", CS::argb, CT::int8, GL_RGBA, GL_UNSIGNED_BYTE},
        {"softpipe", CS::bgra, CT::int8, GL_RGBA, GL_UNSIGNED_BYTE},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", CS::bgra, CT::int16, GL_BGRA, GL_UNSIGNED_SHORT},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", CS::rgba, CT::int8, GL_RGBA, GL_UNSIGNED_BYTE},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", CS::bgra, CT::int8, GL_BGRA, GL_UNSIGNED_BYTE},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", CS::argb, CT::int8, GL_BGRA,
         GL_UNSIGNED_INT_8_8_8_8},
    };
    const std::vector<uint8_t> pixels(4 * 2 * 4, 7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        SCOPED_TRACE(c.colorSpace);
        graphicstest::FakeGL driver;
        driver.strings[GL_RENDERER] = c.renderer;
        GLFunctions functions(driver.entries);
        const PixelFormat format(c.colorSpace, 0, SS::none, c.componentType, PC::none);
        texImage2D(functions, GL_TEXTURE_2D, 0, 4, 2, 16, format, pixels.size(), pixels.data());
        texSubImage2D(functions, GL_TEXTURE_2D, 0, 0, 0, 4, 2, 16, format, pixels.size(), pixels.data());
        ASSERT_EQ(driver.count("TexImage2D"), 1u);
        for (const auto& call : driver.calls)
            if (call.name == "TexImage2D" || call.name == "TexSubImage2D")
            {
                // Format and type follow the size (and the border) in both.
                EXPECT_EQ(call.arguments[6], c.format) << call.name;
                EXPECT_EQ(call.arguments[7], c.type) << call.name;
            }
    }
}

// Four floats, read as a plain byte buffer.
class FloatBuffer : public qix::Buffer
{
public:
    uint64_t getDataSize() const override { return sizeof values; }
    const void* beginRead() const override
    {
        ++reads;
        return values;
    }
    bool endRead() const override
    {
        ++ends;
        return true;
    }
    void* beginReadWrite() override { return values; }

    float values[4] = {0.5f, 1.0f, 1.5f, 2.0f};
    mutable int reads = 0, ends = 0;
};

TEST_F(PixelStoreTest, FloatsUploadAsOneRedTexelEach)
{
    FloatBuffer floats;
    texImage1D(table, 0, floats);
    ASSERT_EQ(fake.count("TexImage1D"), 1u);
    for (const auto& call : fake.calls)
        if (call.name == "TexImage1D")
        {
            EXPECT_EQ(call.arguments[0], GL_TEXTURE_1D);
            EXPECT_EQ(call.arguments[2], GL_R32F);
            EXPECT_EQ(call.arguments[3], 4);
            EXPECT_EQ(call.arguments[5], GL_RED);
            EXPECT_EQ(call.arguments[6], GL_FLOAT);
        }
    EXPECT_EQ(floats.reads, 1);
    EXPECT_EQ(floats.ends, 1);
}

TEST_F(PixelStoreTest, CubeMapFacesAreAllocatedInOrder)
{
    allocateCubeMapFaces(table, 0, 16, rgba8);
    std::vector<double> faces;
    for (const auto& call : fake.calls)
        if (call.name == "TexImage2D")
            faces.push_back(call.arguments[0]);
    EXPECT_EQ(faces, (std::vector<double>{GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                                          GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                                          GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}));
}

TEST_F(PixelStoreTest, MipmapsFromALaterLevelGoThroughTheBaseLevel)
{
    generateMipmaps(table, GL_TEXTURE_2D, 0);
    EXPECT_EQ(fake.count("TexParameterIiv"), 0u);
    EXPECT_EQ(fake.count("GenerateMipmap"), 1u);
    fake.calls.clear();
    generateMipmaps(table, GL_TEXTURE_2D, 2);
    ASSERT_EQ(fake.calls.size(), 3u);
    EXPECT_EQ(fake.calls[0].name, "TexParameterIiv");
    EXPECT_EQ(fake.calls[1].name, "GenerateMipmap");
    EXPECT_EQ(fake.calls[2].name, "TexParameterIiv");
}

struct MipCase
{
    int width, height;
    int levels;
    uint64_t bytes;
};

class MipChainCases : public ::testing::TestWithParam<MipCase>
{
};

TEST_P(MipChainCases, CountsEveryLevelDownToOnePixel)
{
    const MipCase& c = GetParam();
    int levels = -1;
    EXPECT_EQ(getMipChainSize2D(rgba8, c.width, c.height, c.width * 4, true, levels), c.bytes);
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(getMipChainSize2D(rgba8, c.width, c.height, c.width * 4, false, levels),
              static_cast<uint64_t>(c.width) * c.height * 4);
    EXPECT_EQ(levels, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MipChainCases,
                         ::testing::Values(MipCase{1, 1, 0, 4}, MipCase{8, 2, 3, 4 * (16 + 4 + 2 + 1)},
                                           MipCase{4, 4, 2, 4 * (16 + 4 + 1)}, MipCase{1, 8, 3, 4 * (8 + 4 + 2 + 1)}));

TEST(MipChainSizes, OneAndThreeDimensions)
{
    int levels = -1;
    EXPECT_EQ(getMipChainSize1D(rgb8, 8, true, levels), 3u * (8 + 4 + 2 + 1));
    EXPECT_EQ(levels, 3);
    EXPECT_EQ(getMipChainSize1D(dxt5, 8, true, levels), 0u) << "compressed rows have no size";
    EXPECT_EQ(getMipChainSize3D(rgba8, 4, 4, 2, 16, 64, true, levels), 4u * (32 + 4 + 1));
    EXPECT_EQ(levels, 2);
    EXPECT_EQ(getMipChainSize3D(rgba8, 4, 4, 2, 16, 64, false, levels), 128u);
    EXPECT_EQ(levels, 0);
}

// Uploads on a real context, read back.
class TextureUploadTest : public graphicstest::CurrentWindowTest
{
protected:
    void TearDown() override
    {
        if (gl != nullptr && !textures.empty())
            gl->deleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        CurrentWindowTest::TearDown();
    }

    // A new texture for each target: a name keeps the target it was first bound to.
    void bind(GLenum target)
    {
        gl->genTextures(1, &texture);
        textures.push_back(texture);
        const auto which = target == GL_TEXTURE_1D   ? GLFunctions::TextureTarget::texture1d
                           : target == GL_TEXTURE_3D ? GLFunctions::TextureTarget::texture3d
                                                     : GLFunctions::TextureTarget::texture2d;
        gl->getTextureBindings(which).bindTexture(texture);
    }

    std::vector<uint8_t> readBack(GLenum target, size_t bytes)
    {
        std::vector<uint8_t> pixels(bytes, 0xEE);
        const GLint before = gl->getPixelStore(GLFunctions::PixelStore::alignment, true);
        gl->pixelStore(GLFunctions::PixelStore::alignment, true, 1);
        gl->getTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl->pixelStore(GLFunctions::PixelStore::alignment, true, before);
        return pixels;
    }

    GLint unpack(GLenum pname)
    {
        GLint value = -1;
        gl->getIntegerv(pname, &value);
        return value;
    }

    GLuint texture = 0;
    std::vector<GLuint> textures;
};

// Rows with padding at their end: 3 pixels of 4 bytes in rows of 20 bytes.
TEST_F(TextureUploadTest, PaddedRowsArriveWithoutTheirPaddingInEveryDimension)
{
    const int width = 3, height = 2, depth = 2;
    const int rowBytes = 20;
    std::vector<uint8_t> source(static_cast<size_t>(rowBytes * height * depth), 0xAB);
    for (int slice = 0; slice < height * depth; ++slice)
        for (int i = 0; i < width * 4; ++i)
            source[static_cast<size_t>(slice * rowBytes + i)] = static_cast<uint8_t>(slice * 16 + i);
    auto expectedRows = [&](int rows) {
        std::vector<uint8_t> expected;
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < width * 4; ++i)
                expected.push_back(static_cast<uint8_t>(r * 16 + i));
        return expected;
    };
    const GLint alignmentBefore = unpack(GL_UNPACK_ALIGNMENT);

    bind(GL_TEXTURE_2D);
    texImage2D(*gl, GL_TEXTURE_2D, 0, width, height, rowBytes, rgba8, source.size(), source.data());
    EXPECT_EQ(readBack(GL_TEXTURE_2D, width * height * 4), expectedRows(height));

    bind(GL_TEXTURE_3D);
    texImage3D(*gl, GL_TEXTURE_3D, 0, width, height, depth, rowBytes, rgba8, source.size(), source.data());
    EXPECT_EQ(readBack(GL_TEXTURE_3D, width * height * depth * 4), expectedRows(height * depth));

    bind(GL_TEXTURE_1D);
    texImage1D(*gl, GL_TEXTURE_1D, 0, width, rgba8, source.data());
    EXPECT_EQ(readBack(GL_TEXTURE_1D, width * 4), expectedRows(1));

    EXPECT_EQ(unpack(GL_UNPACK_ALIGNMENT), alignmentBefore);
    EXPECT_EQ(unpack(GL_UNPACK_ROW_LENGTH), 0);
    EXPECT_EQ(gl->getEntryPoints().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureUploadTest, SubImagesAndColourBuffersLandAtTheirPlace)
{
    bind(GL_TEXTURE_2D);
    OwnedColor2dBuffer buffer(rgb8, 2, 2, 8); // rows of 6 bytes padded to 8
    uint8_t* pixels = buffer.beginWrite();
    const uint8_t values[16] = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0};
    std::memcpy(pixels, values, sizeof values);
    buffer.endWrite(pixels);
    texImage2D(*gl, 0, buffer);
    EXPECT_EQ(readBack(GL_TEXTURE_2D, 16),
              (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255}));

    const uint8_t one[4] = {1, 2, 3, 4};
    texSubImage2D(*gl, GL_TEXTURE_2D, 0, 1, 1, 1, 1, 4, rgba8, 4, one);
    const auto after = readBack(GL_TEXTURE_2D, 16);
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 12, after.end()), (std::vector<uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(gl->getEntryPoints().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The same texels whatever byte order the pixels come in, in images larger
// than one converted band, with padded rows, whole and in part.
TEST_F(TextureUploadTest, EveryByteOrderArrivesAsTheSameTexels)
{
    struct Order
    {
        int64_t colorSpace;
        // Where red, green, blue and alpha lie in a pixel's four bytes.
        int red, green, blue, alpha;
    };
    const Order orders[] = {{CS::rgba, 0, 1, 2, 3}, {CS::bgra, 2, 1, 0, 3}, {CS::argb, 1, 2, 3, 0}};
    const int width = 300, height = 257, depth = 2;
    const int64_t rowBytes = width * 4 + 12;
    std::vector<uint8_t> source(static_cast<size_t>(rowBytes * height * depth), 0xAB);
    for (size_t i = 0; i < source.size(); ++i)
        if (static_cast<int64_t>(i) % rowBytes < width * 4)
            source[i] = static_cast<uint8_t>(i * 31 + i / 4093);
    for (const auto& order : orders)
    {
        SCOPED_TRACE(order.colorSpace);
        const PixelFormat format(order.colorSpace, 0, SS::none, CT::int8, PC::none);
        auto expected = [&](int rows, int firstRow, int64_t stride) {
            std::vector<uint8_t> texels;
            for (int r = firstRow; r < firstRow + rows; ++r)
                for (int x = 0; x < width; ++x)
                {
                    const uint8_t* p = source.data() + r * stride + x * 4;
                    texels.insert(texels.end(), {p[order.red], p[order.green], p[order.blue], p[order.alpha]});
                }
            return texels;
        };

        bind(GL_TEXTURE_2D);
        texImage2D(*gl, GL_TEXTURE_2D, 0, width, height, rowBytes, format, source.size(), source.data());
        EXPECT_EQ(readBack(GL_TEXTURE_2D, static_cast<size_t>(width * height * 4)), expected(height, 0, rowBytes));
        // The second slice's rows, written over rows 1 to 256.
        texSubImage2D(*gl, GL_TEXTURE_2D, 0, 0, 1, width, height - 1, rowBytes, format, source.size(),
                      source.data() + height * rowBytes);
        auto whole = expected(1, 0, rowBytes);
        const auto moved = expected(height - 1, height, rowBytes);
        whole.insert(whole.end(), moved.begin(), moved.end());
        EXPECT_EQ(readBack(GL_TEXTURE_2D, static_cast<size_t>(width * height * 4)), whole);

        bind(GL_TEXTURE_3D);
        texImage3D(*gl, GL_TEXTURE_3D, 0, width, height, depth, rowBytes, format, source.size(), source.data());
        EXPECT_EQ(readBack(GL_TEXTURE_3D, static_cast<size_t>(width * height * depth * 4)),
                  expected(height * depth, 0, rowBytes));

        bind(GL_TEXTURE_1D);
        texImage1D(*gl, GL_TEXTURE_1D, 0, width, format, source.data());
        EXPECT_EQ(readBack(GL_TEXTURE_1D, static_cast<size_t>(width * 4)), expected(1, 0, rowBytes));
    }
    EXPECT_EQ(unpack(GL_UNPACK_ALIGNMENT), 4) << "left as found";
    EXPECT_EQ(unpack(GL_UNPACK_ROW_LENGTH), 0);
    EXPECT_EQ(gl->getEntryPoints().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureUploadTest, ACompressedImageIsAccepted)
{
    bind(GL_TEXTURE_2D);
    const std::vector<uint8_t> blocks(16 * 4, 0);
    texImage2D(*gl, GL_TEXTURE_2D, 0, 8, 8, 0, dxt5, blocks.size(), blocks.data());
    EXPECT_EQ(gl->getEntryPoints().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint compressed = 0;
    gl->getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
    EXPECT_EQ(compressed, GL_TRUE);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
