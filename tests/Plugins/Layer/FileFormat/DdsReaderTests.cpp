#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "graphics/GLContextTestSupport.h"

#include <Plugins/Layer/FileFormat/DdsPixelFileFormat.h>

#include <graphics/GLFunctions.h>
#include <graphics/TextureUploads.h>

#include <gtest/gtest.h>

#include <squish.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
struct DdsHeader
{
    int width = 0;
    int height = 0;
    const char* fourCC = "DXT1";
    // Written with the mip-count flag when positive.
    int mipMapCount = 0;
    uint32_t caps = 0x1000;
    const char* magic = "DDS ";
};

void putWord(juce::MemoryBlock& bytes, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(offset + i)] = static_cast<char>(value >> (8 * i));
}

// A DDS file: the 128-byte header, then the blocks, or blockBytes zeros.
juce::MemoryBlock ddsFile(const DdsHeader& header, size_t blockBytes, const void* blocks = nullptr)
{
    juce::MemoryBlock bytes(128 + blockBytes, true);
    std::memcpy(bytes.getData(), header.magic, 4);
    putWord(bytes, 4, 124);
    putWord(bytes, 8, 0x1007 | (header.mipMapCount > 0 ? 0x20000u : 0u));
    putWord(bytes, 12, static_cast<uint32_t>(header.height));
    putWord(bytes, 16, static_cast<uint32_t>(header.width));
    putWord(bytes, 28, static_cast<uint32_t>(header.mipMapCount));
    putWord(bytes, 76, 32);
    putWord(bytes, 80, 4);
    std::memcpy(static_cast<char*>(bytes.getData()) + 84, header.fourCC, 4);
    putWord(bytes, 108, header.caps);
    if (blocks != nullptr)
        std::memcpy(static_cast<char*>(bytes.getData()) + 128, blocks, blockBytes);
    return bytes;
}

class DdsReader : public layerplugintest::LayerPluginTest
{
};

// What the reader makes of each file, and the sizes it needs: 256 x 256 is
// 32768 bytes of DXT1 blocks, and 87408 bytes of DXT5 blocks with its 9
// levels down to 1 x 1, however many the header counts.
TEST_F(DdsReader, TheHeaderDecidesWhatTheFileMustHold)
{
    struct Row
    {
        const char* name;
        DdsHeader header;
        size_t blockBytes;
        const char* error;
        int64_t compression;
        int mipMapCount;
    };
    const int64_t none = graphics::PixelCompression::none;
    const int64_t dxt1 = graphics::PixelCompression::s3tcDxt1;
    const int64_t dxt3 = graphics::PixelCompression::s3tcDxt3;
    const int64_t dxt5 = graphics::PixelCompression::s3tcDxt5;
    const Row rows[] = {
        {"DXT1 without mip count", {256, 256, "DXT1"}, 32768, "", dxt1, 0},
        {"DXT1 one byte short", {256, 256, "DXT1"}, 32767, "Invalid DDS Image", none, 0},
        {"DXT5 with 9 levels", {256, 256, "DXT5", 9}, 87408, "", dxt5, 9},
        {"DXT5 with 9 levels one byte short", {256, 256, "DXT5", 9}, 87407, "Invalid DDS Image", none, 0},
        {"DXT5 counting 20 levels", {256, 256, "DXT5", 20}, 87408, "", dxt5, 9},
        {"DXT5 with a count but no flag", {256, 256, "DXT5"}, 65536, "", dxt5, 0},
        {"DXT3 of 6 x 2", {6, 2, "DXT3"}, 32, "", dxt3, 0},
        {"DXT5 of 1 x 1 with 1 level", {1, 1, "DXT5", 1}, 16, "", dxt5, 1},
        {"DXT2", {256, 256, "DXT2"}, 65536, "Invalid DDS Image", none, 0},
        {"no FourCC", {4, 4, "\0\0\0\0"}, 16, "Invalid DDS Image", none, 0},
        {"no magic", {4, 4, "DXT1", 0, 0x1000, "DDS_"}, 8, "DDS header not found", none, 0},
        {"width 0", {0, 4, "DXT1"}, 8, "Invalid DDS Image", none, 0},
        {"height 20000", {4, 20000, "DXT1"}, 40000, "Invalid DDS Image", none, 0},
        {"70000 x 70000", {70000, 70000, "DXT5"}, 16, "Invalid DDS Image", none, 0},
        // 65536 x 65536 of DXT5 is 2^32 bytes: 0 in 32 bits.
        {"a sum that wraps in 32 bits", {65536, 65536, "DXT5"}, 0, "Invalid DDS Image", none, 0},
        {"negative width", {-256, 256, "DXT1"}, 32768, "Invalid DDS Image", none, 0},
    };
    const kavel::DdsPixelFileFormat format;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const juce::MemoryBlock file = ddsFile(row.header, row.blockBytes);
        juce::String error;
        juce::MemoryInputStream stream(file, false);
        const qix::Ref<graphics::Color2dBuffer> buffer(format.readPixels(&stream, error));
        EXPECT_EQ(error, row.error);
        if (row.compression == none)
        {
            EXPECT_EQ(buffer.get(), nullptr);
            continue;
        }
        ASSERT_NE(buffer.get(), nullptr);
        auto* dds = dynamic_cast<kavel::DdsGLColor2dBuffer*>(buffer.get());
        ASSERT_NE(dds, nullptr);
        const graphics::PixelFormat& pixelFormat = dds->getPixelFormat();
        EXPECT_EQ(pixelFormat.getCompression(), row.compression);
        EXPECT_EQ(pixelFormat.getColorSpace(),
                  row.compression == dxt1 ? graphics::PixelColorSpace::rgb : graphics::PixelColorSpace::rgba);
        EXPECT_EQ(pixelFormat.getFlags(), graphics::PixelFormat::bottomToTopFlag);
        EXPECT_EQ(pixelFormat.getComponentType(), qix::BufferComponentType::int8);
        EXPECT_EQ(dds->getWidth(), row.header.width);
        EXPECT_EQ(dds->getHeight(), row.header.height);
        EXPECT_EQ(dds->getMipMapCount(), row.mipMapCount);
        EXPECT_EQ(dds->getBlocksSize(), row.blockBytes);
        EXPECT_EQ(dds->getStorageSize(), row.blockBytes);
        // The blocks are the file's own bytes, after its header.
        const uint8_t* blocks = dds->beginRead();
        ASSERT_NE(blocks, nullptr);
        EXPECT_EQ(std::memcmp(blocks, static_cast<const uint8_t*>(file.getData()) + 128, row.blockBytes), 0);
        dds->endRead(blocks);
    }

    // Fewer bytes than a header: no header.
    for (size_t size : {size_t{0}, size_t{4}, size_t{127}})
    {
        juce::MemoryBlock cut = ddsFile({4, 4, "DXT1"}, 0);
        cut.setSize(size);
        juce::String error;
        EXPECT_EQ(kavel::readDdsImage(cut, error), nullptr);
        EXPECT_EQ(error, "DDS header not found");
    }
    // The caps bit 0x200 leaves the file unread, without a message.
    juce::String error;
    EXPECT_EQ(kavel::readDdsImage(ddsFile({4, 4, "DXT1", 0, 0x1000 | 0x200}, 8), error), nullptr);
    EXPECT_TRUE(error.isEmpty());
    // Without a stream there is no header.
    EXPECT_EQ(format.readPixels(nullptr, error), nullptr);
    EXPECT_EQ(error, "DDS header not found");
}

// The stream is read from its start, wherever it stands.
TEST_F(DdsReader, TheStreamIsReadFromItsStart)
{
    const juce::MemoryBlock file = ddsFile({8, 8, "DXT1"}, 32);
    juce::MemoryInputStream stream(file, false);
    stream.setPosition(50);
    juce::String error;
    const kavel::DdsPixelFileFormat format;
    const qix::Ref<graphics::Color2dBuffer> buffer(format.readPixels(&stream, error));
    ASSERT_NE(buffer.get(), nullptr) << error;
    EXPECT_EQ(buffer->getWidth(), 8);
}

// A real window context of the X server (the suite runs under Xvfb with
// Mesa's llvmpipe), current on the test thread, over the plug-in's libraries.
class DdsUpload : public DdsReader
{
protected:
    void SetUp() override
    {
        DdsReader::SetUp();
        if (!graphicstest::keepServerUp().isOpen())
            GTEST_SKIP() << "no X display";
        system = std::make_unique<graphics::GLXGraphicsSystem>(nullptr, false);
        window.reset(system->createWindow());
        window->configuration.bounds.size.width.setValue(16, false);
        window->configuration.bounds.size.height.setValue(16, false);
        ASSERT_TRUE(window->create(context));
        scope = std::make_unique<graphics::NativeGraphicsContextScope>(system->getNativeContextManager(),
                                                                       window->getNativeContext());
        ASSERT_TRUE(scope->isMadeCurrent());
        gl = &window->getNativeContext()->getGLFunctions();
    }

    void TearDown() override
    {
        if (gl != nullptr && texture != 0)
            gl->deleteTextures(1, &texture);
        scope.reset();
        window.reset();
        system.reset();
        DdsReader::TearDown();
    }

    // The texels of the buffer's base level once uploaded, as RGBA bytes.
    std::vector<uint8_t> uploadAndReadBack(const graphics::Color2dBuffer& buffer)
    {
        gl->genTextures(1, &texture);
        gl->getTextureBindings(graphics::GLFunctions::TextureTarget::texture2d).bindTexture(texture);
        graphics::texImage2D(*gl, 0, buffer);
        EXPECT_EQ(gl->getEntryPoints().GetError(), static_cast<GLenum>(GL_NO_ERROR));
        GLint compressed = 0;
        gl->getTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        EXPECT_EQ(compressed, GL_TRUE);
        std::vector<uint8_t> texels(static_cast<size_t>(buffer.getWidth() * buffer.getHeight() * 4), 0xEE);
        const GLint before = gl->getPixelStore(graphics::GLFunctions::PixelStore::alignment, true);
        gl->pixelStore(graphics::GLFunctions::PixelStore::alignment, true, 1);
        gl->getTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        gl->pixelStore(graphics::GLFunctions::PixelStore::alignment, true, before);
        return texels;
    }

    qix::ExecutionContext context;
    std::unique_ptr<graphics::GLXGraphicsSystem> system;
    std::unique_ptr<graphics::X11GraphicsWindow> window;
    std::unique_ptr<graphics::NativeGraphicsContextScope> scope;
    graphics::GLFunctions* gl = nullptr;
    GLuint texture = 0;
};

// DXT1 and DXT5 files of blocks libsquish made go to OpenGL as they are, and
// the texture holds what libsquish decodes of them, within 1 per channel.
TEST_F(DdsUpload, CompressedTexturesHoldWhatTheBlocksDecodeTo)
{
    const int width = 16;
    const int height = 8;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            rgba.push_back(static_cast<uint8_t>(x * 16));
            rgba.push_back(static_cast<uint8_t>(y * 32));
            rgba.push_back(static_cast<uint8_t>(255 - x * 8 - y * 8));
            rgba.push_back(static_cast<uint8_t>(x < 8 ? 255 : 40 + y * 20));
        }
    struct Row
    {
        const char* fourCC;
        int flags;
    };
    for (const Row& row : {Row{"DXT1", squish::kDxt1}, Row{"DXT5", squish::kDxt5}})
    {
        SCOPED_TRACE(row.fourCC);
        const bool dxt1 = row.flags == squish::kDxt1;
        // DXT1 is opaque: its pictures are made opaque before they are coded.
        std::vector<uint8_t> source = rgba;
        if (dxt1)
            for (size_t i = 3; i < source.size(); i += 4)
                source[i] = 255;
        std::vector<uint8_t> blocks(static_cast<size_t>(squish::GetStorageRequirements(width, height, row.flags)));
        squish::CompressImage(source.data(), width, height, blocks.data(), row.flags);
        std::vector<uint8_t> decoded(rgba.size());
        squish::DecompressImage(decoded.data(), width, height, blocks.data(), row.flags);

        juce::String error;
        const qix::Ref<graphics::Color2dBuffer> buffer(
            kavel::readDdsImage(ddsFile({width, height, row.fourCC}, blocks.size(), blocks.data()), error));
        ASSERT_NE(buffer.get(), nullptr) << error;
        const std::vector<uint8_t> texels = uploadAndReadBack(*buffer);
        int wrong = 0;
        for (size_t i = 0; i < texels.size(); ++i)
            if (std::abs(texels[i] - decoded[i]) > 1 && ++wrong <= 5)
                ADD_FAILURE() << "byte " << i % 4 << " of texel " << i / 4 << ": " << int(texels[i]) << " not "
                              << int(decoded[i]);
        // The picture made it through: squish's decoding is near the source.
        for (size_t i = 0; i < texels.size(); ++i)
            ASSERT_NEAR(texels[i], source[i], 40) << i;
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
