#include "Plugins/Layer/FileFormat/ImageTestFiles.h"
#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "qix/ProgramTestSupport.h"

#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>
#include <Plugins/Layer/FileFormat/JucePixelFileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileKinds.h>

#include <graphics/JuceImageColor2dBuffer.h>

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using imagetest::Rgba;

// The plug-in started (FreeImage with it) and a temporary folder.
class ImageReaders : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-reader-test-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        LayerPluginTest::TearDown();
    }

    // What the reader makes of the bytes, over a memory stream.
    static qix::Ref<graphics::Color2dBuffer> read(const kavel::PixelFileFormat& format, const juce::MemoryBlock& bytes,
                                                  juce::String& error)
    {
        juce::MemoryInputStream stream(bytes, false);
        return qix::Ref<graphics::Color2dBuffer>(format.readPixels(&stream, error));
    }

    // The pixel at column x of row y counted from the top, as red, green,
    // blue and alpha (255 without alpha), from a grey, bgr, bgra buffer.
    static Rgba pixelAt(const graphics::Color2dBuffer& buffer, int x, int y)
    {
        const graphics::PixelFormat& format = buffer.getPixelFormat();
        const int row = format.isBottomToTop() ? buffer.getHeight() - 1 - y : y;
        const uint8_t* base = buffer.beginRead();
        const uint8_t* p = base + row * buffer.getRowSize() + x * buffer.getBytesPerPixel();
        Rgba result{};
        switch (format.getColorSpace())
        {
            case graphics::PixelColorSpace::grayScale: result = {p[0], p[0], p[0], 255}; break;
            case graphics::PixelColorSpace::bgr: result = {p[2], p[1], p[0], 255}; break;
            case graphics::PixelColorSpace::bgra: result = {p[2], p[1], p[0], p[3]}; break;
            default: result = {-1, -1, -1, -1};
        }
        buffer.endRead(base);
        return result;
    }

    juce::File folder;
};

// Distinct colours, different along both axes.
Rgba colourAt(int x, int y)
{
    return {40 + x * 60, 30 + y * 70, 200 - x * 20 - y * 30, 255 - y * 100};
}

// FreeImage bitmaps of each kind, written as files and read back: the
// buffers' formats, sizes, padded rows and pixels, rows bottom to top.
TEST_F(ImageReaders, FreeImageKeepsGreyBgrAndBgraAndConvertsEverythingElseToBgra)
{
    struct Row
    {
        const char* name;
        juce::MemoryBlock bytes;
        int64_t colorSpace;
        int64_t rowSize;
        // The colour expected of the function's colour: grey and opaque
        // formats lose what they do not hold.
        std::function<Rgba(const Rgba&)> expected;
    };
    const int width = 3;
    const int height = 2;
    const auto grey = [](const Rgba& c) { return Rgba{c[0], c[0], c[0], 255}; };
    const auto opaque = [](const Rgba& c) { return Rgba{c[0], c[1], c[2], 255}; };
    const auto same = [](const Rgba& c) { return c; };
    const Row rows[] = {
        {"8-bit grey PNG",
         imagetest::saveWithFreeImage(imagetest::makeBitmap(width, height, 8, colourAt).get(), FIF_PNG),
         graphics::PixelColorSpace::grayScale, 4, grey},
        {"24-bit PNG", imagetest::saveWithFreeImage(imagetest::makeBitmap(width, height, 24, colourAt).get(), FIF_PNG),
         graphics::PixelColorSpace::bgr, 12, opaque},
        {"32-bit PNG", imagetest::saveWithFreeImage(imagetest::makeBitmap(width, height, 32, colourAt).get(), FIF_PNG),
         graphics::PixelColorSpace::bgra, 12, same},
        {"24-bit BMP", imagetest::saveWithFreeImage(imagetest::makeBitmap(width, height, 24, colourAt).get(), FIF_BMP),
         graphics::PixelColorSpace::bgr, 12, opaque},
        {"32-bit Targa",
         imagetest::saveWithFreeImage(imagetest::makeBitmap(width, height, 32, colourAt).get(), FIF_TARGA),
         graphics::PixelColorSpace::bgra, 12, same},
        {"16-bit grey PNG",
         imagetest::saveWithFreeImage(imagetest::makeGrey16Bitmap(width, height, colourAt).get(), FIF_PNG),
         graphics::PixelColorSpace::bgra, 12, grey},
        {"palette GIF",
         imagetest::saveWithFreeImage(imagetest::makePaletteBitmap(width, height, colourAt).get(), FIF_GIF),
         graphics::PixelColorSpace::bgra, 12, opaque},
    };
    const kavel::FreeImagePixelFileFormat format;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.bytes.isEmpty());
        juce::String error;
        const qix::Ref<graphics::Color2dBuffer> buffer = read(format, row.bytes, error);
        ASSERT_NE(buffer.get(), nullptr) << error;
        EXPECT_TRUE(error.isEmpty()) << error;
        const graphics::PixelFormat& pixelFormat = buffer->getPixelFormat();
        EXPECT_EQ(pixelFormat.getColorSpace(), row.colorSpace);
        EXPECT_TRUE(pixelFormat.isBottomToTop());
        EXPECT_FALSE(pixelFormat.isPremultiplied());
        EXPECT_EQ(pixelFormat.getComponentType(), qix::BufferComponentType::int8);
        EXPECT_FALSE(pixelFormat.isCompressed());
        EXPECT_EQ(buffer->getWidth(), width);
        EXPECT_EQ(buffer->getHeight(), height);
        EXPECT_EQ(buffer->getRowSize(), row.rowSize);
        EXPECT_GE(buffer->getStorageSize(), static_cast<uint64_t>(row.rowSize * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const Rgba wanted = row.expected(colourAt(x, y));
                const Rgba got = pixelAt(*buffer, x, y);
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(got[c], wanted[c], 1) << "pixel " << x << ", " << y << " channel " << c;
            }
    }
}

juce::MemoryBlock fromHex(const char* text)
{
    juce::MemoryBlock bytes;
    bytes.loadFromHexString(text);
    return bytes;
}

// Reads that fail say why and give no buffer.
TEST_F(ImageReaders, FailedReadsGiveTheirMessageAndNoBuffer)
{
    struct Row
    {
        const char* name;
        const kavel::PixelFileFormat* format;
        juce::MemoryBlock bytes;
        const char* message;
    };
    const kavel::FreeImagePixelFileFormat freeImage;
    const kavel::JucePixelFileFormat juceLoader;
    const char noImage[] = "these bytes are no picture of any known kind, only words";
    const juce::MemoryBlock words(noImage, sizeof noImage);
    juce::MemoryBlock truncatedPng =
        imagetest::saveWithFreeImage(imagetest::makeBitmap(8, 8, 24, colourAt).get(), FIF_PNG);
    truncatedPng.setSize(40);
    // Damaged files that once broke JUCE's decoders over the system's
    // libraries: a PNG cut inside a header chunk whose name and check sum are
    // wrong, and a JPEG with a few bytes changed.
    const juce::MemoryBlock damagedPng = fromHex("89504e470d0a1a0a0000000d4848445200000008000050060802");
    const juce::MemoryBlock damagedJpeg =
        fromHex("ffd8ffe000104a46494600010200000100010000fffe00104c61766335392e33372e31303000ffdb0043000804040404"
                "040505050505050606060606060606060606060607070708080807070706060707080808080909090808080809090a0a"
                "0a0c0c0b0b000e0e111114ffc4006c00010100000000ff00000000009800000002040101010100000000000000000000"
                "000000040205100002020202030101000000000000000003020504120107140006b57534110401040103020701010000"
                "00000000000402030601051412111300b67476b53615342607ffc00011080006000803011200021200031200ffda000c"
                "03010002110311003f0097898984740bc614b78d52efa428357f5d05a7debb714e958817b0644bec010af6d50790c236"
                "652e3a5d0e10fe18ff00d1e35fa727e1ca5e80788d92e3981fb52a4e971584ad5aa45a23044b28ced2d789d8807aee20"
                "2e5592e10fbdb69ae6e95132fcffe51e7a75ee18cef624637f611c1961848c5991f65e75e42b7927e9a399578724d06c"
                "64316431a11896a9463fd32000d2976b6a5c6d127f9142bd2b7e1093f7ffd9");
    const Row rows[] = {
        {"words through FreeImage", &freeImage, words, "Unknown image format"},
        {"no bytes through FreeImage", &freeImage, {}, "Unknown image format"},
        // Floating-point pictures do not convert to 8-bit BGRA.
        {"HDR", &freeImage, imagetest::saveWithFreeImage(imagetest::makeFloatBitmap(4, 2, 0.5f).get(), FIF_HDR),
         "Unable to load bitmap"},
        {"truncated PNG", &freeImage, truncatedPng, "Unable to load bitmap"},
        {"words through JUCE", &juceLoader, words, "Unable to load image from stream"},
        {"no bytes through JUCE", &juceLoader, {}, "Unable to load image from stream"},
        {"truncated PNG through JUCE", &juceLoader, truncatedPng, "Unable to load image from stream"},
        {"damaged PNG through JUCE", &juceLoader, damagedPng, "Unable to load image from stream"},
        {"damaged JPEG through JUCE", &juceLoader, damagedJpeg, "Unable to load image from stream"},
        // Taller or wider than the engine's largest side: refused from the header.
        {"PNG of 20000 x 10", &freeImage,
         imagetest::saveWithFreeImage(imagetest::makeBitmap(20000, 10, 8, colourAt).get(), FIF_PNG),
         "Unable to load bitmap"},
        {"PNG of 10 x 20000", &freeImage,
         imagetest::saveWithFreeImage(imagetest::makeBitmap(10, 20000, 8, colourAt).get(), FIF_PNG),
         "Unable to load bitmap"},
        {"JPEG of 20000 x 10", &juceLoader, imagetest::saveJpegWithJuce(imagetest::makeJuceImage(20000, 10, colourAt)),
         "Unable to load image from stream"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        juce::String error;
        const qix::Ref<graphics::Color2dBuffer> buffer = read(*row.format, row.bytes, error);
        EXPECT_EQ(buffer.get(), nullptr);
        EXPECT_EQ(error, row.message);
    }

    // Without a stream there is an error, and nothing else.
    for (const kavel::PixelFileFormat* format : {static_cast<const kavel::PixelFileFormat*>(&freeImage),
                                                 static_cast<const kavel::PixelFileFormat*>(&juceLoader)})
    {
        juce::String error;
        EXPECT_EQ(format->readPixels(nullptr, error), nullptr);
        EXPECT_TRUE(error.isNotEmpty());
    }
}

// The largest side the engine takes is read; the header checks change the
// stream's position of nothing.
TEST_F(ImageReaders, ImagesOfTheLargestSideAreRead)
{
    const kavel::FreeImagePixelFileFormat freeImage;
    const kavel::JucePixelFileFormat juceLoader;
    juce::String error;
    const qix::Ref<graphics::Color2dBuffer> png = read(
        freeImage, imagetest::saveWithFreeImage(imagetest::makeBitmap(16384, 2, 8, colourAt).get(), FIF_PNG), error);
    ASSERT_NE(png.get(), nullptr) << error;
    EXPECT_EQ(png->getWidth(), 16384);
    const qix::Ref<graphics::Color2dBuffer> jpeg =
        read(juceLoader, imagetest::saveJpegWithJuce(imagetest::makeJuceImage(8, 16384, colourAt)), error);
    ASSERT_NE(jpeg.get(), nullptr) << error;
    EXPECT_EQ(jpeg->getHeight(), 16384);
}

// The header sizes the JUCE reader checks, and JPEG segments before the frame.
TEST_F(ImageReaders, TheClaimedSizeComesFromTheFrameOfAJpegAndTheHeaderOfAPngOrGif)
{
    const juce::MemoryBlock jpeg = imagetest::saveJpegWithJuce(imagetest::makeJuceImage(21, 13, colourAt));
    const juce::MemoryBlock png =
        imagetest::saveWithFreeImage(imagetest::makeBitmap(17, 5, 24, colourAt).get(), FIF_PNG);
    const juce::MemoryBlock gif =
        imagetest::saveWithFreeImage(imagetest::makePaletteBitmap(9, 3, colourAt).get(), FIF_GIF);
    struct Row
    {
        const char* name;
        const juce::MemoryBlock& bytes;
        std::optional<std::pair<int64_t, int64_t>> size;
    };
    const Row rows[] = {{"jpeg", jpeg, std::pair<int64_t, int64_t>{21, 13}},
                        {"png", png, std::pair<int64_t, int64_t>{17, 5}},
                        {"gif", gif, std::pair<int64_t, int64_t>{9, 3}}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        juce::MemoryInputStream stream(row.bytes, false);
        EXPECT_EQ(kavel::findClaimedImageSize(stream), row.size);
        EXPECT_EQ(stream.getPosition(), 0);
    }
    // A JPEG cut inside its segments claims nothing.
    juce::MemoryBlock cut(jpeg.getData(), 30);
    juce::MemoryInputStream stream(cut, false);
    EXPECT_EQ(kavel::findClaimedImageSize(stream), std::nullopt);
}

// A flat-colour JPEG written by JUCE reads back within 2/255, rows from the
// top; a picture whose top and bottom halves differ (each half whole blocks
// of the JPEG's chroma) shows its top half first, away from the rows where
// the decoder blends the halves' chroma.
TEST_F(ImageReaders, JuceReadsAJpegBackWithinTwoLevelsTopRowFirst)
{
    const Rgba top{200, 100, 50, 255};
    const Rgba bottom{20, 180, 240, 255};
    struct Row
    {
        const char* name;
        imagetest::PixelFunction pixel;
    };
    const Row rows[] = {{"flat", [&](int, int) { return top; }},
                        {"two halves", [&](int, int y) { return y < 16 ? top : bottom; }}};
    const kavel::JucePixelFileFormat format;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        juce::String error;
        const qix::Ref<graphics::Color2dBuffer> buffer =
            read(format, imagetest::saveJpegWithJuce(imagetest::makeJuceImage(16, 32, row.pixel)), error);
        ASSERT_NE(buffer.get(), nullptr) << error;
        EXPECT_EQ(buffer->getWidth(), 16);
        EXPECT_EQ(buffer->getHeight(), 32);
        EXPECT_FALSE(buffer->getPixelFormat().isBottomToTop());
        for (int y : {0, 4, 8, 23, 27, 31})
            for (int x : {0, 7, 15})
            {
                const Rgba wanted = row.pixel(x, y);
                const Rgba got = pixelAt(*buffer, x, y);
                for (int c = 0; c < 4; ++c)
                    EXPECT_NEAR(got[c], wanted[c], 2) << "pixel " << x << ", " << y << " channel " << c;
            }
    }
}

// The stream routines FreeImage reads through: a seek back from the end
// lands that far before the end.
TEST_F(ImageReaders, TheFreeImageStreamSeeksFromTheStartTheCurrentPositionAndTheEnd)
{
    juce::MemoryBlock bytes(100);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = static_cast<char>(i);
    juce::MemoryInputStream stream(bytes, false);
    FreeImageIO io = kavel::makeFreeImageStreamIO();
    uint8_t read[10] = {};

    ASSERT_EQ(io.seek_proc(&stream, -10, SEEK_END), 0);
    EXPECT_EQ(io.tell_proc(&stream), 90);
    EXPECT_EQ(io.read_proc(read, 1, 10, &stream), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(read[i], 90 + i);

    ASSERT_EQ(io.seek_proc(&stream, 5, SEEK_SET), 0);
    ASSERT_EQ(io.seek_proc(&stream, 3, SEEK_CUR), 0);
    EXPECT_EQ(io.read_proc(read, 2, 2, &stream), 2u);
    EXPECT_EQ(read[0], 8);
    EXPECT_EQ(io.seek_proc(&stream, -200, SEEK_END), -1);
    EXPECT_EQ(io.write_proc(read, 1, 1, &stream), static_cast<unsigned>(-1));
    // A count past the end reads what is there, in whole items.
    ASSERT_EQ(io.seek_proc(&stream, -3, SEEK_END), 0);
    EXPECT_EQ(io.read_proc(read, 2, 4, &stream), 1u);
}

// Image files of a media folder: ".png" through FreeImage, ".jpg" through
// JUCE; the buffer is named after its file.
TEST_F(ImageReaders, PngAndJpegFilesAreImageFilesReadThroughTheirFormat)
{
    struct Row
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        const char* bufferClass;
    };
    const Row rows[] = {
        {"a.png", imagetest::saveWithFreeImage(imagetest::makeBitmap(5, 4, 24, colourAt).get(), FIF_PNG),
         "FreeImageColor2dBuffer"},
        {"b.jpg", imagetest::saveJpegWithJuce(imagetest::makeJuceImage(5, 4, colourAt)), nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.fileName);
        const juce::File native = folder.getChildFile(row.fileName);
        ASSERT_TRUE(imagetest::writeFile(native, row.bytes));
        const std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(native));
        auto* image = dynamic_cast<kavel::ImageFile*>(file.get());
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(image->loadContent());
        image->withContent([&](qix::Object* content) {
            auto* buffer = dynamic_cast<graphics::Color2dBuffer*>(content);
            ASSERT_NE(buffer, nullptr);
            if (row.bufferClass != nullptr)
                EXPECT_EQ(buffer->getClassName(), row.bufferClass);
            else
                EXPECT_NE(dynamic_cast<graphics::JuceImageColor2dBuffer*>(buffer), nullptr);
            EXPECT_EQ(buffer->getName(), row.fileName);
            EXPECT_EQ(buffer->getWidth(), 5);
            EXPECT_EQ(buffer->getHeight(), 4);
        });
    }
}

// A file that is no image under a picture's extension: the read fails with
// the file's name and the reader's message.
TEST_F(ImageReaders, AFailedReadOfAFileNamesTheFileAndTheReason)
{
    const juce::File native = folder.getChildFile("broken.png");
    juce::MemoryBlock bytes = imagetest::saveWithFreeImage(imagetest::makeBitmap(8, 8, 24, colourAt).get(), FIF_PNG);
    bytes.setSize(40);
    ASSERT_TRUE(imagetest::writeFile(native, bytes));
    const std::unique_ptr<kavel::File> file(kavel::createFileForNativeFile(native));
    ASSERT_NE(file, nullptr);
    std::vector<juce::String> events;
    qix::ExecutionContext context;
    context.addView(new runtime_test::RecordingView(events));
    const kavel::FreeImagePixelFileFormat format;
    kavel::FileFormatInput input(*file, &context);
    const qix::Ref<qix::Object> read(format.read(input));
    EXPECT_EQ(read.get(), nullptr);
    bool reported = false;
    for (const juce::String& event : events)
        reported = reported || event.contains("Could not load pixels from broken.png : Unable to load bitmap");
    EXPECT_TRUE(reported) << juce::StringArray(events.data(), static_cast<int>(events.size())).joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
