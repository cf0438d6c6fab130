#pragma once

// The rendering service on the test thread with its whole start and the
// engine it made, video output devices of the test's own (one of the
// station class, whose position and resolution place the first window as the
// control plug-in's standard outputs do), a log of the devices' updates, and
// a log of what an OpenGL function table is asked.

#include "KavelSDK/Device/RasterizedOutputTestSupport.h"
#include "KavelSDK/WholeStartTestSupport.h"
#include "graphics/GLContextTestSupport.h"

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Engine/RenderingEngine.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerGenerator.h>

#include <graphics/GLEntryPoints.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsOutput.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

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

// A logging output that draws what it presents over the renderer's target,
// so that a test reads back what it shows.
class DrawingVideoOutputDevice : public LoggingVideoOutputDevice
{
public:
    DrawingVideoOutputDevice() = default;
    explicit DrawingVideoOutputDevice(const kavel::DeviceIdentifier& id) : LoggingVideoOutputDevice(id) {}

    void present(kavel::GraphicsRenderer& renderer, kavel::Texture& texture) override
    {
        LoggingVideoOutputDevice::present(renderer, texture);
        renderer.drawTexture(&texture, 1.0);
    }

    QIX_CLASS(DrawingVideoOutputDevice, LoggingVideoOutputDevice)
};

// An output of a class whose rectangle the engine reads by name, as it reads
// the control plug-in's standard outputs'.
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
        declare<DrawingVideoOutputDevice>();
        declare<StationVideoOutputDevice>();
        declare<ElsewhereVideoOutputDevice>();
        declare<ShownGenerator>();
        declare<WindowVideoOutputDevice>();
        declare<PictureGenerator>();
        declare<rasterizedtest::RecordingRasterizedOutput>();
    }
    juce::String getName() const override { return "RenderingEngineTest"; }
};

// The OpenGL context, recording the graphics cards and frame numbers the
// frames are begun with. The card's name reaches nothing but the context (a
// context on a card it does not know falls back to the first one), so only a
// context of the test's own can tell which name it was given.
class FrameRecordingGraphicsContext : public graphics::GLGraphicsContext
{
public:
    using GLGraphicsContext::GLGraphicsContext;

    void beginFrame(const juce::String& graphicsCardName, uint64_t frameIndex) override
    {
        frames.add(graphicsCardName + " " + juce::String(frameIndex));
        GLGraphicsContext::beginFrame(graphicsCardName, frameIndex);
    }

    juce::StringArray frames;
};

// What a native context's OpenGL function table was asked while the log is
// installed on it: the viewports set ("x y width height"), the colour the
// colour buffer was cleared to at each clear ("red green blue alpha") and
// the number of flushes. One log at a time; the table gets its own entry
// points back when the log goes.
class GLCallLog
{
public:
    explicit GLCallLog(graphics::GLFunctions& functions) : table(functions), driver(functions.getEntryPoints())
    {
        active = this;
        graphics::GLEntryPoints logging = driver;
        logging.Viewport = &loggedViewport;
        logging.Clear = &loggedClear;
        logging.Flush = &loggedFlush;
        table.setEntryPoints(logging);
    }

    ~GLCallLog()
    {
        table.setEntryPoints(driver);
        active = nullptr;
    }

    GLCallLog(const GLCallLog&) = delete;
    GLCallLog& operator=(const GLCallLog&) = delete;

    void clear()
    {
        viewports.clear();
        clears.clear();
        numFlushes = 0;
        order.clear();
    }

    juce::StringArray viewports;
    juce::StringArray clears;
    int numFlushes = 0;
    // The logged calls in the order they came: "viewport", "clear" or "flush".
    juce::StringArray order;

private:
    static void loggedViewport(GLint x, GLint y, GLsizei width, GLsizei height)
    {
        active->viewports.add(juce::String(x) + " " + juce::String(y) + " " + juce::String(width) + " "
                              + juce::String(height));
        active->order.add("viewport");
        active->driver.Viewport(x, y, width, height);
    }

    static void loggedClear(GLbitfield mask)
    {
        if ((mask & GL_COLOR_BUFFER_BIT) != 0)
        {
            GLfloat colour[4] = {};
            active->driver.GetFloatv(GL_COLOR_CLEAR_VALUE, colour);
            active->clears.add(juce::String(colour[0]) + " " + juce::String(colour[1]) + " " + juce::String(colour[2])
                               + " " + juce::String(colour[3]));
        }
        active->order.add("clear");
        active->driver.Clear(mask);
    }

    static void loggedFlush()
    {
        ++active->numFlushes;
        active->order.add("flush");
        active->driver.Flush();
    }

    graphics::GLFunctions& table;
    const graphics::GLEntryPoints driver;
    static inline GLCallLog* active = nullptr;
};

// The whole start in each test's set-up, taken down at its end.
class StartEachTest : public sdktest::WholeStartTest
{
protected:
    void TearDown() override
    {
        if (program != nullptr && program->rendering() != nullptr)
            giveBack();
        WholeStartTest::TearDown();
    }

    void startForTest()
    {
        addTestLibraries(qix::TopLevelLibrary::getInstance());
        startFullServices();
    }
    sdktest::CurrentWindowContext* windowContext() const { return current.get(); }
    virtual void giveBack() {}
    // Registries of a fixture's own, after the SDK's modules and before the
    // services start.
    virtual void addTestLibraries(qix::TopLevelLibrary& /*top*/) {}
};

// One whole start for the tests of a suite, made by the first set-up.
class StartEachSuite : public sdktest::SharedWholeStart<sdktest::SdkTest>
{
protected:
    void startForTest() {}
    sdktest::CurrentWindowContext* windowContext() const { return suiteWindowContext(); }
};

// The rendering service on the test thread with its whole start (its
// reference context over a window context current on the test thread, its
// graphics context, standard resources and devices), and the engine the
// start made; `Start` starts it for each test or once for the suite, and
// each test gives back what it changed (`giveBack`). With `withWindow`, the
// window of the context current on the test thread is made 64 × 48.
template <class Start>
class RenderingEngineFixture : public Start
{
protected:
    qix::Library* makeTestClassesFirst() override { return new RenderingEngineTestLibrary(); }

    void SetUp() override
    {
        Start::SetUp();
        ASSERT_FALSE(this->HasFatalFailure());
        updateLog().clear();
        this->startForTest();
        ASSERT_FALSE(this->HasFatalFailure());
        engine = dynamic_cast<kavel::RenderingEngine*>(rendering().engineSpace.getEngine());
        ASSERT_NE(engine, nullptr);
        graphicsContext = dynamic_cast<graphics::GLGraphicsContext*>(rendering().graphicsContext.get());
        ASSERT_NE(graphicsContext, nullptr);
        if (withWindow)
            openWindow();
    }

    // The data the test put in the service's mirror goes.
    void giveBack() override { rendering().dataSpace.clear(); }

    // The window of the context current on the test thread, over which the
    // service's reference context was made: what the service's context
    // renders there shows in it.
    void openWindow()
    {
        window = this->windowContext()->getWindow();
        ASSERT_NE(window, nullptr);
        window->configuration.bounds.size.width.setValue(64, true);
        window->configuration.bounds.size.height.setValue(48, true);
        windowDisplay().synchronize();
    }

    const platform::glx::Display& windowDisplay() const { return this->windowContext()->getSystem()->getDisplay(); }

    // The function table the service's context draws through.
    graphics::GLFunctions& currentFunctions() { return graphics::getCurrentGLFunctions(*graphicsContext); }

    kavel::RenderingService& rendering() { return *this->program->rendering(); }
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

    // The devices of the test's classes leave the engine.
    void removeTestDevices()
    {
        for (int i = engine->devices.size(); --i >= 0;)
            if (dynamic_cast<LoggingVideoOutputDevice*>(engine->devices.getElement(i)) != nullptr
                || dynamic_cast<rasterizedtest::RecordingRasterizedOutput*>(engine->devices.getElement(i)) != nullptr)
                engine->devices.removeAt(i, true);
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

    bool withWindow = false;
    kavel::RenderingEngine* engine = nullptr;
    // The service's own.
    graphics::GLGraphicsContext* graphicsContext = nullptr;
    graphics::X11GraphicsWindow* window = nullptr;
};

using RenderingEngineTest = RenderingEngineFixture<StartEachTest>;
using SharedRenderingEngineTest = RenderingEngineFixture<StartEachSuite>;
} // namespace renderingenginetest
