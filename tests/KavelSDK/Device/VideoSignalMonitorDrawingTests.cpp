// The signal monitor drawn for real: an output presenting through
// drawTextureInWindow over a whole off-screen target, read back.

#include "KavelSDK/Graphics/Renderer/OffscreenDrawingTestSupport.h"

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Type/FitMode.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using offscreentest::Rgba;

constexpr int width = 64, height = 32;

// Presents over the whole target, as an output filling its window does.
class WindowFillingOutput : public kavel::VideoOutputDevice
{
public:
    void present(kavel::GraphicsRenderer& renderer, kavel::Texture& texture) override
    {
        const glm::vec2 size = getResolution();
        kavel::drawTextureInWindow(renderer, &texture, {0.0f, 0.0f}, size, size, 1.0);
    }

    QIX_CLASS(WindowFillingOutput, VideoOutputDevice)
};

// A test pattern whose picture is a uniform texture.
class UniformPicturePattern : public kavel::LayerGenerator
{
public:
    kavel::Texture* getTexture() override { return &picture; }
    glm::vec2 getResolution() const override { return {width, height}; }
    glm::vec2 getSize() const override { return {1.0f, 0.5f}; }

    kavel::UniformTexture picture;

    QIX_CLASS(UniformPicturePattern, LayerGenerator)
};

class MonitorDrawingLibrary : public qix::Library
{
public:
    MonitorDrawingLibrary()
    {
        declare<WindowFillingOutput>();
        declare<UniformPicturePattern>();
    }
    ~MonitorDrawingLibrary() override { removeEverything(); }
    juce::String getName() const override { return "MonitorDrawingTest"; }
};

Rgba bytesOf(const glm::vec4& straight)
{
    return {static_cast<int>(std::lround(straight.r * straight.a * 255.0f)),
            static_cast<int>(std::lround(straight.g * straight.a * 255.0f)),
            static_cast<int>(std::lround(straight.b * straight.a * 255.0f)),
            static_cast<int>(std::lround(straight.a * 255.0f))};
}

void setColor(kavel::UniformTexture& texture, const glm::vec4& color)
{
    texture.color.setValue(color.r, color.g, color.b, color.a);
}

class SignalMonitorDrawing : public offscreentest::OffscreenDrawingTest
{
protected:
    qix::Library* createTestLibrary() override { return new MonitorDrawingLibrary(); }

    void SetUp() override
    {
        OffscreenDrawingTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        const qix::Ref<qix::Object> made(WindowFillingOutput::getStaticClass()->createObject());
        output = qix::Ref<WindowFillingOutput>(dynamic_cast<WindowFillingOutput*>(made.get()));
        ASSERT_TRUE(output);
        output->resolution.setSize(width, height, false);
        output->fitMode.setValue(kavel::FitMode::stretch);
    }

    void TearDown() override
    {
        // The capture lives on the context: it goes first.
        if (output)
            output->signalMonitor.release();
        output = nullptr;
        OffscreenDrawingTest::TearDown();
    }

    // One frame of the output over an opaque blue window, read back.
    std::vector<Rgba> frame(kavel::Texture* source)
    {
        kavel::FrameBufferRenderer& fbr = makeTarget(width, height);
        if (!beginFrame(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f)))
        {
            ADD_FAILURE() << "no frame buffer";
            return {};
        }
        output->render(*fbr.renderer, source, {width, height});
        fbr.endRender(1);
        return readBack(fbr.outputTextures.at(0).get());
    }

    void expectUniform(const std::vector<Rgba>& pixels, const Rgba& expected)
    {
        expectPixels(
            pixels, width, [&](int, int) { return expected; }, 1);
    }

    qix::Ref<WindowFillingOutput> output;
};

TEST_F(SignalMonitorDrawing, EachSignalModeShowsItsPicture)
{
    const glm::vec4 signalColor(0.2f, 0.4f, 0.6f, 1.0f), patternColor(1.0f, 0.5f, 0.0f, 1.0f);
    struct Case
    {
        const char* name;
        int64_t mode;
        bool withPattern;
        Rgba expected;
    };
    const Case cases[] = {
        {"content", kavel::VideoSignalMode::content, false, bytesOf(signalColor)},
        {"black", kavel::VideoSignalMode::black, false, {0, 0, 0, 255}},
        {"white", kavel::VideoSignalMode::white, false, {255, 255, 255, 255}},
        {"no test pattern", kavel::VideoSignalMode::testPattern, false, {255, 255, 255, 255}},
        {"test pattern", kavel::VideoSignalMode::testPattern, true, bytesOf(patternColor)},
    };
    kavel::UniformTexture signal;
    setColor(signal, signalColor);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        output->signalMonitor.signalMode.setValue(c.mode);
        if (c.withPattern)
        {
            auto* pattern = new UniformPicturePattern();
            setColor(pattern->picture, patternColor);
            output->signalMonitor.testPattern.set(pattern, false);
        }
        else
            output->signalMonitor.testPattern.set(nullptr, false);
        expectUniform(frame(&signal), c.expected);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

// Freeze on, off, on: each time it is turned on, the signal of that moment
// holds until it is turned off; the capture is let go at the first frame
// that is not frozen.
TEST_F(SignalMonitorDrawing, EachFreezeCapturesTheSignalOfItsMoment)
{
    const glm::vec4 red(1, 0, 0, 1), green(0, 1, 0, 1), blue(0, 0, 1, 0.5f), yellow(1, 1, 0, 1);
    kavel::UniformTexture signal;
    kavel::VideoSignalMonitor& monitor = output->signalMonitor;
    const kavel::FrameBufferRenderer& capture = monitor.getFrozenFrameRenderer();

    struct Step
    {
        const char* name;
        bool freeze;
        glm::vec4 signal;
        glm::vec4 shown;
        bool captured;
    };
    const Step steps[] = {
        {"frozen on red", true, red, red, true}, {"red held", true, green, red, true},
        {"thawed", false, green, green, false},  {"frozen on blue", true, blue, blue, true},
        {"blue held", true, yellow, blue, true}, {"thawed again", false, yellow, yellow, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        monitor.freeze.setValue(step.freeze);
        setColor(signal, step.signal);
        // The window shows the signal as it was captured: premultiplied,
        // with its alpha, not over the black the capture was cleared to.
        expectUniform(frame(&signal), bytesOf(step.shown));
        EXPECT_EQ(!capture.outputTextures.empty(), step.captured);
        EXPECT_EQ(capture.frameBuffer != nullptr, step.captured);
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}

TEST_F(SignalMonitorDrawing, DeinitialisingReleasesTheCaptureAndUnloadsTheTestPattern)
{
    auto* pattern = new UniformPicturePattern();
    setColor(pattern->picture, glm::vec4(0.0f, 1.0f, 1.0f, 1.0f));
    kavel::VideoSignalMonitor& monitor = output->signalMonitor;
    monitor.testPattern.set(pattern, false);
    monitor.signalMode.setValue(kavel::VideoSignalMode::testPattern);
    monitor.freeze.setValue(true);
    ASSERT_TRUE(output->initialize());
    kavel::UniformTexture signal;
    expectUniform(frame(&signal), {0, 255, 255, 255});
    ASSERT_TRUE(pattern->isLoaded());
    ASSERT_FALSE(monitor.getFrozenFrameRenderer().outputTextures.empty());

    output->deinitialize();
    EXPECT_FALSE(pattern->isLoaded());
    EXPECT_TRUE(monitor.getFrozenFrameRenderer().outputTextures.empty());
    EXPECT_EQ(monitor.getFrozenFrameRenderer().frameBuffer, nullptr);

    // Still frozen: the next frame captures anew.
    setColor(pattern->picture, glm::vec4(1.0f, 0.0f, 1.0f, 1.0f));
    expectUniform(frame(&signal), {255, 0, 255, 255});
    EXPECT_TRUE(reports.isEmpty()) << reports.joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
