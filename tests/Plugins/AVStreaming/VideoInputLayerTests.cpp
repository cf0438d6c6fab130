// The video-input layer over a test video input whose frame is a 64 × 48
// pattern, on the rendering service's whole start: the frame copied through
// the layer's frame buffer or shown as it is, the source resolution and the
// change count it takes from the device, and a device configured after the
// layer was loaded.

#include "KavelSDK/Graphics/Renderer/FloatFrameTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"
#include "Plugins/AVStreaming/AVStreamingTestSupport.h"

#include <Plugins/AVStreaming/VideoInputLayerGenerator.h>

#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingService.h>

#include <graphics/GLGraphicsContext.h>

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
using avstreamingtest::StreamingTestVideoInputDevice;
using kavel::VideoInputLayerGenerator;

constexpr int width = StreamingTestVideoInputDevice::width;
constexpr int height = StreamingTestVideoInputDevice::height;

class VideoInputLayer : public sdktest::WholeStartTestOf<avstreamingtest::AVStreamingTest>
{
protected:
    void TearDown() override
    {
        if (generator.get() != nullptr && generator->isLoaded())
            generator->deactivateAndUnload();
        generator = nullptr;
        WholeStartTestOf::TearDown();
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }
    kavel::RenderingEngine& engine()
    {
        return *dynamic_cast<kavel::RenderingEngine*>(rendering().engineSpace.getEngine());
    }

    // The engine configuration's video input "Video Input" of the test
    // device, with its device made.
    void configureVideoInput(kavel::EngineConfiguration& configuration)
    {
        auto* input = new kavel::VideoInputDeviceConfiguration();
        input->setName("Video Input", false);
        input->deviceIdentifier.set(
            avstreamingtest::testDeviceIdentifier<avstreamingtest::StreamingTestVideoInputDeviceFactory>("Camera")
                .get(),
            false);
        configuration.videoInputs.append(input, true);
    }

    StreamingTestVideoInputDevice* findDevice()
    {
        kavel::VideoInputDeviceConfiguration* input = engine().configuration.videoInputs.getElement(0);
        return input != nullptr ? dynamic_cast<StreamingTestVideoInputDevice*>(input->getDevice()) : nullptr;
    }

    void loadGenerator(bool render)
    {
        generator = new VideoInputLayerGenerator();
        generator->render.setValue(render, false);
        generator->preloadAndActivate(&engine(), false);
        ASSERT_TRUE(generator->isLoaded());
    }

    // The texture drawn over a frame of the pattern's size, rows from the
    // top, as 8-bit colours.
    std::vector<juce::Colour> readBack(kavel::Texture* texture)
    {
        auto& gpu = dynamic_cast<graphics::GLGraphicsContext&>(*rendering().graphicsContext.get());
        const std::vector<glm::vec4> read = offscreentest::drawFrame(
            gpu, width, height, glm::vec4(0.0f),
            [&](kavel::ConcreteGraphicsRenderer& renderer) { renderer.drawTexture(texture, 1.0); },
            graphics::PixelType::clamped8Bits);
        std::vector<juce::Colour> picture;
        const auto channel = [](float v) { return static_cast<uint8_t>(std::lround(v * 255.0f)); };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const glm::vec4& p = read[static_cast<size_t>((height - 1 - y) * width + x)];
                picture.push_back(juce::Colour(channel(p.r), channel(p.g), channel(p.b), channel(p.a)));
            }
        return picture;
    }

    // Pixels further than the device texture's linear sampling takes them
    // (a few levels where rows meet) from the pattern.
    static int countOffPattern(const std::vector<juce::Colour>& picture)
    {
        if (picture.size() != static_cast<size_t>(width * height))
            return width * height;
        int off = 0;
        const auto near = [](uint8_t a, uint8_t b) { return std::abs(static_cast<int>(a) - static_cast<int>(b)) <= 3; };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const juce::Colour shown = picture[static_cast<size_t>(y * width + x)];
                const juce::Colour expected = avstreamingtest::patternAt(x, y);
                if (!near(shown.getRed(), expected.getRed()) || !near(shown.getGreen(), expected.getGreen())
                    || !near(shown.getBlue(), expected.getBlue()) || shown.getAlpha() != 255)
                    ++off;
            }
        return off;
    }

    qix::Ref<VideoInputLayerGenerator> generator;
};

TEST_F(VideoInputLayer, ShowsTheDevicesFrameThroughItsFrameBufferOrAsItIs)
{
    program->adjustEngineConfiguration = [this](kavel::EngineConfiguration& c) { configureVideoInput(c); };
    startFullServices();
    ASSERT_FALSE(HasFatalFailure());
    StreamingTestVideoInputDevice* device = findDevice();
    ASSERT_NE(device, nullptr);
    kavel::Texture* frame = device->getTexture();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(countOffPattern(readBack(frame)), 0);

    for (const bool render : {true, false})
    {
        SCOPED_TRACE(render ? "rendered" : "as it is");
        loadGenerator(render);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(generator->getVideoInputDevice(), device);
        kavel::Texture* shown = generator->getSourceTexture();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(generator->sourceResolution.width.getValue(), width);
        EXPECT_EQ(generator->sourceResolution.height.getValue(), height);
        if (render)
        {
            EXPECT_NE(shown, frame) << "a copy";
            ASSERT_FALSE(generator->getFrameBufferRenderer().outputTextures.empty());
            EXPECT_EQ(shown, generator->getFrameBufferRenderer().outputTextures[0].get());
            EXPECT_EQ(generator->getFrameBufferRenderer().getResolution(), glm::ivec2(width, height));
            EXPECT_TRUE(generator->getFrameBufferRenderer().parameters.enableMipMapping.getValue());
        }
        else
            EXPECT_EQ(shown, frame);
        EXPECT_EQ(countOffPattern(readBack(generator->getTexture())), 0);

        // The device's frames count into the layer's changes.
        device->frameCountAndRate.count.setValue(7, false);
        EXPECT_EQ(generator->getChangeCount(), generator->kavel::Element::getChangeCount() + 7 + 1);
        device->frameCountAndRate.count.setValue(0, false);
        generator->deactivateAndUnload();
        EXPECT_TRUE(generator->getFrameBufferRenderer().outputTextures.empty());
    }
}

// Without a device the layer shows nothing at 0 × 0; the video input
// configured afterwards is found through the configuration it observes.
TEST_F(VideoInputLayer, FindsAVideoInputConfiguredLater)
{
    startFullServices();
    ASSERT_FALSE(HasFatalFailure());
    loadGenerator(true);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(generator->getVideoInputDevice(), nullptr);
    EXPECT_EQ(generator->getSourceTexture(), nullptr);
    EXPECT_EQ(generator->getTexture(), nullptr);
    EXPECT_EQ(generator->sourceResolution.width.getValue(), 0);
    EXPECT_EQ(generator->sourceResolution.height.getValue(), 0);
    EXPECT_EQ(generator->getChangeCount(), generator->kavel::Element::getChangeCount() + 1);

    qix::ExecutionContext context;
    engine().engineDevices.applyConfiguration(context);
    configureVideoInput(engine().configuration);
    engine().engineDevices.applyConfiguration(context);
    ASSERT_NE(findDevice(), nullptr);
    EXPECT_EQ(generator->getVideoInputDevice(), findDevice());
    kavel::FrameInformation frame;
    generator->update(frame);
    EXPECT_EQ(generator->sourceResolution.width.getValue(), width);
    EXPECT_EQ(countOffPattern(readBack(generator->getTexture())), 0);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
