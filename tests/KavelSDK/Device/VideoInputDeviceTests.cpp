// Video inputs whose frames arrive as CPU buffers, on the SDK's rendering
// service started once for the suite: a test input fed by a test capture
// thread counts its frames and their rate, decodes each frame on the graphics
// card with decoders made for its format and size, blends two fields into
// one picture, and makes its resources anew after the engine configuration's
// video inputs change, at its next frame.

#include "KavelSDK/Graphics/PixelDecoder/PixelDecoderTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"

#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Device/DeviceIdentifier.h>
#include <KavelSDK/Device/VideoInputDevice.h>
#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/PixelDecoder/DecoderTexture.h>

#include <graphics/ColorBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/PixelFormat.h>

#include <qix/containers/ObjectWeakPointer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using graphics::PixelColorSpace;
using graphics::PixelFormat;
using graphics::PixelSubSampling;
using pixeldecodertest::makeBuffer;
using pixeldecodertest::makeFormat;
using pixeldecodertest::PackedPicture;
using pixeldecodertest::planeFormat;

// One captured frame: its format, its size and a buffer per plane.
struct CapturedFrame
{
    PixelFormat format;
    int width = 0;
    int height = 0;
    std::vector<std::unique_ptr<graphics::OwnedColor2dBuffer>> buffers;
};

// An input whose capture thread hands it whole frames; the rendering thread
// takes the latest, and with it the frame's format and size.
class TestCaptureDevice : public kavel::Pixel2dBufferVideoInputDevice
{
public:
    TestCaptureDevice() = default;
    TestCaptureDevice(graphics::GraphicsContext* context, const kavel::DeviceIdentifier& id)
        : Pixel2dBufferVideoInputDevice(context, id)
    {
    }

    // For the capture thread.
    void deliver(std::unique_ptr<CapturedFrame> frame)
    {
        {
            const std::lock_guard<std::mutex> lock(exchange);
            pending = std::move(frame);
        }
        frameReceived();
    }

    PixelFormat getPixelFormat() override { return shownFormat; }

    std::vector<const graphics::Color2dBuffer*> takeFrameBuffers() override
    {
        {
            const std::lock_guard<std::mutex> lock(exchange);
            if (pending == nullptr)
                return {};
            shown = std::move(pending);
        }
        shownFormat.assign(shown->format);
        size.width.setValue(shown->width);
        size.height.setValue(shown->height);
        std::vector<const graphics::Color2dBuffer*> buffers;
        for (const auto& buffer : shown->buffers)
            buffers.push_back(buffer.get());
        return buffers;
    }

    PixelFormat shownFormat;

private:
    std::mutex exchange;
    std::unique_ptr<CapturedFrame> pending;
    std::unique_ptr<CapturedFrame> shown;

    QIX_CLASS(TestCaptureDevice, Pixel2dBufferVideoInputDevice)
};

class VideoInputTestClasses : public qix::Library
{
public:
    VideoInputTestClasses()
    {
        declare<TestCaptureDevice>();
        declare<pixeldecodertest::PixelDecoderProbe>();
    }
    juce::String getName() const override { return "VideoInputTest"; }
};

// A UYVY frame of the picture.
std::unique_ptr<CapturedFrame> packedFrame(const PackedPicture& picture, int32_t flags = 0)
{
    auto frame = std::make_unique<CapturedFrame>();
    frame->format.assign(makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::uyvy422, flags));
    frame->width = picture.width;
    frame->height = picture.height;
    frame->buffers.push_back(makeBuffer(frame->format, picture.width, picture.height, picture.twoChannelBytes(true)));
    return frame;
}

// A planar 4:2:0 frame of constant planes, `planes` of them (normally 3).
std::unique_ptr<CapturedFrame> planarFrame(int width, int height, int32_t flags = 0, int planes = 3)
{
    auto frame = std::make_unique<CapturedFrame>();
    frame->format.assign(
        makeFormat(PixelColorSpace::yuvItu601FullScale, PixelSubSampling::yuv420, PixelFormat::planarFlag | flags));
    frame->width = width;
    frame->height = height;
    for (int i = 0; i < planes; ++i)
    {
        const int w = i == 0 ? width : width / 2, h = i == 0 ? height : height / 2;
        frame->buffers.push_back(
            makeBuffer(planeFormat(), w, h, std::vector<uint8_t>(static_cast<size_t>(w * h), i == 0 ? 200 : 128)));
    }
    return frame;
}

class VideoInputDevices : public sdktest::SharedWholeStart<sdktest::SdkTest>
{
protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new VideoInputTestClasses()); }

    void SetUp() override
    {
        SharedWholeStart::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        frame.setCounter([this] { return clockMilliseconds.load(); });
        device = qix::Ref<TestCaptureDevice>(
            new TestCaptureDevice(&gpu(), kavel::StringDeviceIdentifier("Test Video Input", "Capture")));
        device->setCounter([this] { return clockMilliseconds.load(); });
    }

    void TearDown() override
    {
        if (device && device->isInitialized())
            device->callDeinitialize();
        device = {};
        SharedWholeStart::TearDown();
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    void nextFrame(double milliseconds)
    {
        clockMilliseconds = milliseconds;
        frame.update(false);
        device->update(frame);
    }

    void arrive(double milliseconds)
    {
        clockMilliseconds = milliseconds;
        device->frameReceived();
    }

    // The device's first decoder texture, or none.
    kavel::DecoderTexture* firstDecoder() const
    {
        kavel::Pixel2dBufferVideoInputDevice::FrameResources* resources = device->getFrameResources();
        return resources != nullptr ? resources->decoders[0]->getTexture() : nullptr;
    }

    std::atomic<double> clockMilliseconds{1000.0};
    kavel::FrameInformation frame;
    qix::Ref<TestCaptureDevice> device;
};
} // namespace

TEST_F(VideoInputDevices, FramesAreCountedAndTheRateDropsAfterThreeSilentSeconds)
{
    device->callInitialize();
    ASSERT_TRUE(device->isInitialized());
    for (double t : {1000.0, 1040.0, 1080.0, 1120.0})
        arrive(t);
    nextFrame(1130.0);
    const kavel::CountAndRate& shown = device->frameCountAndRate;
    EXPECT_EQ(shown.count.getValue(), 4);
    // Intervals 0, 40, 40 and 40 ms: a mean of 30 ms.
    EXPECT_NEAR(shown.rate.getValue(), 1.0 / 0.030, 1e-6);

    nextFrame(4120.0);
    EXPECT_NEAR(shown.rate.getValue(), 1.0 / 0.030, 1e-6) << "exactly 3 seconds is not silence yet";
    nextFrame(4200.0);
    EXPECT_EQ(shown.count.getValue(), 4) << "the count stays";
    EXPECT_EQ(shown.rate.getValue(), 0.0);
    arrive(4300.0);
    arrive(4350.0);
    nextFrame(4360.0);
    EXPECT_EQ(shown.count.getValue(), 6);
    EXPECT_NEAR(shown.rate.getValue(), 1.0 / 0.025, 1e-6) << "the rate starts again from nothing";

    device->callDeinitialize();
    EXPECT_EQ(device->size.width.getValue(), 0);
    EXPECT_EQ(device->size.height.getValue(), 0);
    nextFrame(4400.0);
    EXPECT_EQ(shown.count.getValue(), 0);
    EXPECT_EQ(shown.rate.getValue(), 0.0);
}

TEST_F(VideoInputDevices, EachFrameIsDecodedByDecodersOfItsFormatAndSize)
{
    EXPECT_EQ(device->getTexture(), nullptr) << "no resources before the device starts";
    device->callInitialize();
    EXPECT_EQ(device->getTexture(), nullptr) << "no frame yet";

    const PackedPicture picture = PackedPicture::varying(8, 2);
    device->deliver(packedFrame(picture));
    kavel::Texture* first = device->getTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getClassName(), "MuxedUYVY422ToTexture");
    EXPECT_EQ(device->getTexture(), nullptr) << "the frame was taken";
    const glm::mat4 matrix = makeFormat(PixelColorSpace::yuvItu601, PixelSubSampling::uyvy422).getColorMatrix();
    pixeldecodertest::expectPicture(
        pixeldecodertest::drawTexture(gpu(), *first, 8, 2), 8, 2,
        [&](int x, int y) {
            return pixeldecodertest::decodeTwoChannelAt(picture, matrix,
                                                        pixeldecodertest::probePosition(x, y, 8, 2, {0, 0, 1, 1}));
        },
        1e-5f);

    // The same format and size: the same decoder, the new pixels.
    const PackedPicture next = PackedPicture::varying(8, 2);
    device->deliver(packedFrame(next));
    EXPECT_EQ(device->getTexture(), first);

    // Another format, then another size: new decoders, made before the
    // frame is uploaded through them.
    struct Case
    {
        const char* what;
        std::unique_ptr<CapturedFrame> captured;
        const char* decoderClass;
        int width;
        int height;
    };
    Case cases[] = {{"planar 4:2:0", planarFrame(8, 4), "Planar3dToTexture", 8, 4},
                    {"planar 4:2:0, larger", planarFrame(16, 8), "Planar3dToTexture", 16, 8}};
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qix::WeakPointer<kavel::Texture> previous;
        previous.set(firstDecoder(), false);
        ASSERT_NE(previous.get(), nullptr);
        device->deliver(std::move(c.captured));
        kavel::Texture* texture = device->getTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(previous.get(), nullptr) << "the old decoder is gone";
        EXPECT_EQ(texture->getClassName(), c.decoderClass);
        auto* decoder = dynamic_cast<kavel::DecoderTexture*>(texture);
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->resolution.width.getValue(), c.width);
        EXPECT_EQ(decoder->resolution.height.getValue(), c.height);
        // Luma 200 and neutral chroma, full range: grey 200/255.
        const float grey = 200.0f / 255.0f;
        pixeldecodertest::expectPicture(
            pixeldecodertest::drawTexture(gpu(), *texture, c.width, c.height), c.width, c.height,
            [&](int, int) { return glm::vec4(grey, grey, grey, 1.0f); }, 1e-3f);
    }
}

TEST_F(VideoInputDevices, TwoFieldsOfAnInterlacedFormatAreBlendedAndAnOddCountNeverIs)
{
    device->callInitialize();
    constexpr int32_t interlaced = PixelFormat::interlacedFlag;

    // Two buffers of one plane each: the fields.
    const PackedPicture picture = PackedPicture::varying(8, 2);
    auto fields = packedFrame(picture, interlaced);
    fields->buffers.push_back(makeBuffer(fields->format, 8, 2, picture.twoChannelBytes(true)));
    device->deliver(std::move(fields));
    kavel::Texture* texture = device->getTexture();
    auto* blended = dynamic_cast<kavel::BlendFieldsDeinterlacedTexture*>(texture);
    ASSERT_NE(blended, nullptr);
    kavel::Pixel2dBufferVideoInputDevice::FrameResources* resources = device->getFrameResources();
    EXPECT_EQ(blended->currentFrame.get(), resources->decoders[0]->getTexture());
    EXPECT_EQ(blended->previousFrame.get(), resources->decoders[1]->getTexture());
    ASSERT_NE(blended->currentFrame.get(), nullptr);
    EXPECT_NE(blended->currentFrame.get(), blended->previousFrame.get());

    struct Case
    {
        const char* what;
        std::unique_ptr<CapturedFrame> captured;
    };
    Case cases[] = {{"three planes of an interlaced format", planarFrame(8, 4, interlaced)},
                    {"one plane of an interlaced format", packedFrame(picture, interlaced)},
                    {"two planes of a progressive format", planarFrame(8, 4, 0, 2)}};
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        device->deliver(std::move(c.captured));
        kavel::Texture* shown = device->getTexture();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(dynamic_cast<kavel::BlendFieldsDeinterlacedTexture*>(shown), nullptr);
        EXPECT_EQ(shown, firstDecoder());
    }
}

TEST_F(VideoInputDevices, AConfigurationChangeRemakesTheResourcesAtTheNextFrame)
{
    device->callInitialize();
    kavel::Engine* engine = kavel::findEngine(device.get());
    ASSERT_NE(engine, nullptr);
    const PackedPicture picture = PackedPicture::varying(8, 2);
    device->deliver(packedFrame(picture));
    ASSERT_NE(device->getTexture(), nullptr);
    qix::WeakPointer<kavel::Texture> before;
    before.set(firstDecoder(), false);

    auto& inputs = engine->configuration.videoInputs;
    const int count = inputs.size();
    inputs.append(new kavel::VideoInputDeviceConfiguration(), true);
    EXPECT_EQ(before.get(), firstDecoder()) << "nothing is remade at once";

    device->deliver(packedFrame(picture));
    kavel::Texture* after = device->getTexture();
    EXPECT_EQ(before.get(), nullptr) << "remade at the next frame";
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after, firstDecoder());
    EXPECT_EQ(after->getClassName(), "MuxedUYVY422ToTexture");

    inputs.removeAt(count, true);
    device->callDeinitialize();
    device->deliver(packedFrame(picture));
    EXPECT_EQ(device->getTexture(), nullptr) << "no resources once stopped";
    inputs.append(new kavel::VideoInputDeviceConfiguration(), true);
    inputs.removeAt(count, true);
    EXPECT_EQ(device->getTexture(), nullptr) << "a stopped device no longer watches";
}

// The capture thread delivers while the rendering thread updates the device
// and takes its textures: every frame is counted, nothing races.
TEST_F(VideoInputDevices, CaptureAndRenderingThreadsMeetOnlyThroughTheirLocks)
{
    device->setCounter([] { return juce::Time::getMillisecondCounterHiRes(); });
    frame.setCounter([] { return juce::Time::getMillisecondCounterHiRes(); });
    device->callInitialize();
    constexpr int frames = 60;
    const PackedPicture picture = PackedPicture::varying(8, 2);
    std::vector<std::unique_ptr<CapturedFrame>> prepared;
    for (int i = 0; i < frames; ++i)
        prepared.push_back(i % 2 == 0 ? packedFrame(picture) : planarFrame(8, 4));
    std::atomic<bool> done{false};
    std::thread capture([&] {
        for (auto& captured : prepared)
        {
            device->deliver(std::move(captured));
            std::this_thread::yield();
        }
        done = true;
    });
    int shown = 0;
    while (!done)
    {
        frame.update(false);
        device->update(frame);
        if (device->getTexture() != nullptr)
            ++shown;
    }
    capture.join();
    frame.update(false);
    device->update(frame);
    if (device->getTexture() != nullptr)
        ++shown;
    EXPECT_EQ(device->frameCountAndRate.count.getValue(), frames);
    EXPECT_GE(shown, 1);
    EXPECT_LE(shown, frames);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
