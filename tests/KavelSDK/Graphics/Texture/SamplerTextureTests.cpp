// Sampler textures taking a pixel buffer: its orientation, the alpha
// interpreter its format needs and its size, kept when the buffer goes; and
// the interpreter choices themselves.

#include "KavelSDK/SdkRootTestSupport.h"

#include <KavelSDK/Graphics/Texture/AlphaInterpreter.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>

#include <graphics/PixelBuffer.h>
#include <graphics/PixelFormat.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
graphics::PixelFormat samplerTextureFormat(bool premultiplied, bool bottomToTop)
{
    graphics::PixelFormat format = graphics::PixelFormat::createStandard(true);
    format.setFlag(graphics::PixelFormat::premultipliedFlag, premultiplied);
    format.setFlag(graphics::PixelFormat::bottomToTopFlag, bottomToTop);
    return format;
}

// A buffer of a given format and size with nothing on the graphics card.
template <class Base>
class SamplerTextureStandInBuffer : public Base
{
public:
    SamplerTextureStandInBuffer(const graphics::PixelFormat& pixelFormat, int w, int h)
        : format(pixelFormat), width(w), height(h)
    {
    }
    const graphics::PixelFormat& getPixelFormat() const override { return format; }
    uint32_t getTextureId() const override { return 0; }
    bool hasMipMaps() const override { return false; }
    int32_t getNumMipMapLevels() const override { return 0; }
    graphics::GLPixelBuffer* getGLPixelBuffer() override { return nullptr; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }

    graphics::PixelFormat format;
    int width, height;
};

class SamplerTextureStandIn2d : public SamplerTextureStandInBuffer<graphics::Pixel2dBuffer>
{
public:
    using SamplerTextureStandInBuffer::SamplerTextureStandInBuffer;
    bool downloadTo(graphics::Color2dBuffer&) override { return false; }
};

using SamplerTextureStandInRectangle = SamplerTextureStandInBuffer<graphics::PixelRectangleBuffer>;

class SamplerTextureTest : public sdktest::SdkRootTest
{
};

// Both sampler textures take a buffer the same way.
template <class Texture, class Buffer>
void expectSamplerTextureAdoptsBuffers()
{
    Texture texture;
    Buffer premultipliedBottomUp(samplerTextureFormat(true, true), 64, 32);
    texture.setPixelBuffer(&premultipliedBottomUp);
    EXPECT_TRUE(texture.bottomToTop.getValue());
    auto* premultiplied = dynamic_cast<kavel::PremultipliedAlphaInterpreter*>(texture.alphaInterpreter.get());
    ASSERT_NE(premultiplied, nullptr);
    EXPECT_EQ(premultiplied->getClass(), kavel::PremultipliedAlphaInterpreter::getStaticClass());
    EXPECT_EQ(premultiplied->mattedWithColor.red.getValue() + premultiplied->mattedWithColor.green.getValue()
                  + premultiplied->mattedWithColor.blue.getValue(),
              0.0)
        << "matted with black";
    EXPECT_EQ(texture.resolution.width.getValue(), 64);
    EXPECT_EQ(texture.resolution.height.getValue(), 32);
    EXPECT_EQ(texture.sampler.getPixelBuffer(), &premultipliedBottomUp);

    // The same format again keeps the interpreter object.
    Buffer sameFormat(samplerTextureFormat(true, true), 8, 4);
    texture.setPixelBuffer(&sameFormat);
    EXPECT_EQ(texture.alphaInterpreter.get(), premultiplied);
    EXPECT_EQ(texture.resolution.width.getValue(), 8);

    // None: only the sampler empties.
    texture.setPixelBuffer(nullptr);
    EXPECT_EQ(texture.sampler.getPixelBuffer(), nullptr);
    EXPECT_TRUE(texture.bottomToTop.getValue());
    EXPECT_EQ(texture.alphaInterpreter.get(), premultiplied);
    EXPECT_EQ(texture.resolution.width.getValue(), 8);
    EXPECT_EQ(texture.resolution.height.getValue(), 4);

    Buffer plain(samplerTextureFormat(false, false), 3, 5);
    texture.setPixelBuffer(&plain);
    EXPECT_FALSE(texture.bottomToTop.getValue());
    ASSERT_NE(texture.alphaInterpreter.get(), nullptr);
    EXPECT_EQ(texture.alphaInterpreter->getClass(), kavel::StraightAlphaInterpreter::getStaticClass());
    EXPECT_EQ(texture.resolution.width.getValue(), 3);
    EXPECT_EQ(texture.resolution.height.getValue(), 5);
}
} // namespace

TEST_F(SamplerTextureTest, ABufferGivesItsOrientationInterpreterAndSize)
{
    {
        SCOPED_TRACE("2D");
        expectSamplerTextureAdoptsBuffers<kavel::Sampler2dTexture, SamplerTextureStandIn2d>();
    }
    {
        SCOPED_TRACE("rectangle");
        expectSamplerTextureAdoptsBuffers<kavel::SamplerRectangleTexture, SamplerTextureStandInRectangle>();
    }
}

TEST_F(SamplerTextureTest, AGoneBufferIsSampledAsNone)
{
    kavel::Sampler2dTexture texture;
    {
        qix::Ref<SamplerTextureStandIn2d> buffer(new SamplerTextureStandIn2d(samplerTextureFormat(false, true), 2, 2));
        texture.setPixelBuffer(buffer.get());
        EXPECT_EQ(texture.sampler.getPixelBuffer(), buffer.get());
    }
    EXPECT_EQ(texture.sampler.getPixelBuffer(), nullptr) << "the sampler never owns its buffer";
    EXPECT_EQ(texture.resolution.width.getValue(), 2);
}

class AlphaInterpreterTest : public sdktest::SdkRootTest
{
};

TEST_F(AlphaInterpreterTest, AnEditedInterpreterOfTheRightClassIsReplaced)
{
    qix::OwnedPointer<kavel::AlphaInterpreter> pointer;
    kavel::setAlphaInterpreterClass(pointer, kavel::PremultipliedAlphaInterpreter::getStaticClass());
    auto* first = dynamic_cast<kavel::PremultipliedAlphaInterpreter*>(pointer.get());
    ASSERT_NE(first, nullptr);
    kavel::setAlphaInterpreterClass(pointer, kavel::PremultipliedAlphaInterpreter::getStaticClass());
    EXPECT_EQ(pointer.get(), first) << "a default one of the class stays";

    first->mattedWithColor.setRGB(0.0, 0.0, 1.0);
    kavel::setAlphaInterpreterClass(pointer, kavel::PremultipliedAlphaInterpreter::getStaticClass());
    auto* replaced = dynamic_cast<kavel::PremultipliedAlphaInterpreter*>(pointer.get());
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->mattedWithColor.blue.getValue(), 0.0) << "a default one again";

    kavel::setAlphaInterpreterClass(pointer, kavel::IgnoreAlphaInterpreter::getStaticClass());
    ASSERT_NE(pointer.get(), nullptr);
    EXPECT_EQ(pointer->getClass(), kavel::IgnoreAlphaInterpreter::getStaticClass());
    // The format choice never picks the ignoring one, and replaces it.
    kavel::setAlphaInterpreterForPixelFormat(pointer, samplerTextureFormat(false, false));
    EXPECT_EQ(pointer->getClass(), kavel::StraightAlphaInterpreter::getStaticClass());
}

TEST_F(AlphaInterpreterTest, SuitedToAFormatIsWhatTheFormatWouldInstall)
{
    const graphics::PixelFormat premultiplied = samplerTextureFormat(true, false);
    const graphics::PixelFormat straight = samplerTextureFormat(false, false);
    struct Case
    {
        const char* what;
        qix::Class* held; // none: empty
        double matteRed;
        bool suitsPremultiplied;
        bool suitsStraight;
    };
    const Case cases[] = {
        {"empty", nullptr, 0.0, false, false},
        {"premultiplied over black", kavel::PremultipliedAlphaInterpreter::getStaticClass(), 0.0, true, false},
        {"premultiplied over red", kavel::PremultipliedAlphaInterpreter::getStaticClass(), 1.0, false, false},
        {"straight", kavel::StraightAlphaInterpreter::getStaticClass(), 0.0, false, true},
        {"ignoring", kavel::IgnoreAlphaInterpreter::getStaticClass(), 0.0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qix::OwnedPointer<kavel::AlphaInterpreter> pointer;
        if (c.held != nullptr)
            kavel::setAlphaInterpreterClass(pointer, c.held);
        if (auto* matted = dynamic_cast<kavel::PremultipliedAlphaInterpreter*>(pointer.get()))
            matted->mattedWithColor.setRGB(c.matteRed, 0.0, 0.0);
        EXPECT_EQ(kavel::isAlphaInterpreterSuitedToPixelFormat(pointer, premultiplied), c.suitsPremultiplied);
        EXPECT_EQ(kavel::isAlphaInterpreterSuitedToPixelFormat(pointer, straight), c.suitsStraight);
    }
}
} // namespace KAVEL_TEST_UNIT
} // namespace
