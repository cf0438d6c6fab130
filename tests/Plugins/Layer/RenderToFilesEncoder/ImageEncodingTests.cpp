// One picture encoded into memory by each image-sequence encoder and read
// back by FreeImage; the pictures an encoder refuses and the errors it
// gives, frame files included; encoders on two threads at once, and a large
// picture.

#include "Plugins/Layer/LayerPluginTestSupport.h"
#include "Plugins/Layer/RenderToFilesEncoder/ImageSequenceTestSupport.h"

#include <Plugins/Layer/RenderToFilesEncoder/FreeImageImageSequenceEncoders.h>

#include <graphics/ColorBuffer.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using sequencetest::Bitmap;

class ImageEncoding : public layerplugintest::LayerPluginTest
{
};

// A plane that counts the reads of its pixels and can refuse them.
class ReadCountingTestPlane : public graphics::OwnedColor2dBuffer
{
public:
    using OwnedColor2dBuffer::OwnedColor2dBuffer;

    const uint8_t* beginRead() const override
    {
        ++reads;
        return refuse ? nullptr : OwnedColor2dBuffer::beginRead();
    }

    bool refuse = false;
    mutable int reads = 0;
};

// An output stream that takes nothing.
class RefusingTestStream : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition(juce::int64) override { return false; }
    juce::int64 getPosition() override { return 0; }
    bool write(const void*, size_t) override { return false; }
};

// The encoder of a format kind, with its parameters made by a function.
enum class Kind
{
    jpeg,
    png,
    targa
};

qix::Ref<kavel::FreeImageImageSequenceRenderToFilesEncoder> makeEncoder(Kind kind,
                                                                        const std::function<void(qix::Object&)>& set)
{
    qix::Ref<kavel::FreeImageImageSequenceRenderToFilesEncoder> encoder;
    qix::Object* parameters = nullptr;
    switch (kind)
    {
        case Kind::jpeg:
            encoder = qix::Ref<kavel::FreeImageImageSequenceRenderToFilesEncoder>(
                new kavel::JpegFreeImageImageSequenceRenderToFilesEncoder());
            parameters = new kavel::JpegFreeImageEncoderParameters();
            break;
        case Kind::png:
            encoder = qix::Ref<kavel::FreeImageImageSequenceRenderToFilesEncoder>(
                new kavel::PngFreeImageImageSequenceRenderToFilesEncoder());
            parameters = new kavel::PngFreeImageEncoderParameters();
            break;
        case Kind::targa:
            encoder = qix::Ref<kavel::FreeImageImageSequenceRenderToFilesEncoder>(
                new kavel::TargaFreeImageImageSequenceRenderToFilesEncoder());
            parameters = new kavel::TargaFreeImageEncoderParameters();
            break;
    }
    if (set)
        set(*parameters);
    encoder->parameters.set(parameters, false);
    return encoder;
}

// The bytes of one picture encoded by the encoder; empty when it failed.
juce::MemoryBlock encode(kavel::FreeImageImageSequenceRenderToFilesEncoder& encoder, graphics::Color2dBuffer& plane,
                         juce::String* errorText = nullptr)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream stream(bytes, false);
    juce::String error;
    if (!encoder.encodeImage({&plane}, stream, error))
    {
        if (errorText != nullptr)
            *errorText = error;
        return {};
    }
    stream.flush();
    return juce::MemoryBlock(stream.getData(), stream.getDataSize());
}

Bitmap decode(const juce::MemoryBlock& bytes, FREE_IMAGE_FORMAT* format = nullptr)
{
    auto* data = static_cast<BYTE*>(const_cast<void*>(bytes.getData()));
    FIMEMORY* memory = FreeImage_OpenMemory(data, static_cast<DWORD>(bytes.getSize()));
    const FREE_IMAGE_FORMAT found = FreeImage_GetFileTypeFromMemory(memory, 0);
    if (format != nullptr)
        *format = found;
    Bitmap bitmap(found == FIF_UNKNOWN ? nullptr : FreeImage_LoadFromMemory(found, memory, 0));
    FreeImage_CloseMemory(memory);
    return bitmap;
}

// Whether the bytes hold the two-byte marker.
bool holdsMarker(const juce::MemoryBlock& bytes, uint8_t first, uint8_t second)
{
    const auto* b = static_cast<const uint8_t*>(bytes.getData());
    for (size_t i = 0; i + 1 < bytes.getSize(); ++i)
        if (b[i] == first && b[i + 1] == second)
            return true;
    return false;
}

TEST_F(ImageEncoding, EachEncoderWritesThePictureAsItsFlagsAskEitherRowOrder)
{
    constexpr int width = 97, height = 61, frame = 17;
    struct Case
    {
        const char* what;
        Kind kind;
        std::function<void(qix::Object&)> set;
        FREE_IMAGE_FORMAT format;
        unsigned bits;
        // Within this PSNR, else exactly equal.
        double psnr;
        // What in the file shows the flags.
        std::function<bool(const juce::MemoryBlock&)> shows;
    };
    const auto png = [](int64_t compression, bool alpha, bool interlaced) {
        return [=](qix::Object& o) {
            auto& p = dynamic_cast<kavel::PngFreeImageEncoderParameters&>(o);
            p.compression.setValue(compression);
            p.exportAlpha.setValue(alpha);
            p.interlaced.setValue(interlaced);
        };
    };
    const auto targa = [](bool alpha, bool compressed) {
        return [=](qix::Object& o) {
            auto& p = dynamic_cast<kavel::TargaFreeImageEncoderParameters&>(o);
            p.exportAlpha.setValue(alpha);
            p.compressed.setValue(compressed);
        };
    };
    // PNG: the interlace byte of the header; Targa: the image type (2 raw,
    // 10 run-length); JPEG: the start-of-frame marker (C0 baseline, C2
    // progressive).
    const auto pngInterlace = [](uint8_t value) {
        return [=](const juce::MemoryBlock& b) { return b.getSize() > 28 && static_cast<uint8_t>(b[28]) == value; };
    };
    const auto targaType = [](uint8_t value) {
        return [=](const juce::MemoryBlock& b) { return b.getSize() > 2 && static_cast<uint8_t>(b[2]) == value; };
    };
    const auto jpegFrame = [](uint8_t marker) {
        return [=](const juce::MemoryBlock& b) { return holdsMarker(b, 0xFF, marker); };
    };
    const Case cases[] = {
        {"png defaults", Kind::png, {}, FIF_PNG, 32, 0, pngInterlace(0)},
        {"png without alpha", Kind::png, png(kavel::PngCompression::compressionBestSize, false, false), FIF_PNG, 24, 0,
         pngInterlace(0)},
        {"png stored interlaced", Kind::png, png(kavel::PngCompression::compressionNone, true, true), FIF_PNG, 32, 0,
         pngInterlace(1)},
        {"targa defaults", Kind::targa, {}, FIF_TARGA, 24, 0, targaType(2)},
        {"targa run-length", Kind::targa, targa(false, true), FIF_TARGA, 24, 0, targaType(10)},
        {"targa alpha run-length", Kind::targa, targa(true, true), FIF_TARGA, 32, 0, targaType(10)},
        {"targa alpha", Kind::targa, targa(true, false), FIF_TARGA, 32, 0, targaType(2)},
        {"jpeg defaults", Kind::jpeg, {}, FIF_JPEG, 24, 40.0, jpegFrame(0xC0)},
        {"jpeg progressive optimized", Kind::jpeg,
         [](qix::Object& o) {
             auto& p = dynamic_cast<kavel::JpegFreeImageEncoderParameters&>(o);
             p.progressive.setValue(true);
             p.optimize.setValue(true);
             p.baseLine.setValue(false);
         },
         FIF_JPEG, 24, 40.0, jpegFrame(0xC2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto encoder = makeEncoder(c.kind, c.set);
        const bool alpha = encoder->exportsAlpha();
        const auto upward = sequencetest::makePlane(frame, width, height, alpha, true);
        const auto downward = sequencetest::makePlane(frame, width, height, alpha, false);
        juce::String error;
        const juce::MemoryBlock bytes = encode(*encoder, *upward, &error);
        ASSERT_GT(bytes.getSize(), 0u) << error;
        EXPECT_EQ(encode(*encoder, *downward), bytes) << "the same file from either row order";
        EXPECT_TRUE(c.shows(bytes));
        FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
        const Bitmap bitmap = decode(bytes, &format);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(FreeImage_GetBPP(bitmap.get()), c.bits);
        if (c.psnr > 0)
            EXPECT_GE(sequencetest::psnrOf(bitmap.get(), frame, width, height), c.psnr);
        else
            EXPECT_EQ(sequencetest::differingPixels(bitmap.get(), frame, width, height), 0);
    }

    // An 8-bit plane is saved as grey levels.
    graphics::OwnedColor2dBuffer grey(
        graphics::PixelFormat(graphics::PixelColorSpace::grayScale, graphics::PixelFormat::bottomToTopFlag,
                              graphics::PixelSubSampling::none, qix::BufferComponentType::int8,
                              graphics::PixelCompression::none),
        16, 8);
    uint8_t* levels = grey.beginWrite();
    for (int i = 0; i < 16 * 8; ++i)
        levels[i] = static_cast<uint8_t>(i * 2);
    grey.endWrite(levels);
    const auto encoder = makeEncoder(Kind::png, {});
    const Bitmap bitmap = decode(encode(*encoder, grey));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(bitmap.get()), 8u);
    EXPECT_EQ(FreeImage_GetColorType(bitmap.get()), FIC_MINISBLACK);
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(FreeImage_GetScanLine(bitmap.get(), row)[x], (row * 16 + x) * 2);
}

TEST_F(ImageEncoding, RefusedPicturesAndUnwritableFramesAreReportedWithNoFileAndTheNumberingGoesOn)
{
    const juce::File folder = home.directory.getChildFile("Refusals");
    ASSERT_TRUE(folder.createDirectory().wasOk());
    const auto encoder = makeEncoder(Kind::png, {});
    encoder->outputFile.setValue(folder.getChildFile("IMG_######.png"));
    const auto format = [](int64_t colorSpace, int64_t type, int64_t compression) {
        return graphics::PixelFormat(colorSpace, graphics::PixelFormat::bottomToTopFlag,
                                     graphics::PixelSubSampling::none, type, compression);
    };
    using CS = graphics::PixelColorSpace;
    using CT = qix::BufferComponentType;
    ReadCountingTestPlane sixteenBits(format(CS::grayScale, CT::int16, graphics::PixelCompression::none), 8, 8);
    ReadCountingTestPlane fortyEightBits(format(CS::rgb, CT::int16, graphics::PixelCompression::none), 8, 8);
    ReadCountingTestPlane compressed(format(CS::bgra, CT::int8, graphics::PixelCompression::s3tcDxt1), 8, 8);
    ReadCountingTestPlane unreadable(format(CS::bgra, CT::int8, graphics::PixelCompression::none), 8, 8);
    unreadable.refuse = true;
    const auto readable = sequencetest::makePlane(3, 8, 8, true, true);

    struct Case
    {
        const char* what;
        std::vector<graphics::Color2dBuffer*> planes;
        // Read before the refusal: never for a format that is refused.
        const ReadCountingTestPlane* counted;
        int reads;
        juce::String error;
    };
    const Case cases[] = {
        {"16 bits", {&sixteenBits}, &sixteenBits, 0, "earlier. unsupported image format"},
        {"48 bits", {&fortyEightBits}, &fortyEightBits, 0, "earlier. unsupported image format"},
        {"compressed", {&compressed}, &compressed, 0, "earlier. unsupported image format"},
        {"no plane", {}, nullptr, 0, "earlier. unsupported image format"},
        {"no plane but a hole", {nullptr}, nullptr, 0, "earlier. unsupported image format"},
        {"unreadable", {&unreadable}, &unreadable, 1, "Could not access to image pixels"},
        // Only the first plane counts.
        {"first refused", {&compressed, readable.get()}, &compressed, 0, "earlier. unsupported image format"},
    };
    int frames = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::String error = "earlier. ";
        EXPECT_FALSE(encoder->writeFrame(c.planes, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(encoder->getFrameCount(), ++frames);
        if (c.counted != nullptr)
            EXPECT_EQ(c.counted->reads, c.reads);
        EXPECT_TRUE(sequencetest::namesIn(folder).isEmpty()) << sequencetest::namesIn(folder).joinIntoString(" ");
    }

    // A folder where the next frame's file would go.
    const juce::File blocked = encoder->getFrameFile(frames + 1);
    ASSERT_TRUE(blocked.createDirectory().wasOk());
    juce::String error;
    EXPECT_FALSE(encoder->writeFrame({readable.get()}, error));
    EXPECT_EQ(error, "Could not open this file for writing : " + blocked.getFullPathName());
    EXPECT_EQ(blocked.getFileName(), "IMG_000008.png");
    EXPECT_TRUE(blocked.isDirectory());
    // The next one is written under the next number.
    error.clear();
    EXPECT_TRUE(encoder->writeFrame({readable.get()}, error)) << error;
    EXPECT_EQ(sequencetest::namesIn(folder), juce::StringArray({"IMG_000008.png", "IMG_000009.png"}));
    const Bitmap written = sequencetest::loadImage(folder.getChildFile("IMG_000009.png"));
    EXPECT_EQ(sequencetest::differingPixels(written.get(), 3, 8, 8), 0);

    // A stream that takes nothing: FreeImage's save fails.
    RefusingTestStream refusing;
    error = "earlier. ";
    EXPECT_FALSE(encoder->encodeImage({readable.get()}, refusing, error));
    EXPECT_EQ(error, "Could not save image pixels");
    // So does a plane whose rows are not all in its storage.
    graphics::OwnedColor2dBuffer shortRows(format(CS::bgra, CT::int8, graphics::PixelCompression::none), 8, 8, 16);
    juce::MemoryOutputStream stream;
    error.clear();
    EXPECT_FALSE(encoder->encodeImage({&shortRows}, stream, error));
    EXPECT_EQ(error, "Could not access to image pixels");
}

// The next layer runs one encoder per output, each on the thread that drives
// it: two at once give what each gives alone.
TEST_F(ImageEncoding, TwoEncodersOnTwoThreadsGiveWhatEachGivesAlone)
{
    constexpr int width = 160, height = 120, count = 12;
    // PNG with alpha, JPEG without.
    const Kind kinds[] = {Kind::png, Kind::jpeg};
    std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>> planes[2];
    std::vector<juce::MemoryBlock> alone[2];
    for (int k = 0; k < 2; ++k)
    {
        const auto encoder = makeEncoder(kinds[k], {});
        for (int f = 0; f < count; ++f)
        {
            planes[k].push_back(sequencetest::makePlane(f, width, height, k == 0, f % 2 == 0));
            alone[k].push_back(encode(*encoder, *planes[k].back()));
            ASSERT_GT(alone[k].back().getSize(), 0u) << k << " " << f;
        }
    }
    std::vector<juce::MemoryBlock> together[2];
    juce::String errors[2];
    std::vector<std::thread> threads;
    for (int k = 0; k < 2; ++k)
        threads.emplace_back([&, k] {
            const auto encoder = makeEncoder(kinds[k], {});
            for (int round = 0; round < 3; ++round)
                for (const auto& plane : planes[k])
                    together[k].push_back(encode(*encoder, *plane, &errors[k]));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int k = 0; k < 2; ++k)
    {
        ASSERT_EQ(together[k].size(), static_cast<size_t>(3 * count));
        for (size_t i = 0; i < together[k].size(); ++i)
        {
            EXPECT_GT(together[k][i].getSize(), 0u) << errors[k];
            EXPECT_EQ(together[k][i], alone[k][i % count]) << k << " " << i;
        }
    }
}

// A 4096 x 2304 picture, 120 times the usual one, through the fastest PNG
// and the run-length Targa.
TEST_F(ImageEncoding, ALargePictureIsEncodedWhole)
{
    constexpr int width = 4096, height = 2304, frame = 9;
    const auto plane = sequencetest::makePlane(frame, width, height, true, false);
    const auto png = makeEncoder(Kind::png, {});
    const auto targa = makeEncoder(Kind::targa, [](qix::Object& o) {
        auto& p = dynamic_cast<kavel::TargaFreeImageEncoderParameters&>(o);
        p.exportAlpha.setValue(true);
        p.compressed.setValue(true);
    });
    for (kavel::FreeImageImageSequenceRenderToFilesEncoder* encoder : {png.get(), targa.get()})
    {
        juce::String error;
        const juce::MemoryBlock bytes = encode(*encoder, *plane, &error);
        ASSERT_GT(bytes.getSize(), 0u) << error;
        const Bitmap bitmap = decode(bytes);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(FreeImage_GetBPP(bitmap.get()), 32u);
        EXPECT_EQ(sequencetest::differingPixels(bitmap.get(), frame, width, height), 0);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
