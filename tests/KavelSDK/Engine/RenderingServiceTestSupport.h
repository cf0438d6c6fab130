#pragma once

// A program whose rendering service runs its whole start on the test thread
// (startRenderingService(false)) with one window, beside a data service on
// its own thread; its engine configuration is filled in code as the player
// fills it: the audio output of the test factory "Service Test Audio" (the
// player's audio plug-in wants a sound card) and the control plug-in's
// standard video output "Tarn Output", over which the engine places the
// window.

#include "KavelSDK/Engine/RenderingEngineTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "graphics/GLContextTestSupport.h"

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Program/PluginLibrary.h>
#include <KavelSDK/Type/FitMode.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <Plugins/Control/VideoOutput/ControlVideoOutputLibrary.h>

#include <graphics/GLXGraphicsSystem.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/GlxGraphics.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/Number.h>
#include <qix/values/PixelGeometry.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace renderingservicetest
{
// Scopes entered, errors and warnings, one line each.
struct ServiceLog : qix::ExecutionContextView
{
    explicit ServiceLog(juce::StringArray& l) : lines(l) {}
    void enterScope(const juce::String& name) override { lines.add(name); }
    void error(const juce::String& text) override { lines.add("error " + text); }
    void warning(const juce::String& text) override { lines.add("warning " + text); }
    juce::StringArray& lines;
};

// The audio device of "Service Test Audio": two outputs, no sound.
class ServiceTestAudioDevice : public kavel::AudioDevice
{
public:
    ServiceTestAudioDevice() = default;
    explicit ServiceTestAudioDevice(const kavel::DeviceIdentifier& id) : AudioDevice(id)
    {
        for (const char* name : {"Out L", "Out R"})
            outputChannels.append(new kavel::AudioDeviceChannel(name), false);
    }

    qix::PositiveInteger samplesBlockSize;

    void setActiveChannels(const std::vector<int>&, const std::vector<int>&) override {}
    void addCallback(kavel::AudioDeviceCallback*) override {}
    void removeCallback(kavel::AudioDeviceCallback*) override {}

    QIX_CLASS(ServiceTestAudioDevice, AudioDevice, .members = {{QIX_MEMBER(samplesBlockSize)}})
};

// The video output of "Service Test Video Output": it draws what it is given
// over a window of its own resolution from the top-left corner, and counts
// its presents. The engine places no window over it: a test that shows it
// keeps the window at its configured bounds (`useServiceTestVideoOutput`).
class ServiceTestVideoOutputDevice : public kavel::VideoOutputDevice
{
public:
    ServiceTestVideoOutputDevice() = default;
    explicit ServiceTestVideoOutputDevice(const kavel::DeviceIdentifier& id) : VideoOutputDevice(id) {}

    void present(kavel::GraphicsRenderer& renderer, kavel::Texture& texture) override
    {
        ++numPresents;
        kavel::drawTextureInWindow(renderer, &texture, {0.0f, 0.0f}, getResolution(), getResolution(), 1.0);
    }

    int numPresents = 0;

    QIX_CLASS(ServiceTestVideoOutputDevice, VideoOutputDevice)
};

// A network device that takes a message or not, and keeps the last one; it
// records the frame number of each of its updates.
class ServiceTestNetworkDevice : public kavel::NetworkDevice
{
public:
    ServiceTestNetworkDevice() = default;
    explicit ServiceTestNetworkDevice(const kavel::DeviceIdentifier& id) : NetworkDevice(id) {}

    void update(const kavel::FrameInformation& frame) override
    {
        updateNumbers.push_back(frame.number.getValue());
        NetworkDevice::update(frame);
    }
    std::vector<int64_t> updateNumbers;

    bool sendMessage(const juce::MemoryBlock& message) override
    {
        received = message;
        ++numReceived;
        return accepts;
    }

    bool accepts = true;
    int numReceived = 0;
    juce::MemoryBlock received;

    QIX_CLASS(ServiceTestNetworkDevice, NetworkDevice)
};

template <class T>
class ServiceTestFactoryBase : public kavel::DeviceFactory
{
public:
    qix::Ref<kavel::Device> createDevice(const kavel::DeviceIdentifier& id) override
    {
        return qix::Ref<kavel::Device>(new T(id));
    }
    bool hasDeviceList() const override { return false; }
};

// "Service Test Audio".
class ServiceTestAudioDeviceFactory : public ServiceTestFactoryBase<ServiceTestAudioDevice>
{
public:
    qix::Ref<kavel::DeviceIdentifier> createDefaultDeviceIdentifier() const override
    {
        return qix::Ref<kavel::DeviceIdentifier>(new kavel::StringDeviceIdentifier(getName(), "Test Speakers"));
    }

    QIX_CLASS(ServiceTestAudioDeviceFactory, DeviceFactory)
};

// "Service Test Video Output".
class ServiceTestVideoOutputDeviceFactory : public ServiceTestFactoryBase<ServiceTestVideoOutputDevice>
{
public:
    qix::Ref<kavel::DeviceIdentifier> createDefaultDeviceIdentifier() const override
    {
        return qix::Ref<kavel::DeviceIdentifier>(new kavel::StringDeviceIdentifier(getName(), "Test Screen"));
    }

    QIX_CLASS(ServiceTestVideoOutputDeviceFactory, DeviceFactory)
};

// "Test Output", an additional output of the named factory with the
// settings of "Tarn Output", which is muted: the configuration keeps its
// standard built-in output. The first window keeps its configured bounds,
// since the engine places windows only over the standard outputs.
inline void useVideoOutputFactory(kavel::EngineConfiguration& configuration, const juce::String& factoryName)
{
    configuration.general.autoWindowGlobalBounds.setValue(false, true);
    kavel::DeviceFactory* factory = kavel::DeviceFactories::getInstance().findByName(factoryName);
    kavel::VideoOutputDeviceConfiguration* tarn = configuration.builtinVideoOutputs.getElement(0);
    if (factory == nullptr || tarn == nullptr || tarn->deviceVariables.getState() == nullptr)
        return;
    qix::ExecutionContext context;
    const juce::String settings = tarn->deviceVariables.getState()->toText();
    auto* output = new kavel::VideoOutputDeviceConfiguration();
    output->setName("Test Output", false);
    output->deviceIdentifier.set(factory->createDefaultDeviceIdentifier(configuration).get(), false);
    output->deviceVariables.setState(qix::State::parse(context, settings, "test output settings"), false);
    configuration.additionalVideoOutputs.append(output, true);
    const qix::StatePtr muted = qix::State::parse(context, settings, "muted settings");
    qix::Boolean mute;
    mute.setValue(true, false);
    muted->addVariable("mute", mute.exportToState(false));
    tarn->deviceVariables.setState(muted, true);
}

inline void useServiceTestVideoOutput(kavel::EngineConfiguration& configuration)
{
    useVideoOutputFactory(configuration, "Service Test Video Output");
}

class RenderingServiceTestLibrary : public qix::Library
{
public:
    RenderingServiceTestLibrary()
    {
        declare<ServiceTestAudioDevice>();
        declare<ServiceTestVideoOutputDevice>();
        declare<ServiceTestNetworkDevice>();
        declare<ServiceTestAudioDeviceFactory>();
        declare<ServiceTestVideoOutputDeviceFactory>();
        declare<renderingenginetest::PictureGenerator>();
    }
    juce::String getName() const override { return "RenderingServiceTest"; }
};

// A plug-in library that keeps the graphics contexts it is told of, and
// runs `onDeinitialize` when it is told one goes.
class CountingPluginLibrary : public kavel::PluginLibrary
{
public:
    static constexpr const char* name = "CountingPluginTest";
    juce::String getName() const override { return name; }
    void initializeGraphics(graphics::GraphicsContext* context) override { initialized.push_back(context); }
    void deinitializeGraphics(graphics::GraphicsContext* context) override
    {
        deinitialized.push_back(context);
        if (onDeinitialize)
            onDeinitialize();
    }

    std::vector<graphics::GraphicsContext*> initialized;
    std::vector<graphics::GraphicsContext*> deinitialized;
    std::function<void()> onDeinitialize;
};

// The whole areas of JUCE's displays with a positive size, in its order.
inline juce::Array<juce::Rectangle<int>> listDisplayAreas()
{
    juce::Array<juce::Rectangle<int>> areas;
    for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays)
        if (!display.totalArea.isEmpty())
            areas.add(display.totalArea);
    return areas;
}

// Where the X server has a window, and how large.
struct Geometry
{
    int x = -1, y = -1;
    unsigned int width = 0, height = 0;
};

inline Geometry geometryOf(const platform::glx::Display& display, platform::glx::DrawableHandle window)
{
    Geometry geometry;
    platform::glx::getWindowGeometry(display, window, geometry.x, geometry.y, geometry.width, geometry.height);
    return geometry;
}

inline graphics::X11GraphicsWindow* windowAt(kavel::RenderingEngine& engine, int index)
{
    return dynamic_cast<graphics::X11GraphicsWindow*>(engine.graphicsWindows.getElement(index));
}

// The test program: its rendering service is a real one, built with or
// without windows; its engine configuration is the player's, then changed
// by `adjust` when a test gives one.
class ServiceTestProgram : public sdktest::SdkTestProgram
{
public:
    bool withoutWindows = false;
    // The factory of the audio output; a test that loads the player's
    // plug-ins names theirs.
    juce::String audioFactoryName = "Service Test Audio";
    std::function<void(kavel::EngineConfiguration&)> adjust;

    bool loadEngineConfiguration(qix::ExecutionContext& context, qix::Object& configuration) override
    {
        auto* filled = dynamic_cast<kavel::EngineConfiguration*>(&configuration);
        if (filled == nullptr)
            return false;
        const bool answer = fill(context, *filled, audioFactoryName);
        if (adjust)
            adjust(*filled);
        return answer;
    }

protected:
    qix::Service* makeRenderingService(bool) override { return new kavel::RenderingService(withoutWindows); }

private:
    static bool fill(qix::ExecutionContext& context, kavel::EngineConfiguration& configuration,
                     const juce::String& audioFactoryName)
    {
        const qix::ScopedVolatileTransaction edit(&configuration);
        auto& general = configuration.general;
        general.onAir.setValue(true, true);
        general.profile.setValue(false, true);
        general.requestedFrameRate.setValue(60.0, true);
        general.enableAutomaticPreviews.setValue(false, true);
        general.graphicsContextConfiguration.useShaderCache.setValue(false, true);

        kavel::DeviceFactory* audio = kavel::DeviceFactories::getInstance().findByName(audioFactoryName);
        if (audio == nullptr)
        {
            context.error("The audio factory is not available in libraries ! compilation / link problem ?");
            return false;
        }
        const qix::Ref<kavel::DeviceIdentifier> audioId = audio->createDefaultDeviceIdentifier(configuration);
        if (audioId.get() == nullptr)
        {
            context.error("Could not create the default audio device ! no audio devices in your computer ?");
            return false;
        }
        configuration.audioOutput.deviceIdentifier.set(audioId.get(), true);
        configuration.audioOutput.deviceVariables.setState(
            qix::State::parse(context, "{bufferSize = \"1024\", sampleRate = \"44100\", samplesBlockSize = 1024}",
                              "player audio settings"),
            true);
        configuration.addStandardVideoOutput("Tarn Output");

        const auto areas = listDisplayAreas();
        if (configuration.builtinVideoOutputs.isEmpty() || areas.isEmpty() || configuration.graphicsWindows.isEmpty())
        {
            context.error("Could not create any fullscreen window linked to a monitor ! no monitor on your computer ?");
            return false;
        }
        const juce::Rectangle<int> area = areas.getFirst();
        {
            kavel::VideoOutputDeviceConfiguration* output = configuration.builtinVideoOutputs.getElement(0);
            const qix::ScopedVolatileTransaction outputEdit(output);
            qix::StatePtr variables(new qix::State());
            variables->addVariable(
                "monitor", qix::StatePtr(new qix::State(
                               "Fit to monitor 1: " + juce::String(area.getX()) + " " + juce::String(area.getY()) + " "
                               + juce::String(area.getWidth()) + " " + juce::String(area.getHeight()))));
            const kavel::ImageResolution resolution(area.getWidth(), area.getHeight());
            variables->addVariable("resolution", resolution.exportToState(false));
            kavel::FitMode fitMode;
            fitMode.setValue(kavel::FitMode::fitInside);
            variables->addVariable("fitMode", fitMode.exportToState(false));
            output->deviceVariables.setState(variables, true);
        }
        graphics::GraphicsWindowConfiguration* window = configuration.graphicsWindows.getElement(0);
        const qix::ScopedVolatileTransaction windowEdit(window);
        window->bounds.position.x.setValue(area.getX(), true);
        window->bounds.position.y.setValue(area.getY(), true);
        window->bounds.size.width.setValue(static_cast<uint64_t>(area.getWidth()), true);
        window->bounds.size.height.setValue(static_cast<uint64_t>(area.getHeight()), true);
        window->enableOutput.setValue(true, true);
        window->ejectMouseCursor.setValue(true, true);
        window->verticalSynchronization.setValue(graphics::VerticalSynchronizationInterval::active);
        return true;
    }
};

// The SDK with the test devices and factories, then the control plug-in's
// video outputs, as the plug-ins come after the SDK in the program; and a
// test program whose rendering service starts on the test thread. Tests call
// startService.
class RenderingServiceTest : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new RenderingServiceTestLibrary(); }

    void SetUp() override
    {
        SdkTest::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createControlVideoOutputLibrary());
        if (!graphicstest::keepServerUp().isOpen())
            GTEST_SKIP() << "no X display";
        // One program at a time: the process's program is the last one made
        // and a program that goes away leaves none.
        program.reset();
        program = std::make_unique<ServiceTestProgram>();
    }

    void TearDown() override
    {
        endProgram();
        currentScope.reset();
        currentWindow.reset();
        currentSystem.reset();
        SdkTest::TearDown();
    }

    ServiceTestProgram& testProgram() { return static_cast<ServiceTestProgram&>(*program); }
    kavel::RenderingService& rendering() { return *program->rendering(); }
    kavel::RenderingEngine* engine()
    {
        return dynamic_cast<kavel::RenderingEngine*>(rendering().engineSpace.getEngine());
    }

    // Creates the services, starts the data service on its thread and the
    // rendering service on this one; the answer of the rendering start.
    bool startService()
    {
        program->createServices(testProgram().withoutWindows, false);
        rendering().getExecutionContext().addView(new ServiceLog(log));
        if (!program->startDataService({}, {}))
            return false;
        return program->startRenderingService(false);
    }

    void stopService()
    {
        program->stopRenderingService(false);
        program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
    }

    // A context of a small window of its own current on the test thread, as
    // a program that renders without windows has one.
    void makeAContextCurrent()
    {
        currentSystem = std::make_unique<graphics::GLXGraphicsSystem>(nullptr, false);
        currentWindow.reset(currentSystem->createWindow());
        currentWindow->configuration.bounds.size.width.setValue(16, false);
        currentWindow->configuration.bounds.size.height.setValue(16, false);
        qix::ExecutionContext context;
        ASSERT_TRUE(currentWindow->create(context));
        currentScope = std::make_unique<graphics::NativeGraphicsContextScope>(currentSystem->getNativeContextManager(),
                                                                              currentWindow->getNativeContext());
        ASSERT_TRUE(currentScope->isMadeCurrent());
    }

    juce::StringArray log;
    std::unique_ptr<graphics::GLXGraphicsSystem> currentSystem;
    std::unique_ptr<graphics::X11GraphicsWindow> currentWindow;
    std::unique_ptr<graphics::NativeGraphicsContextScope> currentScope;
};
} // namespace renderingservicetest
