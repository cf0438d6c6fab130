#include "GraphicsTestSupport.h"

#include <graphics/ColorBuffer.h>
#include <graphics/Thumbnail.h>

#include <cstring>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace graphicstest;
using graphics::OwnedColor2dBuffer;
using graphics::PixelFormat;

namespace
{
using Thumbnails = GraphicsTest;

// An image whose rows above `top` are red, from `bottom` on blue, green between.
juce::Image bands(int width, int height, int top, int bottom)
{
    juce::Image image(juce::Image::RGB, width, height, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::red);
    g.fillRect(0, 0, width, top);
    g.setColour(juce::Colour(0, 255, 0));
    g.fillRect(0, top, width, bottom - top);
    g.setColour(juce::Colours::blue);
    g.fillRect(0, bottom, width, height - bottom);
    return image;
}

// Green up to resampling rounding; a row of another band would tint a border row.
bool allGreen(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            if (c.getRed() > 2 || c.getBlue() > 2 || c.getGreen() < 253)
                return false;
        }
    return true;
}
} // namespace

TEST_F(Thumbnails, CropsAboutTheCentreToTheTargetAspectRatio)
{
    const struct
    {
        int width, height;
        juce::Rectangle<int> crop;
    } cases[] = {
        {1000, 1000, {0, 219, 1000, 562}}, // ratios compared in single precision, crops truncated
        {1920, 1080, {0, 0, 1920, 1080}},  {3840, 1080, {960, 0, 1920, 1080}},
        {1001, 180, {340, 0, 320, 180}},   {1, 4000, {0, 1999, 1, 1}}, // at least one row
    };
    for (const auto& c : cases)
        EXPECT_EQ(graphics::getThumbnailCrop(c.width, c.height, 320, 180), c.crop) << c.width << " x " << c.height;

    // Rows 0-218 red and 781-999 blue lie outside the crop: nothing of them shows.
    const juce::Image thumbnail = graphics::createThumbnailImage(bands(1000, 1000, 219, 781), 320, 180);
    ASSERT_TRUE(thumbnail.isValid());
    EXPECT_EQ(thumbnail.getWidth(), 320);
    EXPECT_EQ(thumbnail.getHeight(), 180);
    EXPECT_TRUE(allGreen(thumbnail));

    // A source of the same shape is only scaled.
    const juce::Image scaled = graphics::createThumbnailImage(bands(1920, 1080, 0, 1080), 320, 180);
    EXPECT_EQ(scaled.getBounds(), juce::Rectangle<int>(320, 180));
    EXPECT_TRUE(allGreen(scaled));

    EXPECT_TRUE(graphics::createThumbnailImage(bands(320, 180, 0, 180), 320, 180).isNull());
    EXPECT_TRUE(graphics::createThumbnailImage(juce::Image(), 320, 180).isNull());
}

TEST_F(Thumbnails, ACroppedSourceIsNotChangedByTheThumbnail)
{
    juce::Image source = bands(400, 400, 0, 400);
    const juce::Image thumbnail = graphics::createThumbnailImage(source, 400, 200);
    ASSERT_EQ(thumbnail.getBounds(), juce::Rectangle<int>(400, 200));
    juce::Image(thumbnail).setPixelAt(0, 0, juce::Colours::white);
    EXPECT_EQ(source.getPixelAt(0, 100), juce::Colour(0, 255, 0));
}

TEST_F(Thumbnails, OwnedBuffersReceiveTheThumbnailOrTheSourceItself)
{
    // A 1000 x 1000 rgb buffer becomes a 320 x 180 thumbnail in JUCE's ARGB layout.
    const juce::Image square = bands(1000, 1000, 219, 781);
    auto target = make<OwnedColor2dBuffer>("OwnedColor2dBuffer");
    graphics::setThumbnailImage(*target, square);
    EXPECT_EQ(target->getWidth(), 320);
    EXPECT_EQ(target->getHeight(), 180);
    EXPECT_EQ(target->getPixelFormat().getColorSpace(), graphics::PixelColorSpace::bgr);
    EXPECT_TRUE(allGreen(graphics::Color2dBuffer::copyToJuceImage(*target)));

    OwnedColor2dBuffer source(PixelFormat::createStandard(false), 1000, 1000);
    {
        juce::Image copy = bands(1000, 1000, 219, 781);
        const juce::Image::BitmapData pixels(copy, juce::Image::BitmapData::readOnly);
        uint8_t* bytes = source.beginWrite();
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1000; ++x)
            {
                // Bottom to top, red first: the stored rows run the other way round.
                const uint8_t* bgr = pixels.getPixelPointer(x, 999 - y);
                uint8_t* rgb = bytes + y * 3000 + x * 3;
                rgb[0] = bgr[2];
                rgb[1] = bgr[1];
                rgb[2] = bgr[0];
            }
        source.endWrite(bytes);
    }
    auto fromBuffer = make<OwnedColor2dBuffer>("OwnedColor2dBuffer");
    graphics::setThumbnailImage(*fromBuffer, source);
    EXPECT_EQ(fromBuffer->getWidth(), 320);
    EXPECT_EQ(fromBuffer->getHeight(), 180);
    EXPECT_TRUE(allGreen(graphics::Color2dBuffer::copyToJuceImage(*fromBuffer)));

    // Already 320 x 180: the source is converted unchanged, format and bytes.
    OwnedColor2dBuffer small(PixelFormat::createStandard(true), 320, 180);
    std::memset(small.beginWrite(), 0x42, small.getStorageSize());
    small.endWrite(nullptr);
    auto same = make<OwnedColor2dBuffer>("OwnedColor2dBuffer");
    graphics::setThumbnailImage(*same, small);
    EXPECT_TRUE(same->getPixelFormat().equals(small.getPixelFormat()));
    EXPECT_EQ(same->getStorageSize(), small.getStorageSize());
    EXPECT_EQ(std::memcmp(same->beginRead(), small.beginRead(), small.getStorageSize()), 0);

    // No JUCE copy of a yuv buffer exists: the source is converted as it is.
    OwnedColor2dBuffer yuv(PixelFormat(graphics::PixelColorSpace::yuvItu709, 0, 0, 0, 0), 64, 64);
    auto fromYuv = make<OwnedColor2dBuffer>("OwnedColor2dBuffer");
    graphics::setThumbnailImage(*fromYuv, yuv);
    EXPECT_EQ(fromYuv->getWidth(), 64);
    EXPECT_TRUE(fromYuv->getPixelFormat().equals(yuv.getPixelFormat()));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
