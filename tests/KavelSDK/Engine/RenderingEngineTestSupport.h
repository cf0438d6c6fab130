#pragma once

// The rendering service on the test thread with an engine made as its start
// makes it, video output devices under the class names whose position and
// resolution place the first window, a log of the devices' updates, and a
// graphics context on a window of the X server that counts what the engine
// asks of it.

#include "KavelSDK/SdkTestSupport.h"
#include "graphics/GLContextTestSupport.h"

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <graphics/GLGraphicsContext.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <qix/containers/MemoryBlockDescription.h>
#include <qix/values/PixelGeometry.h>

#include <memory>
#include <vector>

namespace renderingenginetest
{
// What the devices were asked, in order.
inline juce::StringArray& updateLog()
{
    static juce::StringArray log;
    return log;
}

// A video output device that logs its updates and what it was asked to
// draw; the base of the placed outputs below.
class LoggingVideoOutputDevice : public kavel::VideoOutputDevice
{
public:
    LoggingVideoOutputDevice() = default;
    explicit LoggingVideoOutputDevice(const kavel::DeviceIdentifier& id) : VideoOutputDevice(id) {}

    void present(kavel::GraphicsRenderer&, kavel::Texture&) override { ++numPresents; }
    void update(const kavel::FrameInformation& frame) override
    {
        updateLog().add("update " + (identifier.get() != nullptr ? identifier.get()->toString() : juce::String()));
        VideoOutputDevice::update(frame);
    }

    int numPresents = 0;

    QIX_CLASS(LoggingVideoOutputDevice, VideoOutputDevice)
};

// Outputs of the two classes whose rectangles the engine reads by name.
class StandardVideoOutputDevice : public LoggingVideoOutputDevice
{
public:
    StandardVideoOutputDevice() = default;
    explicit StandardVideoOutputDevice(const kavel::DeviceIdentifier& id) : LoggingVideoOutputDevice(id) {}

    qix::PixelPoint position;

    QIX_CLASS(StandardVideoOutputDevice, LoggingVideoOutputDevice, .members = {{QIX_MEMBER(position)}})
};

class StationVideoOutputDevice : public LoggingVideoOutputDevice
{
public:
    StationVideoOutputDevice() = default;
    explicit StationVideoOutputDevice(const kavel::DeviceIdentifier& id) : LoggingVideoOutputDevice(id) {}

    qix::PixelPoint position;

    QIX_CLASS(StationVideoOutputDevice, LoggingVideoOutputDevice, .members = {{QIX_MEMBER(position)}})
};

// An output of another class with the same members: it places nothing.
class ElsewhereVideoOutputDevice : public LoggingVideoOutputDevice
{
public:
    ElsewhereVideoOutputDevice() = default;
    explicit ElsewhereVideoOutputDevice(const kavel::DeviceIdentifier& id) : LoggingVideoOutputDevice(id) {}

    qix::PixelPoint position;

    QIX_CLASS(ElsewhereVideoOutputDevice, LoggingVideoOutputDevice, .members = {{QIX_MEMBER(position)}})
};

// An output that covers a window of its own resolution: it draws what it
// is given over the whole window.
class WindowVideoOutputDevice : public LoggingVideoOutputDevice
{
public:
    WindowVideoOutputDevice() = default;
    explicit WindowVideoOutputDevice(const kavel::DeviceIdentifier& id) : LoggingVideoOutputDevice(id) {}

    void present(kavel::GraphicsRenderer& renderer, kavel::Texture& texture) override
    {
        LoggingVideoOutputDevice::present(renderer, texture);
        kavel::drawTextureInWindow(renderer, &texture, {0.0f, 0.0f}, getResolution(), getResolution(), 1.0);
    }

    QIX_CLASS(WindowVideoOutputDevice, LoggingVideoOutputDevice)
};

// A generator showing a uniform 640 × 480 picture.
class PictureGenerator : public kavel::LayerGenerator
{
public:
    kavel::Texture* getTexture() override { return &picture; }
    glm::vec2 getResolution() const override { return {640.0f, 480.0f}; }
    glm::vec2 getSize() const override { return {640.0f, 480.0f}; }

    kavel::UniformTexture picture;

    QIX_CLASS(PictureGenerator, LayerGenerator, .abstract = false)
};

// A generator of ".shown" documents that counts its updates and records how
// many it had when its texture was asked for; it has no picture.
class ShownGenerator : public kavel::LayerGenerator
{
public:
    kavel::Texture* getTexture() override
    {
        updatesBeforeTexture.push_back(numUpdates);
        return nullptr;
    }
    void update(const kavel::FrameInformation& frame) override
    {
        ++numUpdates;
        LayerGenerator::update(frame);
    }
    glm::vec2 getResolution() const override { return {640.0f, 480.0f}; }
    glm::vec2 getSize() const override { return {640.0f, 480.0f}; }

    int numUpdates = 0;
    std::vector<int> updatesBeforeTexture;

    QIX_CLASS(ShownGenerator, LayerGenerator, .abstract = false, .attributes = {{"extension", "\"shown\""}})
};

class RenderingEngineTestLibrary : public qix::Library
{
public:
    RenderingEngineTestLibrary()
    {
        declare<LoggingVideoOutputDevice>();
        declare<StandardVideoOutputDevice>();
        declare<StationVideoOutputDevice>();
        declare<ElsewhereVideoOutputDevice>();
        declare<ShownGenerator>();
        declare<WindowVideoOutputDevice>();
        declare<PictureGenerator>();
    }
    juce::String getName() const override { return "RenderingEngineTest"; }
};

// The OpenGL context, answering fixed video memory figures and counting the
// frames, flushes and memory walks asked of it.
class CountingGraphicsContext : public graphics::GLGraphicsContext
{
public:
    using GLGraphicsContext::GLGraphicsContext;

    void beginFrame(const juce::String& graphicsCardName, uint64_t frameIndex) override
    {
        frames.add(graphicsCardName + " " + juce::String(frameIndex));
        GLGraphicsContext::beginFrame(graphicsCardName, frameIndex);
    }
    int64_t getUsedVideoMemory() const override { return 3 * 1048576; }
    int64_t getTotalVideoMemory() const override { return 8 * 1048576; }
    void collectMemoryUsage(qix::MemoryBlockDescription* description) override
    {
        ++numMemoryWalks;
        GLGraphicsContext::collectMemoryUsage(description);
    }
    void flush() override
    {
        ++numFlushes;
        GLGraphicsContext::flush();
    }
    void setViewport(const juce::Rectangle<int>& area) override
    {
        viewports.add(area.toString());
        GLGraphicsContext::setViewport(area);
    }
    void clearColorAndDepthBuffers(const graphics::GraphicsColor& color) override
    {
        clears.add(juce::String(color.red) + " " + juce::String(color.green) + " " + juce::String(color.blue) + " "
                   + juce::String(color.alpha));
        GLGraphicsContext::clearColorAndDepthBuffers(color);
    }
    void releaseUnusedObjects() override
    {
        ++numReleases;
        GLGraphicsContext::releaseUnusedObjects();
    }

    juce::StringArray frames;
    juce::StringArray viewports;
    juce::StringArray clears;
    int numMemoryWalks = 0;
    int numFlushes = 0;
    int numReleases = 0;
};

// The rendering service started on the test thread, its engine made by its
// engine space from a default configuration, as its start makes it. With
// `withGraphics`, a window of the X server is current and the service's
// graphics context is a counting one on it.
class RenderingEngineTest : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new RenderingEngineTestLibrary(); }

    void SetUp() override
    {
        SdkTest::SetUp();
        updateLog().clear();
        startServices();
        engine = rendering().engineSpace.createRenderingEngine(kavel::EngineConfiguration());
        ASSERT_NE(engine, nullptr);
        if (withGraphics)
            openGraphics();
    }

    void TearDown() override
    {
        rendering().engineSpace.clear();
        rendering().standardResources.set(nullptr, false);
        rendering().graphicsContext.set(nullptr, false);
        scope.reset();
        window.reset();
        system.reset();
        SdkTest::TearDown();
    }

    void openGraphics()
    {
        if (!graphicstest::keepServerUp().isOpen())
            GTEST_SKIP() << "no X display";
        system = std::make_unique<graphics::GLXGraphicsSystem>(&contextConfiguration, false);
        window.reset(system->createWindow());
        window->configuration.bounds.size.width.setValue(64, false);
        window->configuration.bounds.size.height.setValue(48, false);
        ASSERT_TRUE(window->create(program->getExecutionContext()));
        scope = std::make_unique<graphics::NativeGraphicsContextScope>(system->getNativeContextManager(),
                                                                       window->getNativeContext());
        ASSERT_TRUE(scope->isMadeCurrent());
        auto made = std::make_unique<CountingGraphicsContext>(system.get(), &contextConfiguration,
                                                              kavel::createRenderingShaderInterface());
        ASSERT_TRUE(made->initialize(program->getExecutionContext()));
        graphicsContext = made.get();
        rendering().graphicsContext.set(made.release(), false);
        rendering().standardResources.set(new kavel::GraphicsStandardResources(), false);
    }

    kavel::RenderingService& rendering() { return *program->rendering(); }
    kavel::EngineConfiguration& configuration() { return engine->configuration; }

    // A device of class T for the identifier "Test"/value, in the engine's
    // devices, initialised unless asked otherwise.
    template <class T>
    T* addDevice(const juce::String& value, bool initialized = true)
    {
        auto* device = new T(kavel::StringDeviceIdentifier("Test", value));
        device->initialized.setValue(initialized, false);
        engine->devices.append(device, true);
        return device;
    }

    // A video output configuration naming the device "Test"/value.
    kavel::VideoOutputDeviceConfiguration*
    addOutputConfiguration(qix::OwnedVector<kavel::VideoOutputDeviceConfiguration>& outputs, const juce::String& value)
    {
        auto* added = new kavel::VideoOutputDeviceConfiguration();
        added->setName(value, false);
        added->deviceIdentifier.set(new kavel::StringDeviceIdentifier("Test", value), false);
        outputs.append(added, true);
        return added;
    }

    graphics::GraphicsWindowConfiguration& firstWindowConfiguration()
    {
        return *configuration().graphicsWindows.getElement(0);
    }

    bool withGraphics = false;
    kavel::RenderingEngine* engine = nullptr;
    graphics::GraphicsContextConfiguration contextConfiguration;
    std::unique_ptr<graphics::GLXGraphicsSystem> system;
    std::unique_ptr<graphics::X11GraphicsWindow> window;
    std::unique_ptr<graphics::NativeGraphicsContextScope> scope;
    CountingGraphicsContext* graphicsContext = nullptr;
};
} // namespace renderingenginetest
