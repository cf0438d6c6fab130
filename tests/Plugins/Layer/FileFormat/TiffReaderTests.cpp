#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/FileFormat/TiffPixelFileFormat.h>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
struct TiffLayout
{
    int samplesPerPixel = 3;
    int bitsPerSample = 8;
    uint16_t planarConfiguration = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE;
    // Rows per strip: several strips for a few rows.
    int rowsPerStrip = 3;
};

class TiffReader : public layerplugintest::LayerPluginTest
{
protected:
    void SetUp() override
    {
        LayerPluginTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-tiff-test-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override
    {
        folder.deleteRecursively();
        LayerPluginTest::TearDown();
    }

    // The file libtiff's own writer makes of the samples (rows from the top,
    // each sample of each pixel in turn), as bytes.
    juce::MemoryBlock writeTiff(int width, int height, const TiffLayout& layout, const std::vector<uint8_t>& samples)
    {
        const juce::File file = folder.getNonexistentChildFile("image", ".tif");
        TIFF* tiff = TIFFOpen(file.getFullPathName().toRawUTF8(), "w");
        EXPECT_NE(tiff, nullptr);
        if (tiff == nullptr)
            return {};
        const int spp = layout.samplesPerPixel;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(spp));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(layout.bitsPerSample));
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planarConfiguration);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(layout.rowsPerStrip));
        if (spp == 2 || spp == 4)
        {
            const uint16_t extra[] = {EXTRASAMPLE_ASSOCALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<uint16_t>(1), extra);
        }
        const int bytesPerSample = layout.bitsPerSample / 8;
        if (layout.planarConfiguration == PLANARCONFIG_CONTIG)
        {
            std::vector<uint8_t> row(static_cast<size_t>(width * spp * bytesPerSample));
            for (int y = 0; y < height; ++y)
            {
                for (size_t i = 0; i < row.size(); ++i)
                    row[i] = samples[static_cast<size_t>(y * width * spp) + i / static_cast<size_t>(bytesPerSample)];
                EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0), 1);
            }
        }
        else
        {
            std::vector<uint8_t> row(static_cast<size_t>(width * bytesPerSample));
            for (int s = 0; s < spp; ++s)
                for (int y = 0; y < height; ++y)
                {
                    for (int x = 0; x < width; ++x)
                        row[static_cast<size_t>(x)] = samples[static_cast<size_t>((y * width + x) * spp + s)];
                    EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), static_cast<uint16_t>(s)),
                              1);
                }
        }
        TIFFClose(tiff);
        juce::MemoryBlock bytes;
        EXPECT_TRUE(file.loadFileAsData(bytes));
        return bytes;
    }

    static qix::Ref<graphics::Color2dBuffer> read(const juce::MemoryBlock& bytes, juce::String& error)
    {
        const kavel::TiffPixelFileFormat format;
        juce::MemoryInputStream stream(bytes, false);
        return qix::Ref<graphics::Color2dBuffer>(format.readPixels(&stream, error));
    }

    juce::File folder;
};

std::vector<uint8_t> patternSamples(int width, int height, int samplesPerPixel)
{
    std::vector<uint8_t> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < samplesPerPixel; ++s)
                samples.push_back(static_cast<uint8_t>(x * 20 + y * 7 + s * 60));
    return samples;
}

// 8-bit files of 1 to 4 samples, in one strip or several, raw or deflated:
// the colour space follows the samples, the alpha is premultiplied, and the
// bytes are those written, rows from the top.
TEST_F(TiffReader, EightBitContiguousFilesReadAsWritten)
{
    struct Row
    {
        int samplesPerPixel;
        int64_t colorSpace;
        uint16_t compression;
        int rowsPerStrip;
    };
    const Row rows[] = {
        {1, graphics::PixelColorSpace::grayScale, COMPRESSION_NONE, 3},
        {2, graphics::PixelColorSpace::grayScaleAndAlpha, COMPRESSION_NONE, 3},
        {3, graphics::PixelColorSpace::rgb, COMPRESSION_NONE, 3},
        {4, graphics::PixelColorSpace::rgba, COMPRESSION_NONE, 3},
        {3, graphics::PixelColorSpace::rgb, COMPRESSION_ADOBE_DEFLATE, 2},
        {4, graphics::PixelColorSpace::rgba, COMPRESSION_LZW, 100},
    };
    const int width = 5;
    const int height = 7;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.samplesPerPixel << " samples, compression " << row.compression
                                        << ", rows per strip " << row.rowsPerStrip);
        TiffLayout layout;
        layout.samplesPerPixel = row.samplesPerPixel;
        layout.compression = row.compression;
        layout.rowsPerStrip = row.rowsPerStrip;
        const std::vector<uint8_t> samples = patternSamples(width, height, row.samplesPerPixel);
        juce::String error;
        const qix::Ref<graphics::Color2dBuffer> buffer = read(writeTiff(width, height, layout, samples), error);
        ASSERT_NE(buffer.get(), nullptr) << error;
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(buffer->getClassName(), "LibTiffColor2dBuffer");
        const graphics::PixelFormat& format = buffer->getPixelFormat();
        EXPECT_EQ(format.getColorSpace(), row.colorSpace);
        EXPECT_EQ(format.getFlags(), graphics::PixelFormat::premultipliedFlag);
        EXPECT_EQ(format.getComponentType(), qix::BufferComponentType::int8);
        EXPECT_FALSE(format.isCompressed());
        EXPECT_EQ(buffer->getWidth(), width);
        EXPECT_EQ(buffer->getHeight(), height);
        EXPECT_EQ(buffer->getRowSize(), width * row.samplesPerPixel);
        ASSERT_GE(buffer->getStorageSize(), samples.size());
        const uint8_t* pixels = buffer->beginRead();
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + samples.size()), samples);
        buffer->endRead(pixels);
    }
}

// Files the reader does not take, and damaged ones.
TEST_F(TiffReader, OtherLayoutsAndDamagedFilesSayWhy)
{
    TiffLayout sixteen;
    sixteen.bitsPerSample = 16;
    TiffLayout planar;
    planar.planarConfiguration = PLANARCONFIG_SEPARATE;
    TiffLayout deflated;
    deflated.compression = COMPRESSION_ADOBE_DEFLATE;
    deflated.rowsPerStrip = 64;
    // A strip of a flat picture deflates to a few bytes after the 8 of the
    // file header: those bytes turned to noise no longer inflate.
    juce::MemoryBlock corrupted = writeTiff(64, 64, deflated, std::vector<uint8_t>(64 * 64 * 3, 90));
    for (size_t i = 8; i < 20 && i < corrupted.getSize(); ++i)
        corrupted[i] = static_cast<char>(0xA5 ^ (i * 37));
    // One more sample than the reader takes.
    TiffLayout five;
    five.samplesPerPixel = 5;
    const char words[] = "no TIFF at all, only some words";
    juce::MemoryBlock truncated = writeTiff(5, 7, {}, patternSamples(5, 7, 3));
    truncated.setSize(8);

    struct Row
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* message;
    };
    const Row rows[] = {
        {"16 bits", writeTiff(5, 7, sixteen, patternSamples(5, 7, 3)), "Unsupported TIFF pixel format"},
        {"planar", writeTiff(5, 7, planar, patternSamples(5, 7, 3)), "Unsupported TIFF pixel format"},
        {"5 samples", writeTiff(5, 7, five, patternSamples(5, 7, 5)), "Unsupported TIFF pixel format"},
        {"corrupted strip", corrupted, "Unable to read TIFF strip"},
        {"words", juce::MemoryBlock(words, sizeof words), "Unable to open TIFF for reading"},
        {"no bytes", {}, "Unable to open TIFF for reading"},
        {"header only", truncated, "Unable to open TIFF for reading"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(juce::String(row.name) == "no bytes" || !row.bytes.isEmpty());
        juce::String error;
        EXPECT_EQ(read(row.bytes, error).get(), nullptr);
        EXPECT_EQ(error, row.message);
    }
}

// Sides the engine does not take are refused from the directory, before any
// strip is read.
TEST_F(TiffReader, ImagesWiderThanTheLargestSideAreRefused)
{
    TiffLayout layout;
    layout.samplesPerPixel = 1;
    layout.rowsPerStrip = 1;
    const juce::MemoryBlock wide = writeTiff(20000, 1, layout, std::vector<uint8_t>(20000, 1));
    juce::String error;
    EXPECT_EQ(read(wide, error).get(), nullptr);
    EXPECT_EQ(error, "Unsupported TIFF pixel format");
    const juce::MemoryBlock largest = writeTiff(16384, 1, layout, std::vector<uint8_t>(16384, 1));
    error.clear();
    const qix::Ref<graphics::Color2dBuffer> buffer = read(largest, error);
    ASSERT_NE(buffer.get(), nullptr) << error;
    EXPECT_EQ(buffer->getWidth(), 16384);
}

// The bytes libtiff reads through: a seek from the end goes that far back,
// offsets are 64-bit, and nothing lands before the start.
TEST_F(TiffReader, TheMemoryStreamSeeksFromTheStartThePositionAndTheEnd)
{
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    kavel::TiffMemoryStream stream(bytes.data(), bytes.size());
    uint8_t read[10] = {};

    EXPECT_EQ(stream.seek(-10, SEEK_END), 90);
    EXPECT_EQ(stream.read(read, 10), 10);
    EXPECT_EQ(read[0], 90);
    EXPECT_EQ(read[9], 99);
    EXPECT_EQ(stream.read(read, 10), 0);

    EXPECT_EQ(stream.seek(5, SEEK_SET), 5);
    EXPECT_EQ(stream.seek(3, SEEK_CUR), 8);
    EXPECT_EQ(stream.seek(-2, SEEK_CUR), 6);
    EXPECT_EQ(stream.read(read, 1), 1);
    EXPECT_EQ(read[0], 6);
    // Before the start: refused, the position kept.
    EXPECT_EQ(stream.seek(-200, SEEK_END), -1);
    EXPECT_EQ(stream.seek(-8, SEEK_CUR), -1);
    EXPECT_EQ(stream.getPosition(), 7u);
    // Past 4 GiB: a position of its own, where nothing is read.
    const int64_t far = int64_t{1} << 33;
    EXPECT_EQ(stream.seek(far, SEEK_SET), far);
    EXPECT_EQ(stream.seek(far, SEEK_END), far + 100);
    EXPECT_EQ(stream.read(read, 10), 0);
    EXPECT_EQ(stream.getSize(), 100u);
    EXPECT_EQ(stream.seek(0, 7), -1);
}

// The reader takes the rest of the stream and leaves its position.
TEST_F(TiffReader, TheRestOfTheStreamIsReadAndItsPositionKept)
{
    const juce::MemoryBlock file = writeTiff(5, 7, {}, patternSamples(5, 7, 3));
    juce::MemoryBlock bytes("junk", 4);
    bytes.append(file.getData(), file.getSize());
    juce::MemoryInputStream stream(bytes, false);
    stream.setPosition(4);
    juce::String error;
    const kavel::TiffPixelFileFormat format;
    const qix::Ref<graphics::Color2dBuffer> buffer(format.readPixels(&stream, error));
    ASSERT_NE(buffer.get(), nullptr) << error;
    EXPECT_EQ(buffer->getWidth(), 5);
    EXPECT_EQ(stream.getPosition(), 4);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
