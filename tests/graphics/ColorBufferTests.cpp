#include "GraphicsTestSupport.h"

#include <graphics/ColorBuffer.h>
#include <graphics/JuceImageColor2dBuffer.h>

#include <qix/core/StateTextParser.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphicstest;
using graphics::Color2dBuffer;
using graphics::OwnedColor2dBuffer;
using graphics::PixelFormat;
using CS = graphics::PixelColorSpace;
using SS = graphics::PixelSubSampling;
using CT = qix::BufferComponentType;
using PC = graphics::PixelCompression;

namespace
{
PixelFormat format8(int64_t colorSpace, int32_t flags = 0)
{
    return PixelFormat(colorSpace, flags, SS::none, CT::int8, PC::none);
}

// An owned buffer holding the given bytes, rows rowSize apart.
OwnedColor2dBuffer* makeBuffer(const PixelFormat& format, int width, int height, int rowSize,
                               const std::vector<uint8_t>& bytes)
{
    auto* buffer = new OwnedColor2dBuffer(format, width, height, rowSize);
    EXPECT_EQ(buffer->getStorageSize(), bytes.size());
    if (!bytes.empty())
    {
        std::memcpy(buffer->beginWrite(), bytes.data(), bytes.size());
        buffer->endWrite(nullptr);
    }
    return buffer;
}

std::vector<uint8_t> bytesOf(const graphics::ColorBuffer& buffer)
{
    const uint8_t* data = buffer.beginRead();
    std::vector<uint8_t> bytes(data, data + buffer.getStorageSize());
    buffer.endRead(data);
    return bytes;
}

std::vector<uint8_t> counting(size_t size)
{
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), uint8_t(1));
    return bytes;
}

// The four bytes of an ARGB image pixel in memory order (blue, green, red, alpha).
std::vector<uint8_t> storedPixel(const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    const uint8_t* p = data.getPixelPointer(x, y);
    return std::vector<uint8_t>(p, p + data.pixelStride);
}

// A buffer whose sizes claim more rows than its storage holds, as a document
// might: anything that trusted them would read past the end (AddressSanitizer
// sees the end of the vector).
class ShortBuffer : public Color2dBuffer
{
public:
    ShortBuffer(const PixelFormat& f, int w, int h, int64_t rowSize, size_t storage)
        : format(f), width(w), height(h), rows(rowSize), bytes(storage, 0x80)
    {
    }
    const PixelFormat& getPixelFormat() const override { return format; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int64_t getRowSize() const override { return rows; }
    const uint8_t* beginRead() const override { return bytes.data(); }
    uint8_t* beginReadWrite() override { return bytes.data(); }
    uint64_t getStorageSize() const override { return bytes.size(); }

private:
    PixelFormat format;
    int width, height;
    int64_t rows;
    std::vector<uint8_t> bytes;
};

using OwnedBuffers = GraphicsTest;
using BufferCopies = GraphicsTest;
using JuceImages = GraphicsTest;
using StoredBuffers = GraphicsTest;
} // namespace

TEST_F(OwnedBuffers, SizesFollowTheFormatAndTheRowSize)
{
    OwnedColor2dBuffer empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.getDataSize(), 0u);
    EXPECT_TRUE(empty.getPixelFormat().equals(PixelFormat(0, 0, 0, 0, 0)));

    OwnedColor2dBuffer rgb(format8(CS::rgb), 5, 4);
    EXPECT_EQ(rgb.getRowSize(), 15);
    EXPECT_EQ(rgb.getBytesPerPixel(), 3);
    EXPECT_EQ(rgb.getDataSize(), 60u);
    EXPECT_EQ(rgb.getStorageSize(), 60u);
    EXPECT_FALSE(rgb.isEmpty());
    EXPECT_EQ(bytesOf(rgb), std::vector<uint8_t>(60, 0));

    OwnedColor2dBuffer padded(format8(CS::rgb), 5, 4, 16);
    EXPECT_EQ(padded.getDataSize(), 64u);

    OwnedColor2dBuffer dxt1(PixelFormat(CS::rgba, 0, SS::none, CT::int8, PC::s3tcDxt1), 10, 6, 0);
    EXPECT_EQ(dxt1.getDataSize(), 8u * 3u * 2u);
    EXPECT_TRUE(dxt1.isEmpty()) << "a row size of 0 counts as empty";

    auto made = make<OwnedColor2dBuffer>("OwnedColor2dBuffer");
    const uint64_t mark = made->getNumChanges();
    ASSERT_TRUE(made->allocate(format8(CS::bgra, 5), 3, 2));
    EXPECT_GT(changes(*made, mark), 0);
    EXPECT_EQ(made->getRowSize(), 12);
    EXPECT_EQ(made->getStorageSize(), 24u);
    EXPECT_TRUE(made->getPixelFormat().isBottomToTop());
    made->clear(true);
    EXPECT_TRUE(made->isEmpty());
    EXPECT_EQ(made->getStorageSize(), 0u);
    EXPECT_EQ(made->beginRead(), nullptr);

    EXPECT_FALSE(made->allocate(PixelFormat(CS::rgba, 0, SS::none, CT::float32, PC::none), INT32_MAX / 4, 1))
        << "a row longer than 32 bits can say";
    EXPECT_TRUE(made->isEmpty());
}

TEST_F(BufferCopies, CopiesGoInOneBlockOrRowByRowWithTheSmallerRow)
{
    std::unique_ptr<OwnedColor2dBuffer> source(makeBuffer(format8(CS::rgba), 3, 2, 16, counting(32)));
    OwnedColor2dBuffer narrow(format8(CS::rgba), 3, 2, 12);
    std::memset(narrow.beginWrite(), 0xEE, 24);
    const uint64_t mark = narrow.getNumChanges();
    ASSERT_TRUE(source->copyTo(narrow, true));
    EXPECT_EQ(changes(narrow, mark), 1);
    const std::vector<uint8_t> all = counting(32);
    std::vector<uint8_t> expected(all.begin(), all.begin() + 12);
    for (uint8_t b = 17; b <= 28; ++b)
        expected.push_back(b);
    EXPECT_EQ(bytesOf(narrow), expected);

    // Back into a wider buffer: its padding is left alone.
    OwnedColor2dBuffer wide(format8(CS::rgba), 3, 2, 16);
    std::memset(wide.beginWrite(), 0xEE, 32);
    ASSERT_TRUE(narrow.copyTo(wide, false));
    const std::vector<uint8_t> wideBytes = bytesOf(wide);
    EXPECT_EQ(std::vector<uint8_t>(wideBytes.begin(), wideBytes.begin() + 12),
              std::vector<uint8_t>(expected.begin(), expected.begin() + 12));
    EXPECT_EQ(wideBytes[12], 0xEE);
    EXPECT_EQ(wideBytes[16], 17);
    EXPECT_EQ(wideBytes[31], 0xEE);

    OwnedColor2dBuffer same(format8(CS::rgba), 3, 2, 16);
    ASSERT_TRUE(source->copyTo(same, false));
    EXPECT_EQ(bytesOf(same), counting(32));

    const PixelFormat dxt5(CS::rgba, 0, SS::none, CT::int8, PC::s3tcDxt5);
    std::unique_ptr<OwnedColor2dBuffer> blocks(makeBuffer(dxt5, 8, 4, 0, counting(32)));
    OwnedColor2dBuffer blockTarget(dxt5, 8, 4, 0);
    ASSERT_TRUE(blocks->copyTo(blockTarget, false));
    EXPECT_EQ(bytesOf(blockTarget), counting(32));
}

TEST_F(BufferCopies, ACopyThatWouldLeaveEitherStorageIsRefused)
{
    // A source claiming 8 rows of 16 bytes over 32 bytes, and the reverse.
    ShortBuffer lying(format8(CS::rgba), 4, 8, 16, 32);
    OwnedColor2dBuffer target(format8(CS::rgba), 4, 8);
    EXPECT_FALSE(lying.copyTo(target, false));
    EXPECT_EQ(bytesOf(target), std::vector<uint8_t>(128, 0));

    OwnedColor2dBuffer source(format8(CS::rgba), 4, 8);
    ShortBuffer shortTarget(format8(CS::rgba), 4, 8, 16, 32);
    EXPECT_FALSE(source.copyTo(shortTarget, false));

    ShortBuffer backwards(format8(CS::rgba), 4, 2, -16, 32);
    EXPECT_FALSE(backwards.copyTo(target, false)) << "negative rows are not walked";

    EXPECT_TRUE(Color2dBuffer::copyToJuceImage(lying).isNull());
    EXPECT_TRUE(Color2dBuffer::createJuceImage(lying, juce::Image::ARGB).isNull());
    ShortBuffer lyingBgra(format8(CS::bgra, 1), 4, 8, 16, 32);
    EXPECT_TRUE(Color2dBuffer::createJuceImage(lyingBgra, juce::Image::ARGB).isNull());

    auto owned = make<OwnedColor2dBuffer>("OwnedColor2dBuffer");
    ASSERT_TRUE(owned->allocate(format8(CS::rgb), 2, 2));
    owned->convertFrom(lying);
    EXPECT_TRUE(owned->isEmpty());
    EXPECT_EQ(owned->getStorageSize(), 0u);
    EXPECT_EQ(owned->getDataSize(), 0u) << "the owned buffer stays consistent";
}

TEST_F(JuceImages, CopiesKeepColoursAndComeOutTopRowFirst)
{
    // Bottom to top: the first stored row is the bottom row of the image.
    std::unique_ptr<OwnedColor2dBuffer> rgb(makeBuffer(format8(CS::rgb, PixelFormat::bottomToTopFlag), 2, 2, 6,
                                                       {10, 20, 30, 11, 21, 31, 40, 50, 60, 41, 51, 61}));
    const juce::Image image = Color2dBuffer::copyToJuceImage(*rgb);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getFormat(), juce::Image::RGB);
    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colour(40, 50, 60));
    EXPECT_EQ(image.getPixelAt(1, 0), juce::Colour(41, 51, 61));
    EXPECT_EQ(image.getPixelAt(0, 1), juce::Colour(10, 20, 30));
    EXPECT_EQ(storedPixel(image, 0, 1), (std::vector<uint8_t>{30, 20, 10})) << "red after green and blue";

    std::unique_ptr<OwnedColor2dBuffer> grey(makeBuffer(format8(CS::grayScale), 2, 1, 2, {0, 200}));
    const juce::Image greyImage = Color2dBuffer::copyToJuceImage(*grey);
    EXPECT_EQ(greyImage.getFormat(), juce::Image::ARGB);
    EXPECT_EQ(greyImage.getPixelAt(1, 0), juce::Colour(200, 200, 200));
    EXPECT_EQ(greyImage.getPixelAt(0, 0).getAlpha(), 255);

    std::unique_ptr<OwnedColor2dBuffer> bgr(makeBuffer(format8(CS::bgr), 1, 1, 3, {1, 2, 3}));
    EXPECT_EQ(Color2dBuffer::copyToJuceImage(*bgr).getPixelAt(0, 0), juce::Colour(3, 2, 1));

    // Colour spaces the copy does not know, empty and compressed buffers give nothing.
    std::unique_ptr<OwnedColor2dBuffer> yuv(makeBuffer(format8(CS::yuvItu709), 1, 1, 3, {1, 2, 3}));
    EXPECT_TRUE(Color2dBuffer::copyToJuceImage(*yuv).isNull());
    EXPECT_TRUE(Color2dBuffer::copyToJuceImage(OwnedColor2dBuffer()).isNull());
    std::unique_ptr<OwnedColor2dBuffer> dxt1(
        makeBuffer(PixelFormat(CS::rgb, 0, SS::none, CT::int8, PC::s3tcDxt1), 4, 4, 12, counting(8)));
    EXPECT_TRUE(Color2dBuffer::copyToJuceImage(*dxt1).isNull());
}

TEST_F(JuceImages, StraightAlphaIsPremultipliedForJuce)
{
    // (red 200, green 100, blue 50) at half opacity, in each layout with alpha.
    const struct
    {
        int64_t colorSpace;
        int32_t flags;
        std::vector<uint8_t> pixel;
        std::vector<uint8_t> stored; // blue, green, red, alpha
    } cases[] = {
        {CS::rgba, 0, {200, 100, 50, 128}, {25, 50, 100, 128}},
        {CS::bgra, 0, {50, 100, 200, 128}, {25, 50, 100, 128}},
        {CS::grayScaleAndAlpha, 0, {200, 128}, {100, 100, 100, 128}},
        {CS::rgba, 0, {200, 100, 50, 0}, {0, 0, 0, 0}},
        // Premultiplied already: only the order changes.
        {CS::rgba, PixelFormat::premultipliedFlag, {100, 50, 25, 128}, {25, 50, 100, 128}},
        {CS::bgra, PixelFormat::premultipliedFlag, {25, 50, 100, 128}, {25, 50, 100, 128}},
        {CS::grayScaleAndAlpha, PixelFormat::premultipliedFlag, {100, 128}, {100, 100, 100, 128}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "colour space " << c.colorSpace << " flags " << c.flags);
        const int pixelBytes = static_cast<int>(c.pixel.size());
        std::unique_ptr<OwnedColor2dBuffer> buffer(
            makeBuffer(format8(c.colorSpace, c.flags), 1, 1, pixelBytes, c.pixel));
        const juce::Image copy = Color2dBuffer::copyToJuceImage(*buffer);
        ASSERT_TRUE(copy.isValid());
        const std::vector<uint8_t> stored = storedPixel(copy, 0, 0);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(stored[i], c.stored[i], 1) << i;
    }

    // A straight bgra buffer is converted even where it could be shared.
    std::unique_ptr<OwnedColor2dBuffer> straight(makeBuffer(format8(CS::bgra), 1, 1, 4, {50, 100, 200, 128}));
    const juce::Image converted = Color2dBuffer::createJuceImage(*straight, juce::Image::ARGB);
    EXPECT_EQ(dynamic_cast<graphics::Color2dBufferRerefenceImage*>(converted.getPixelData()), nullptr);
    EXPECT_EQ(storedPixel(converted, 0, 0), storedPixel(Color2dBuffer::copyToJuceImage(*straight), 0, 0));
}

TEST_F(JuceImages, PremultipliedBgraBuffersAreSharedNotCopied)
{
    // Two rows stored bottom to top: JUCE sees the last stored row first.
    std::unique_ptr<OwnedColor2dBuffer> buffer(makeBuffer(PixelFormat::createStandard(true), 2, 2, 8, counting(16)));
    juce::Image image = Color2dBuffer::createJuceImage(*buffer, juce::Image::ARGB);
    ASSERT_TRUE(image.isValid());
    EXPECT_NE(dynamic_cast<graphics::Color2dBufferRerefenceImage*>(image.getPixelData()), nullptr);
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(storedPixel(image, 0, 0), (std::vector<uint8_t>{9, 10, 11, 12}));
    EXPECT_EQ(storedPixel(image, 1, 1), (std::vector<uint8_t>{5, 6, 7, 8}));

    // Writes go both ways: the image has no pixels of its own.
    buffer->beginWrite()[0] = 99;
    buffer->endWrite(nullptr);
    EXPECT_EQ(storedPixel(image, 0, 1)[0], 99);
    image.setPixelAt(1, 0, juce::Colours::white);
    EXPECT_EQ(bytesOf(*buffer)[12], 255);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
    }
    EXPECT_EQ(bytesOf(*buffer), (std::vector<uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
    EXPECT_TRUE(image.getPixelData()->clone() == nullptr);

    // Asked for one channel, or for a buffer that is not 8-bit bgra: a copy.
    const juce::Image single = Color2dBuffer::createJuceImage(*buffer, juce::Image::SingleChannel);
    EXPECT_EQ(dynamic_cast<graphics::Color2dBufferRerefenceImage*>(single.getPixelData()), nullptr);
    EXPECT_TRUE(single.isValid());
    std::unique_ptr<OwnedColor2dBuffer> rgb(makeBuffer(format8(CS::rgb, 1), 1, 1, 3, {1, 2, 3}));
    EXPECT_EQ(dynamic_cast<graphics::Color2dBufferRerefenceImage*>(
                  Color2dBuffer::createJuceImage(*rgb, juce::Image::ARGB).getPixelData()),
              nullptr);
    EXPECT_TRUE(Color2dBuffer::createJuceImage(*std::make_unique<OwnedColor2dBuffer>(), juce::Image::ARGB).isNull());
}

TEST_F(JuceImages, ABufferOverAnImageTakesItsFormatAndStrides)
{
    const struct
    {
        juce::Image::PixelFormat imageFormat;
        int64_t colorSpace;
        int pixelStride;
    } cases[] = {{juce::Image::ARGB, CS::bgra, 4},
                 {juce::Image::RGB, CS::bgr, 3},
                 {juce::Image::SingleChannel, CS::grayScale, 1}};
    for (const auto& c : cases)
    {
        juce::Image image(c.imageFormat, 5, 3, true);
        graphics::JuceImageColor2dBuffer buffer(image);
        EXPECT_TRUE(buffer.getPixelFormat().equals(format8(c.colorSpace, PixelFormat::premultipliedFlag)));
        EXPECT_EQ(buffer.getBytesPerPixel(), c.pixelStride);
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        EXPECT_EQ(buffer.getRowSize(), pixels.lineStride);
        EXPECT_EQ(buffer.getWidth(), 5);
        EXPECT_EQ(buffer.getHeight(), 3);
        EXPECT_EQ(buffer.beginRead(), pixels.data);
        EXPECT_EQ(buffer.getDataSize(), static_cast<uint64_t>(3 * pixels.lineStride));
    }
    EXPECT_EQ(graphics::JuceImageColor2dBuffer::create(juce::Image()), nullptr);
}

TEST_F(JuceImages, WritingThroughASharedImageDuplicatesItFirst)
{
    juce::Image image(juce::Image::ARGB, 2, 2, true);
    image.setPixelAt(0, 0, juce::Colours::red);
    const juce::Image other = image;
    graphics::JuceImageColor2dBuffer buffer(image);

    uint8_t* pixels = buffer.beginWrite();
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 0x40;
    buffer.endWrite(pixels);
    EXPECT_EQ(other.getPixelAt(0, 0), juce::Colours::red) << "the other image keeps its pixels";
    EXPECT_NE(buffer.getImage().getPixelData(), other.getPixelData());
    EXPECT_EQ(buffer.beginRead(), pixels) << "reads see the buffer's own pixels";
    EXPECT_EQ(buffer.getImage().getPixelAt(0, 0).getBlue(), 0x40);

    // Once the pixels are the buffer's own, nothing more is copied.
    EXPECT_EQ(buffer.beginWrite(), pixels);
}

TEST_F(JuceImages, OwnedBuffersTakeTheFormatSizeAndBytesOfAnImage)
{
    juce::Image image(juce::Image::RGB, 3, 2, true);
    image.setPixelAt(2, 1, juce::Colour(7, 8, 9));
    graphics::JuceImageColor2dBuffer source(image);
    auto owned = make<OwnedColor2dBuffer>("OwnedColor2dBuffer");
    ASSERT_TRUE(owned->canConvertFrom(source));
    EXPECT_FALSE(owned->canConvertFrom(qix::StringObject("no")));
    const uint64_t mark = owned->getNumChanges();
    owned->convertFrom(source);
    EXPECT_GT(changes(*owned, mark), 0);
    EXPECT_TRUE(owned->getPixelFormat().equals(source.getPixelFormat()));
    EXPECT_EQ(owned->getRowSize(), source.getRowSize());
    EXPECT_EQ(owned->getWidth(), 3);
    EXPECT_EQ(bytesOf(*owned), bytesOf(source));
    EXPECT_EQ(Color2dBuffer::copyToJuceImage(*owned).getPixelAt(2, 1), juce::Colour(7, 8, 9));

    owned->convertFrom(qix::StringObject("ignored"));
    EXPECT_EQ(owned->getWidth(), 3);
}

TEST_F(StoredBuffers, ABufferComesBackFromItsSideFile)
{
    const juce::File folder = makeDirectory();
    auto buffer = make<OwnedColor2dBuffer>("OwnedColor2dBuffer");
    buffer->setName("preview");
    ASSERT_TRUE(buffer->allocate(PixelFormat::createStandard(false), 3, 2));
    std::memcpy(buffer->beginWrite(), counting(18).data(), 18);
    buffer->endWrite(nullptr);

    qix::ExecutionContext context;
    context.addView(new Messages(errors, warnings));
    const juce::File file = folder.getChildFile("preview.state");
    ASSERT_TRUE(buffer->saveToFile(context, file));
    EXPECT_EQ(folder.getChildFile("preview.state.bin").getSize(), 18);

    auto loaded = make<OwnedColor2dBuffer>("OwnedColor2dBuffer");
    ASSERT_TRUE(loaded->loadFromFile(context, file)) << errors.joinIntoString("\n");
    EXPECT_EQ(loaded->getName(), "preview");
    EXPECT_TRUE(loaded->getPixelFormat().equals(PixelFormat::createStandard(false)));
    EXPECT_EQ(loaded->getRowSize(), 9);
    EXPECT_EQ(bytesOf(*loaded), counting(18));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(StoredBuffers, InconsistentDocumentsLoadAsEmptyBuffers)
{
    // The format and size are rgb 4 x 2; each case stores other sizes or bytes.
    const struct
    {
        const char* label;
        int lineStride;
        int width;
        int height;
        size_t bytes;
        const char* report;
    } cases[] = {
        {"oneByteShort", 12, 4, 2, 23, "holds 23 bytes where its format and size need 24"},
        {"oneByteTooMany", 12, 4, 2, 25, "holds 25 bytes where its format and size need 24"},
        {"strideShorterThanARow", 4, 4, 6, 24, "has a line stride of 4 bytes, shorter than a row of 12 bytes"},
        {"negativeStride", -12, 4, 2, 24, "has a negative line stride (-12)"},
        {"negativeWidth", 12, -4, 2, 24, "Value -4 out of the range of PositiveInteger"},
        {"hugeHeight", 12, 4, 2147483647, 24, "need 25769803764"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        errors.clear();
        const juce::String text =
            "{name = \"crafted\", pixelFormat = {colorSpace = \"rgb\"}, lineStride = " + juce::String(c.lineStride)
            + ", width = " + juce::String(c.width) + ", height = " + juce::String(c.height)
            + ", pixelBuffer = {buffer = [0 " + juce::String(static_cast<int>(c.bytes)) + "]}}";
        const std::string side(c.bytes, '\x7f');
        juce::MemoryInputStream sideStream(side.data(), side.size(), false);
        qix::ExecutionContext context;
        context.addView(new Messages(errors, warnings));
        qix::StateTextParser parser(text, "crafted", context, &sideStream);
        const qix::StatePtr state = parser.parseState(true);
        ASSERT_NE(state, nullptr);

        auto buffer = make<OwnedColor2dBuffer>("OwnedColor2dBuffer");
        ASSERT_TRUE(buffer->allocate(format8(CS::rgb), 1, 1));
        const uint64_t mark = buffer->getNumChanges();
        EXPECT_FALSE(buffer->loadFromState(context, *state));
        EXPECT_TRUE(buffer->isEmpty());
        EXPECT_EQ(buffer->getStorageSize(), 0u);
        EXPECT_EQ(buffer->getDataSize(), 0u);
        EXPECT_GT(changes(*buffer, mark), 0);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(c.report)) << errors[0];

        // Nothing downstream reads the crafted sizes.
        EXPECT_TRUE(Color2dBuffer::copyToJuceImage(*buffer).isNull());
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
