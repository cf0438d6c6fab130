#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/FileFormat/ImageTestFiles.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/FileFormat/DummyFileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileKinds.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <cstring>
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

// The errors told to a context.
struct ErrorList : qix::ExecutionContextView
{
    explicit ErrorList(juce::StringArray& target) : errors(target) {}
    void error(const juce::String& text) override { errors.add(text); }
    juce::StringArray& errors;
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

// Each format asks the file's kept input stream: DDS for its magic, TDI
// Explore IFF for an image group first, TIFF for its byte-order signature,
// the look-up table formats only that the file is there; the text format
// accepts nothing.
TEST_F(FileFormatRegistry, EachFormatRecognisesItsFilesFromTheirFirstBytes)
{
    struct Row
    {
        const char* className;
        const char* fileName;
        juce::MemoryBlock bytes;
        bool accepted;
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
    juce::MemoryBlock shortDds(dds.getData(), 100);
    const auto bytesOf = [](const char* text, size_t size) { return juce::MemoryBlock(text, size); };
    const juce::MemoryBlock text = bytesOf("some words\n", 11);
    const Row rows[] = {
        {"DdsPixelFileFormat", "a.dds", dds, true},
        {"DdsPixelFileFormat", "short.dds", shortDds, false},
        {"DdsPixelFileFormat", "png.dds", png, false},
        {"TdiIffPixelFileFormat", "a.iff",
         bytesOf("FOR4\0\0\0\x04"
                 "CIMG",
                 12),
         true},
        {"TdiIffPixelFileFormat", "form.iff",
         bytesOf("FORM\0\0\0\x04"
                 "CIMG",
                 12),
         true},
        {"TdiIffPixelFileFormat", "tiles.iff",
         bytesOf("FOR4\0\0\0\x04"
                 "TBMP",
                 12),
         false},
        {"TdiIffPixelFileFormat", "data.iff",
         bytesOf("TBHD\0\0\0\x04"
                 "CIMG",
                 12),
         false},
        {"TdiIffPixelFileFormat", "long.iff",
         bytesOf("FOR4\0\0\0\x40"
                 "CIMG",
                 12),
         false},
        {"TiffPixelFileFormat", "intel.iff", bytesOf("II*\0abcdefgh", 12), true},
        {"TiffPixelFileFormat", "motorola.iff", bytesOf("MM\0*abcdefgh", 12), true},
        {"TiffPixelFileFormat", "not.iff", bytesOf("II\0*abcdefgh", 12), false},
        {"CubeLutFileFormat", "a.cube", text, true},
        {"LookLutFileFormat", "a.look", text, true},
        {"TextFileFormat", "a.txt", text, false},
        {"TextFileFormat", "a.nfo", text, false},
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
        EXPECT_EQ(format->canConvertFile(*file), row.accepted);
        qix::ExecutionContext context;
        kavel::FileFormatInput input(*file, &context);
        EXPECT_EQ(format->canRead(input), row.accepted);
        // The stream stays open with the input, where it was.
        if (juce::InputStream* stream = input.getStream())
        {
            EXPECT_EQ(stream->getPosition(), 0);
            EXPECT_EQ(input.getStream(), stream);
        }
    }
}

// A failed read of an image file names the file and the reader's reason,
// when it has one.
TEST_F(FileFormatRegistry, AFailedImageReadNamesTheFileAndTheReason)
{
    struct Row
    {
        const char* className;
        const char* fileName;
        juce::MemoryBlock bytes;
        const char* message;
    };
    juce::MemoryBlock dxt2(128 + 64, true);
    std::memcpy(dxt2.getData(), "DDS ", 4);
    std::memcpy(static_cast<char*>(dxt2.getData()) + 84, "DXT2", 4);
    const Row rows[] = {
        {"DdsPixelFileFormat", "bad.dds", dxt2, "Could not load pixels from bad.dds : Invalid DDS Image"},
        {"DdsPixelFileFormat", "none.dds", juce::MemoryBlock("DDX ", 4),
         "Could not load pixels from none.dds : DDS header not found"},
        {"TiffPixelFileFormat", "bad.iff", juce::MemoryBlock("II*\0abcdefgh", 12),
         "Could not load pixels from bad.iff : Unable to open TIFF for reading"},
        {"TdiIffPixelFileFormat", "empty.iff",
         juce::MemoryBlock("FOR4\0\0\0\x04"
                           "CIMG",
                           12),
         "Could not load pixels from empty.iff"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.fileName);
        const juce::File native = folder.getChildFile(row.fileName);
        ASSERT_TRUE(imagetest::writeFile(native, row.bytes));
        const auto format = layerplugintest::makeByName<kavel::FileFormat>(row.className);
        ASSERT_NE(format.get(), nullptr);
        const std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(native));
        ASSERT_NE(file, nullptr);
        juce::StringArray errors;
        qix::ExecutionContext context;
        context.addView(new ErrorList(errors));
        kavel::FileFormatInput input(*file, &context);
        const qix::Ref<qix::Object> read(format->read(input));
        EXPECT_EQ(read.get(), nullptr);
        EXPECT_EQ(errors, juce::StringArray(row.message));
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
