#include "RenderingServiceTestSupport.h"
#include "WindowReadBack.h"
#include "qix/ServiceTestSupport.h"

#include <KavelSDK/Graphics/PipeGraphicsOutput.h>

#include <Plugins/Control/VideoOutput/StandardVideoOutputDevice.h>

#include <graphics/GLEntryPoints.h>
#include <graphics/GLFunctions.h>
#include <graphics/GraphicsContext.h>

#include <platform/GlxGraphics.h>

#include <qix/values/Trigger.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using renderingservicetest::RenderingServiceTest;
using renderingservicetest::ServiceTestNetworkDevice;
using renderingservicetest::ServiceTestVideoOutputDevice;

namespace
{
namespace glx = platform::glx;
using renderingservicetest::Geometry;
using renderingservicetest::geometryOf;
using renderingservicetest::windowAt;

// A pipe output that counts its frames.
class CountingPipeOutput : public kavel::PipeGraphicsOutput
{
public:
    void renderFrame(graphics::GraphicsContext&) override { ++numFrames; }
    int numFrames = 0;
};

// A factory whose start fails with a message.
class RefusingStartDeviceFactory : public kavel::DeviceFactory
{
public:
    bool initialize(kavel::RenderingEngine*, juce::String& message) override
    {
        message = "No test hardware here";
        return false;
    }
    qix::Ref<kavel::Device> createDevice(const kavel::DeviceIdentifier&) override { return {}; }
    bool hasDeviceList() const override { return false; }

    QIX_CLASS(RefusingStartDeviceFactory, DeviceFactory)
};

class RefusingFactoryLibrary : public qix::Library
{
public:
    RefusingFactoryLibrary() { declare<RefusingStartDeviceFactory>(); }
    juce::String getName() const override { return "RefusingFactoryTest"; }
};

// The colour at the middle of the front buffer of the window, read on its
// own context.
std::array<uint8_t, 4> middlePixel(kavel::RenderingService& service, graphics::X11GraphicsWindow& window)
{
    std::array<uint8_t, 4> pixel{};
    const graphics::NativeGraphicsContextScope scope(service.getNativeContextHost()->getNativeContextManager(),
                                                     window.getNativeContext());
    graphics::GLFunctions& gl = window.getNativeContext()->getGLFunctions();
    const auto [width, height] = window.getSize();
    gl.readBuffer(GL_FRONT);
    gl.readPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    gl.readBuffer(GL_BACK);
    return pixel;
}

// The device of "Tarn Output", or none.
kavel::VideoOutputDevice* tarnOutput(kavel::RenderingEngine& engine)
{
    kavel::VideoOutputDeviceConfiguration* tarn = engine.configuration.builtinVideoOutputs.getElement(0);
    return tarn != nullptr ? dynamic_cast<kavel::VideoOutputDevice*>(tarn->getDevice()) : nullptr;
}

class RenderingServiceRun : public RenderingServiceTest
{
protected:
    // Starts the service and finds its "Tarn Output"; none, with the failure
    // reported and the service stopped again, when either fails.
    kavel::VideoOutputDevice* startWithTarnOutput()
    {
        if (!startService())
        {
            ADD_FAILURE() << "the service did not start";
            return nullptr;
        }
        kavel::VideoOutputDevice* output = tarnOutput(*engine());
        if (output == nullptr)
        {
            ADD_FAILURE() << "no \"Tarn Output\" among the engine's devices";
            stopService();
        }
        return output;
    }
};

// What the window shows on the X server, as 0xRRGGBB from the top row.
std::vector<uint32_t> windowPixels(kavel::RenderingService& service, graphics::X11GraphicsWindow& window, int width,
                                   int height)
{
    return renderingenginetest::readWindowPixels(service.getNativeContextHost()->getDisplay().getNative(),
                                                 window.getNativeWindowHandle(), width, height);
}

// Records what is asked of the server's screen blanking while it is in place.
class RecordingBlankingControl : public glx::ScreenBlankingControl
{
public:
    RecordingBlankingControl() { glx::useScreenBlankingControl(this); }
    ~RecordingBlankingControl() override { glx::useScreenBlankingControl(nullptr); }

    void suspendScreenSaver(const glx::Display& display, bool suspend) override
    {
        suspensions.emplace_back(&display, suspend);
    }
    bool isPowerSavingEnabled(const glx::Display&) override { return false; }
    void setPowerSavingEnabled(const glx::Display&, bool) override {}

    std::vector<std::pair<const glx::Display*, bool>> suspensions;
};

// The flushes sent through a function table whose flush entry is
// countingFlush: each runs the observer, then the driver's flush.
using FlushEntry = decltype(graphics::GLEntryPoints::Flush);
FlushEntry driverFlush = nullptr;
std::function<void()> flushObserver;

void countingFlush()
{
    if (flushObserver)
        flushObserver();
    driverFlush();
}

TEST_F(RenderingServiceRun, StartsTheWindowTheContextTheResourcesAndTheDevices)
{
    ASSERT_TRUE(startService());
    kavel::RenderingService& service = rendering();
    for (const char* scope : {"Starting service", "Create graphics windows", "Initialize Devices",
                              "Registering device factory Service Test Audio"})
        EXPECT_TRUE(log.contains(scope)) << scope << "\n" << log.joinIntoString("\n").toStdString();

    kavel::RenderingEngine* started = engine();
    ASSERT_NE(started, nullptr);
    ASSERT_EQ(started->graphicsWindows.size(), 1);
    graphics::X11GraphicsWindow* window = windowAt(*started, 0);
    ASSERT_NE(window, nullptr);
    const glx::Display& display = service.getNativeContextHost()->getDisplay();
    const Geometry geometry = geometryOf(display, window->getNativeWindowHandle());
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 1920u);
    EXPECT_EQ(geometry.height, 1080u);
    EXPECT_TRUE(display.isScreenSaverSuspended());

    ASSERT_NE(service.graphicsContext.get(), nullptr);
    EXPECT_NE(service.standardResources.get(), nullptr);
    EXPECT_EQ(qix::getCurrentService(), &service);
    EXPECT_NE(service.getVariableByName("graphicsContext"), nullptr);
    EXPECT_EQ(graphics::getGraphicsContext(), service.graphicsContext.get());
    EXPECT_EQ(service.getMainNativeContext(), window->getNativeContext());

    ASSERT_EQ(started->devices.size(), 2);
    bool hasAudio = false, hasOutput = false;
    for (int i = 0; i < started->devices.size(); ++i)
    {
        kavel::Device* device = started->devices.getElement(i);
        EXPECT_TRUE(device->isInitialized()) << device->getFriendlyName();
        hasAudio = hasAudio || dynamic_cast<renderingservicetest::ServiceTestAudioDevice*>(device) != nullptr;
        hasOutput = hasOutput || dynamic_cast<kavel::StandardVideoOutputDevice*>(device) != nullptr;
    }
    EXPECT_TRUE(hasAudio);
    EXPECT_TRUE(hasOutput);
    ASSERT_EQ(started->configuration.builtinVideoOutputs.size(), 1);
    EXPECT_EQ(started->configuration.builtinVideoOutputs.getElement(0)->getName(), "Tarn Output");

    const glx::DrawableHandle handle = window->getNativeWindowHandle();
    stopService();
    Geometry gone;
    EXPECT_FALSE(glx::getWindowGeometry(graphicstest::keepServerUp(), handle, gone.x, gone.y, gone.width, gone.height))
        << "the window is gone from the X server";
}

TEST_F(RenderingServiceRun, TheShownWindowHoldsTheScreenSaverSuspensionUntilTheStop)
{
    RecordingBlankingControl blanking;
    ASSERT_TRUE(startService());
    const glx::Display& display = rendering().getNativeContextHost()->getDisplay();
    EXPECT_TRUE(display.isScreenSaverSuspended());
    using Suspension = std::pair<const glx::Display*, bool>;
    EXPECT_EQ(blanking.suspensions, (std::vector<Suspension>{{&display, true}}));
    rendering().step();
    EXPECT_TRUE(display.isScreenSaverSuspended());

    const glx::Display* connection = &display;
    stopService();
    EXPECT_EQ(blanking.suspensions, (std::vector<Suspension>{{connection, true}, {connection, false}}))
        << "given back once, at the stop";
}

TEST_F(RenderingServiceRun, ThePluginLibrariesAreToldOfTheContextAtTheStartAndOfItsEndAtTheStop)
{
    auto& top = qix::TopLevelLibrary::getInstance();
    auto* plugin = new renderingservicetest::CountingPluginLibrary();
    top.addSubLibrary(plugin);
    EXPECT_TRUE(startService());
    graphics::GraphicsContext* context = rendering().graphicsContext.get();
    EXPECT_NE(context, nullptr);
    EXPECT_EQ(plugin->initialized, std::vector<graphics::GraphicsContext*>{context});
    EXPECT_TRUE(plugin->deinitialized.empty());
    rendering().step();
    EXPECT_EQ(plugin->initialized.size(), 1u) << "told once, at the start";

    stopService();
    EXPECT_EQ(plugin->initialized.size(), 1u);
    EXPECT_EQ(plugin->deinitialized, std::vector<graphics::GraphicsContext*>{context});
    endProgram();
    top.removeSubLibrary(renderingservicetest::CountingPluginLibrary::name);
}

TEST_F(RenderingServiceRun, AConfigurationWithoutWindowGetsTheDefaultWindow)
{
    testProgram().adjust = [](kavel::EngineConfiguration& c) { c.graphicsWindows.clear(true); };
    ASSERT_TRUE(startService());
    const auto& windows = engine()->configuration.graphicsWindows;
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.getElement(0)->getName(), "Window");
    EXPECT_EQ(windows.getElement(0)->bounds.size.width.getValue(), 1280u);
    EXPECT_EQ(windows.getElement(0)->bounds.size.height.getValue(), 720u);
    ASSERT_EQ(engine()->graphicsWindows.size(), 1);
    EXPECT_EQ(windowAt(*engine(), 0)->configuration.getName(), "Window");
    stopService();
}

TEST_F(RenderingServiceRun, AWindowWhoseOutputIsOffFirstTakesAOnePixelRectangleAtItsPosition)
{
    testProgram().adjust = [](kavel::EngineConfiguration& c) {
        auto* window = c.graphicsWindows.getElement(0);
        window->enableOutput.setValue(false, true);
        window->bounds.position.x.setValue(30, true);
        window->bounds.position.y.setValue(40, true);
    };
    ASSERT_TRUE(startService());
    ASSERT_EQ(engine()->graphicsWindows.size(), 1);
    graphics::X11GraphicsWindow* window = windowAt(*engine(), 0);
    const Geometry geometry =
        geometryOf(rendering().getNativeContextHost()->getDisplay(), window->getNativeWindowHandle());
    EXPECT_EQ(geometry.width, 1u);
    EXPECT_EQ(geometry.height, 1u);
    EXPECT_EQ(window->configuration.bounds.position.x.getValue(), 30);
    EXPECT_EQ(window->configuration.bounds.position.y.getValue(), 40);
    EXPECT_FALSE(glx::isWindowShown(rendering().getNativeContextHost()->getDisplay(), window->getNativeWindowHandle()));
    stopService();
}

TEST_F(RenderingServiceRun, AFactoryThatFailsToStartIsReportedAndTheStartGoesOn)
{
    qix::TopLevelLibrary::getInstance().addSubLibrary(new RefusingFactoryLibrary());
    EXPECT_TRUE(startService());
    EXPECT_TRUE(log.contains("Registering device factory Refusing Start")) << log.joinIntoString("\n").toStdString();
    EXPECT_TRUE(log.contains("error No test hardware here"));
    EXPECT_EQ(engine()->devices.size(), 2);
    stopService();
    endProgram();
    auto& top = qix::TopLevelLibrary::getInstance();
    top.releasePrototypes();
    top.removeSubLibrary("RefusingFactoryTest");
}

TEST_F(RenderingServiceRun, EachStepRendersTheWindowAndAdvancesTheClock)
{
    ASSERT_TRUE(startService());
    kavel::RenderingEngine& started = *engine();
    graphics::X11GraphicsWindow& window = *windowAt(started, 0);
    const int64_t before = started.renderingContext.frameInformation.number.getValue();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rendering().stepOnce());
    EXPECT_EQ(started.renderingContext.frameInformation.number.getValue(), before + 3);
    // The engine places the window over "Tarn Output" at each update: it
    // keeps the whole first monitor.
    const Geometry geometry =
        geometryOf(rendering().getNativeContextHost()->getDisplay(), window.getNativeWindowHandle());
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 1920u);
    EXPECT_EQ(geometry.height, 1080u);
    EXPECT_EQ(window.getSize(), std::make_pair(1920, 1080));
    EXPECT_EQ(middlePixel(rendering(), window), (std::array<uint8_t, 4>{0, 0, 0, 255})) << "no content: black";
    stopService();
}

// "Tarn Output" fits the 640 × 480 picture of the shown generator inside its
// 1920 × 1080: the middle 1440 × 1080 of the window, black on both sides; with
// its monitor's signal mode white the whole window is white. It is muted,
// and the test's output, which counts its presents, shows with its settings;
// the window keeps the size it was given.
TEST_F(RenderingServiceRun, TarnOutputShowsTheShownPictureFittedOrTheMonitorsWhite)
{
    testProgram().adjust = renderingservicetest::useServiceTestVideoOutput;
    ASSERT_TRUE(startService());
    ServiceTestVideoOutputDevice* output = nullptr;
    for (int i = 0; i < engine()->devices.size() && output == nullptr; ++i)
        output = dynamic_cast<ServiceTestVideoOutputDevice*>(engine()->devices.getElement(i));
    ASSERT_NE(output, nullptr) << "no test output among the engine's devices";
    ASSERT_NE(tarnOutput(*engine()), nullptr);
    EXPECT_TRUE(tarnOutput(*engine())->isMuted());
    kavel::RenderingEngine& started = *engine();
    graphics::X11GraphicsWindow& window = *windowAt(started, 0);
    EXPECT_EQ(output->getResolution(), glm::vec2(1920.0f, 1080.0f));

    const qix::Ref<renderingenginetest::PictureGenerator> shown(new renderingenginetest::PictureGenerator());
    shown->picture.color.setValue(0.0f, 1.0f, 0.0f, 1.0f);
    started.currentlyDiffusedLayerGenerator.set(shown.get(), false);

    constexpr uint32_t black = 0x000000, green = 0x00FF00, white = 0xFFFFFF;
    struct Case
    {
        const char* name;
        int32_t signalMode;
        std::function<uint32_t(int x)> expected;
    };
    const Case cases[] = {
        {"content", kavel::VideoSignalMode::content, [](int x) { return x >= 240 && x < 1680 ? green : black; }},
        {"white", kavel::VideoSignalMode::white, [](int) { return white; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        output->signalMonitor.signalMode.setValue(c.signalMode);
        // The server shows the window once it has mapped it: frames until
        // it can be read back.
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(servicetest::eventually([&] {
            const int presentsBefore = output->numPresents;
            EXPECT_TRUE(rendering().stepOnce());
            EXPECT_EQ(output->numPresents, presentsBefore + 1);
            pixels = windowPixels(rendering(), window, 1920, 1080);
            return !pixels.empty();
        }));
        const Geometry geometry =
            geometryOf(rendering().getNativeContextHost()->getDisplay(), window.getNativeWindowHandle());
        EXPECT_EQ(pixels.size(), 1920u * 1080u)
            << "window at " << geometry.x << ", " << geometry.y << " of " << geometry.width << " x " << geometry.height;
        if (pixels.size() != 1920u * 1080u)
            break;
        int wrong = 0;
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x)
                if (pixels[static_cast<size_t>(y) * 1920u + static_cast<size_t>(x)] != c.expected(x))
                    ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    started.currentlyDiffusedLayerGenerator.set(nullptr, false);
    stopService();
}

// The clock reads its counter while the window still shows the last frame,
// or once the first window has swapped with frameTimeMesurementAfterSwap:
// the counter looks at the window's top-left pixel when it is read.
TEST_F(RenderingServiceRun, TheClockAdvancesBeforeTheFirstSwapOrAfterItWithFrameTimeMesurementAfterSwap)
{
    kavel::VideoOutputDevice* output = startWithTarnOutput();
    if (output == nullptr)
        return;
    kavel::RenderingEngine& started = *engine();
    graphics::X11GraphicsWindow& window = *windowAt(started, 0);
    constexpr uint32_t black = 0x000000, white = 0xFFFFFF, unreadable = 0xFF000000;
    kavel::FrameInformation& clock = started.renderingContext.frameInformation;
    for (const bool afterSwap : {false, true, false})
    {
        SCOPED_TRACE(afterSwap);
        output->signalMonitor.signalMode.setValue(kavel::VideoSignalMode::black);
        EXPECT_TRUE(servicetest::eventually([&] {
            EXPECT_TRUE(rendering().stepOnce());
            const std::vector<uint32_t> pixel = windowPixels(rendering(), window, 1, 1);
            return pixel.size() == 1 && pixel[0] == black;
        }));

        started.configuration.general.frameTimeMesurementAfterSwap.setValue(afterSwap, true);
        output->signalMonitor.signalMode.setValue(kavel::VideoSignalMode::white);
        std::vector<uint32_t> seen;
        double now = 1000.0;
        clock.setCounter([&] {
            const std::vector<uint32_t> pixel = windowPixels(rendering(), window, 1, 1);
            seen.push_back(pixel.size() == 1 ? pixel[0] : unreadable);
            return now += 1000.0 / 60.0;
        });
        const int64_t before = clock.number.getValue();
        EXPECT_TRUE(rendering().stepOnce());
        clock.setCounter(nullptr);
        EXPECT_EQ(clock.number.getValue(), before + 1);
        EXPECT_EQ(seen, std::vector<uint32_t>{afterSwap ? white : black});
    }
    stopService();
}

// The extra flush of beforeSwap and afterSwap goes through the window's
// function table once per frame: beforeSwap while the window still shows the
// last frame, afterSwap once it shows the new one; none makes no flush.
TEST_F(RenderingServiceRun, TheFlushStrategyFlushesOncePerWindowBeforeOrAfterItsSwap)
{
    kavel::VideoOutputDevice* output = startWithTarnOutput();
    if (output == nullptr)
        return;
    kavel::RenderingEngine& started = *engine();
    graphics::X11GraphicsWindow& window = *windowAt(started, 0);
    graphics::GLFunctions& table = window.getNativeContext()->getGLFunctions();
    const graphics::GLEntryPoints driver = table.getEntryPoints();
    graphics::GLEntryPoints counting = driver;
    driverFlush = driver.Flush;
    counting.Flush = &countingFlush;
    table.setEntryPoints(counting);

    constexpr uint32_t black = 0x000000, white = 0xFFFFFF, unreadable = 0xFF000000;
    std::vector<uint32_t> seen;
    flushObserver = [&] {
        const std::vector<uint32_t> pixel = windowPixels(rendering(), window, 1, 1);
        seen.push_back(pixel.size() == 1 ? pixel[0] : unreadable);
    };
    const struct
    {
        const char* name;
        int64_t strategy;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"none", kavel::FlushStrategy::none, {}},
        {"beforeSwap", kavel::FlushStrategy::beforeSwap, {black}},
        {"afterSwap", kavel::FlushStrategy::afterSwap, {white}},
    };
    auto& general = started.configuration.general;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        general.flushStrategy.setValue(kavel::FlushStrategy::none);
        output->signalMonitor.signalMode.setValue(kavel::VideoSignalMode::black);
        EXPECT_TRUE(servicetest::eventually([&] {
            EXPECT_TRUE(rendering().stepOnce());
            const std::vector<uint32_t> pixel = windowPixels(rendering(), window, 1, 1);
            return pixel.size() == 1 && pixel[0] == black;
        }));

        general.flushStrategy.setValue(c.strategy);
        output->signalMonitor.signalMode.setValue(kavel::VideoSignalMode::white);
        seen.clear();
        EXPECT_TRUE(rendering().stepOnce());
        EXPECT_EQ(seen, c.expected);
    }
    flushObserver = nullptr;
    table.setEntryPoints(driver);
    stopService();
}

TEST_F(RenderingServiceRun, TheEngineUpdatesBeforeTheWindowsOrAfterThemWithUpdateAfterRender)
{
    ASSERT_TRUE(startService());
    kavel::RenderingEngine& started = *engine();
    auto* device = new ServiceTestNetworkDevice(kavel::StringDeviceIdentifier("Test Network", "clock"));
    device->initialized.setValue(true, false);
    started.devices.append(device, true);
    for (const bool afterRender : {false, true, false})
    {
        SCOPED_TRACE(afterRender);
        started.configuration.general.updateAfterRender.setValue(afterRender, true);
        const int64_t before = started.renderingContext.frameInformation.number.getValue();
        rendering().step();
        ASSERT_EQ(started.devices.size(), 3) << "the audio, the video output and the test device";
        ASSERT_FALSE(device->updateNumbers.empty());
        // The window's swap advances the clock: an update after it sees the
        // next frame's number.
        EXPECT_EQ(device->updateNumbers.back(), afterRender ? before + 1 : before);
    }
    stopService();
}

TEST_F(RenderingServiceRun, PipeOutputsRenderOffAirOnEveryNthFrameOfTheProcessCounter)
{
    ASSERT_TRUE(startService());
    kavel::RenderingEngine& started = *engine();
    auto* output = new CountingPipeOutput();
    started.pipeGraphicsOutputs.append(output, true);

    const uint64_t onAirCounter = kavel::RenderingService::getPipeOutputFrameCounter();
    rendering().step();
    rendering().step();
    EXPECT_EQ(output->numFrames, 0) << "on air";
    EXPECT_EQ(kavel::RenderingService::getPipeOutputFrameCounter(), onAirCounter);

    started.configuration.general.onAir.setValue(false, true);
    started.configuration.general.visualizedFrameRefreshRate.setValue(3, true);
    std::vector<bool> expected, rendered;
    for (int i = 0; i < 7; ++i)
    {
        const uint64_t counter = kavel::RenderingService::getPipeOutputFrameCounter();
        const int framesBefore = output->numFrames;
        rendering().step();
        expected.push_back(counter % 3 == 0);
        rendered.push_back(output->numFrames > framesBefore);
        EXPECT_EQ(kavel::RenderingService::getPipeOutputFrameCounter(), counter + 1);
    }
    EXPECT_EQ(rendered, expected);
    stopService();
}

TEST_F(RenderingServiceRun, ProfiledFramesKeepTheLast256TimingsInTheEnginesCurves)
{
    ASSERT_TRUE(startService());
    kavel::RenderingEngine& started = *engine();
    started.configuration.general.profile.setValue(true, true);
    for (int i = 0; i < 300; ++i)
        rendering().step();
    for (const auto* curve : {&started.mirroringTimeCurve, &started.updateTimeCurve, &started.renderTimeCurve})
        EXPECT_EQ(curve->values.getNumElements(), 256u);

    started.configuration.general.profile.setValue(false, true);
    const float kept = started.renderTimeCurve.values[255];
    rendering().step();
    EXPECT_EQ(started.renderTimeCurve.values.getNumElements(), 256u);
    EXPECT_EQ(started.renderTimeCurve.values[255], kept) << "not profiled: the curves keep their samples";
    stopService();
}

TEST_F(RenderingServiceRun, WithoutWindowsItRendersOnAReferenceContextAndStopReleasesAll)
{
    makeAContextCurrent();
    testProgram().withoutWindows = true;
    ASSERT_TRUE(startService());
    kavel::RenderingService& service = rendering();
    EXPECT_NE(service.getMainNativeContext(), nullptr);
    ASSERT_NE(service.graphicsContext.get(), nullptr);
    EXPECT_NE(service.standardResources.get(), nullptr);
    kavel::RenderingEngine& started = *engine();
    EXPECT_EQ(started.graphicsWindows.size(), 0);
    EXPECT_FALSE(log.contains("Create graphics windows"));

    const int64_t before = started.renderingContext.frameInformation.number.getValue();
    EXPECT_TRUE(service.step());
    EXPECT_TRUE(service.step());
    EXPECT_EQ(started.renderingContext.frameInformation.number.getValue(), before + 2);

    program->stopRenderingService(false);
    EXPECT_EQ(program->renderingService.get(), nullptr);
    program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
}

TEST_F(RenderingServiceRun, NetworkDevicesGetTheStateTextAndTheAnswerIsTrueOnlyWhenAllAccept)
{
    makeAContextCurrent();
    testProgram().withoutWindows = true;
    ASSERT_TRUE(startService());
    kavel::RenderingEngine& started = *engine();
    std::vector<ServiceTestNetworkDevice*> devices;
    for (const char* name : {"first", "second", "muted"})
    {
        auto* device = new ServiceTestNetworkDevice(kavel::StringDeviceIdentifier("Test Network", name));
        started.devices.append(device, true);
        devices.push_back(device);
    }
    devices[2]->mute.setValue(true, true);

    qix::StringObject message("hello");
    EXPECT_TRUE(rendering().sendToNetworkDevices(message, "rendering"));
    EXPECT_EQ(devices[0]->numReceived, 1);
    EXPECT_EQ(devices[1]->numReceived, 1);
    EXPECT_EQ(devices[2]->numReceived, 0) << "muted";
    const juce::MemoryBlock& received = devices[0]->received;
    ASSERT_GT(received.getSize(), 0u);
    EXPECT_EQ(static_cast<const char*>(received.getData())[received.getSize() - 1], '\0');
    const juce::String text = juce::String::fromUTF8(static_cast<const char*>(received.getData()));
    EXPECT_TRUE(text.contains("service")) << text;
    EXPECT_TRUE(text.contains("\"rendering\"")) << text;
    EXPECT_TRUE(text.contains("message")) << text;

    devices[1]->accepts = false;
    EXPECT_FALSE(rendering().sendToNetworkDevices(message, "rendering"));
    EXPECT_EQ(devices[0]->numReceived, 2) << "every device is still asked";
    EXPECT_FALSE(rendering().handleWithServiceServer(&message)) << "no server";
    stopService();
}

TEST_F(RenderingServiceRun, AFailedGraphicsContextTakesTheFailurePath)
{
    // Without windows and with no context current on the thread, OpenGL
    // cannot be initialised.
    testProgram().withoutWindows = true;
    EXPECT_FALSE(startService());
    kavel::RenderingService& service = rendering();
    EXPECT_EQ(service.graphicsContext.get(), nullptr);
    EXPECT_EQ(service.standardResources.get(), nullptr);
    EXPECT_EQ(service.getNativeContextHost(), nullptr);
    EXPECT_EQ(service.getMainNativeContext(), nullptr);
    EXPECT_EQ(service.engineSpace.getEngine(), nullptr) << "the engine is released";
    EXPECT_TRUE(service.getStatus().isError()) << service.getStatus().toString();

    qix::AsyncTrigger trigger;
    trigger.trigger();
    EXPECT_TRUE(service.step()) << "a step without a graphics context still goes on";
    EXPECT_FALSE(trigger.isPending());
    stopService();
}

TEST_F(RenderingServiceRun, AFailedFirstWindowTakesTheLaterWindowsDownBeforeItsHost)
{
    testProgram().adjust = [](kavel::EngineConfiguration& c) {
        auto* second = new graphics::GraphicsWindowConfiguration();
        second->setName("Second", false);
        second->bounds.size.width.setValue(64, false);
        second->bounds.size.height.setValue(48, false);
        c.graphicsWindows.append(second, true);
    };
    glx::failNextContextCreations(1);
    EXPECT_FALSE(startService());
    kavel::RenderingService& service = rendering();
    EXPECT_TRUE(service.getStatus().isError()) << service.getStatus().toString();
    ASSERT_NE(engine(), nullptr) << "the engine stays until the stop";
    EXPECT_EQ(engine()->graphicsWindows.size(), 0);
    EXPECT_EQ(service.getNativeContextHost(), nullptr);
    EXPECT_EQ(service.graphicsContext.get(), nullptr);
    EXPECT_TRUE(service.step());
    stopService();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
