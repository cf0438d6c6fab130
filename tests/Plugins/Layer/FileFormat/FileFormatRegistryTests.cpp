#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/FileFormat/ImageTestFiles.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/FileFormat/DeclaredFileFormats.h>
#include <Plugins/Layer/FileFormat/DummyFileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
class FileFormatRegistry : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-format-test-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        LayerPluginTest::TearDown();
    }

    juce::File folder;
};

const sdktest::CatalogueRow fileFormatRows[] = {
    {"DdsGLColor2dBuffer", "Color2dBuffer"},
    {"DdsPixelFileFormat", "PixelFileFormat"},
    {"TdiIffPixelFileFormat", "PixelFileFormat"},
    {"FreeImageColor2dBuffer", "Color2dBuffer"},
    {"FreeImagePixelFileFormat", "PixelFileFormat"},
    {"LibTiffColor2dBuffer", "Color2dBuffer"},
    {"TiffPixelFileFormat", "PixelFileFormat"},
    {"JucePixelFileFormat", "PixelFileFormat"},
    {"TextFileFormat", "FileFormat(String)"},
    {"CubeLutFileFormat", "FileFormat(Color3dBuffer)"},
    {"LookLutFileFormat", "FileFormat(Color3dBuffer)"},
};

TEST_F(FileFormatRegistry, DeclaresItsElevenClassesInOrderAndNoneResolvesAfterTearDown)
{
    qix::Library* formats = layerplugintest::layerModule("FileFormat");
    ASSERT_NE(formats, nullptr);
    sdktest::expectCatalogueRows(*formats, fileFormatRows);

    layerplugintest::removeLayerPlugin(qix::TopLevelLibrary::getInstance());
    for (const sdktest::CatalogueRow& row : fileFormatRows)
        EXPECT_EQ(qix::findClass(row.name), nullptr) << row.name;
}

// Each format's name and extensions, as the format table gives them.
TEST_F(FileFormatRegistry, EachFormatHasItsNameAndExtensions)
{
    struct Row
    {
        const char* className;
        const char* name;
        juce::StringArray extensions;
    };
    const Row rows[] = {
        {"DdsPixelFileFormat", "Direct Draw Surface", {"dds"}},
        {"TdiIffPixelFileFormat", "TDI Explore IFF", {"iff"}},
        {"FreeImagePixelFileFormat",
         "FreeImage",
         {"bmp", "ico", "tga", "gif", "pcx", "psd", "xpm", "xbm", "j2k", "j2c", "jp2", "exr", "hdr", "tif", "tiff",
          "png"}},
        {"TiffPixelFileFormat", "TIFF", {"iff"}},
        {"JucePixelFileFormat", "Juce's Image Loader", {"jpg", "jpe", "jpeg"}},
        {"TextFileFormat", "TextFileFormat", {"txt", "nfo", "xnfo"}},
        {"CubeLutFileFormat", "CubeLutFileFormat", {"cube"}},
        {"LookLutFileFormat", "LookLutFileFormat", {"look"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.className);
        const auto format = layerplugintest::makeByName<kavel::FileFormat>(row.className);
        ASSERT_NE(format.get(), nullptr);
        EXPECT_EQ(format->getFormatName(), row.name);
        EXPECT_EQ(format->getExtensions(), row.extensions);
    }
}

// The formats whose readers are not written yet, and the text format, accept
// no file, even one that holds what they would read, and read nothing.
TEST_F(FileFormatRegistry, TheDeclaredReadersAndTheTextFormatRefuseEveryFile)
{
    struct Row
    {
        const char* className;
        const char* fileName;
        juce::MemoryBlock bytes;
    };
    const juce::MemoryBlock png =
        imagetest::saveWithFreeImage(imagetest::makeBitmap(2, 2, 24,
                                                           [](int, int) {
                                                               return imagetest::Rgba{1, 2, 3, 255};
                                                           })
                                         .get(),
                                     FIF_PNG);
    juce::MemoryBlock dds(128, true);
    std::memcpy(dds.getData(), "DDS ", 4);
    juce::MemoryBlock tiff;
    tiff.append("II*\0", 4);
    tiff.append("abcdefgh", 8);
    juce::MemoryBlock iff;
    iff.append("FORM\0\0\0\x04"
               "CIMG",
               12);
    juce::MemoryBlock text;
    text.append("some words\n", 11);
    const Row rows[] = {
        {"DdsPixelFileFormat", "a.dds", dds},   {"TdiIffPixelFileFormat", "a.iff", iff},
        {"TiffPixelFileFormat", "b.iff", tiff}, {"TextFileFormat", "a.txt", text},
        {"TextFileFormat", "a.nfo", text},      {"CubeLutFileFormat", "a.cube", text},
        {"LookLutFileFormat", "a.look", text},  {"DdsPixelFileFormat", "png.dds", png},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(juce::String(row.className) + " " + row.fileName);
        const juce::File native = folder.getChildFile(row.fileName);
        ASSERT_TRUE(imagetest::writeFile(native, row.bytes));
        const auto format = layerplugintest::makeByName<kavel::FileFormat>(row.className);
        ASSERT_NE(format.get(), nullptr);
        const std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(native));
        ASSERT_NE(file, nullptr);
        EXPECT_FALSE(format->canConvertFile(*file));
        qix::ExecutionContext context;
        kavel::FileFormatInput input(*file, &context);
        EXPECT_FALSE(format->canRead(input));
        const qix::Ref<qix::Object> read(format->read(input));
        EXPECT_EQ(read.get(), nullptr);
        // Nothing reads such a file: it stays a plain data file.
        EXPECT_EQ(dynamic_cast<kavel::ImageFile*>(file.get()), nullptr);
    }
}

// The buffers the class factories make are empty.
TEST_F(FileFormatRegistry, TheColourBuffersMadeByTheirClassesAreEmpty)
{
    for (const char* name : {"DdsGLColor2dBuffer", "FreeImageColor2dBuffer", "LibTiffColor2dBuffer"})
    {
        SCOPED_TRACE(name);
        const auto buffer = layerplugintest::makeByName<graphics::Color2dBuffer>(name);
        ASSERT_NE(buffer.get(), nullptr);
        EXPECT_TRUE(buffer->isEmpty());
        EXPECT_EQ(buffer->getWidth(), 0);
        EXPECT_EQ(buffer->getHeight(), 0);
        EXPECT_EQ(buffer->beginRead(), nullptr);
        EXPECT_TRUE(buffer->getPixelFormat().equals(graphics::PixelFormat()));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
