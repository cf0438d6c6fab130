#include "KavelSDK/Engine/RenderingEngineTestSupport.h"

#include <KavelSDK/Engine/RenderingEngineGraphicsOutputCallback.h>
#include <KavelSDK/Engine/RenderingEngineTasks.h>
#include <KavelSDK/Engine/RenderingShaderInterface.h>

#include <Plugins/Control/VideoOutput/ControlVideoOutputLibrary.h>
#include <Plugins/Control/VideoOutput/StandardVideoOutputDevice.h>

#include <graphics/GLProgramManager.h>

#include <qix/core/MTNotification.h>
#include <qix/core/Model.h>
#include <qix/containers/MemoryBlockDescription.h>

#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace renderingenginetest;

class RenderingEngineUpdate : public RenderingEngineTest
{
};

// With the control plug-in's video outputs, whose standard outputs the
// engine places the first window over.
class RenderingEngineWindowPlacement : public RenderingEngineTest
{
protected:
    void addTestLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(kavel::createControlVideoOutputLibrary());
    }
};

// A model observed on the test thread, and a notification about it that
// logs its delivery among the devices' updates.
class NotifiedModel : public qix::Model
{
};

class LoggedNotification : public qix::MTNotification
{
public:
    void notify(qix::MTView*) override { updateLog().add("notification"); }
};

// The engine's frame work with the service's own graphics context current.
class RenderingEngineFrame : public RenderingEngineTest
{
protected:
    // The engine's update with the next frame of its rendering context.
    void updateOnce()
    {
        kavel::FrameInformation& frame = engine->renderingContext.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        engine->update(frame);
    }
};

// The first window configuration's bounds as "x y width height".
juce::String boundsText(const qix::PixelRectangle& bounds)
{
    return juce::String(bounds.position.x.getValue()) + " " + juce::String(bounds.position.y.getValue()) + " "
           + juce::String(bounds.size.width.getValue()) + " " + juce::String(bounds.size.height.getValue());
}

TEST_F(RenderingEngineWindowPlacement, TheFirstWindowTakesTheBoundsOfThePlacedVideoOutputs)
{
    enum class Kind
    {
        standard,
        station,
        mutedStandard,
        elsewhere
    };
    struct Output
    {
        Kind kind;
        int x, y, width, height;
        bool additional;
    };
    struct Case
    {
        const char* name;
        std::vector<Output> outputs;
        const char* bounds;
    };
    const Case cases[] = {
        {"two side by side",
         {{Kind::standard, 0, 0, 1920, 1080, false}, {Kind::standard, 1920, 0, 1920, 1080, true}},
         "0 0 3840 1080"},
        {"too large", {{Kind::standard, 0, 0, 20000, 10000, false}}, "0 0 16384 8192"},
        {"moved alone", {{Kind::station, 100, 50, 1920, 1080, true}}, "100 50 1920 1080"},
        {"station and standard",
         {{Kind::station, -1280, 0, 1280, 720, true}, {Kind::standard, 0, 100, 1920, 1080, false}},
         "-1280 0 3200 1180"},
        {"muted", {{Kind::mutedStandard, 100, 50, 1920, 1080, false}}, "0 0 0 0"},
        {"another class", {{Kind::elsewhere, 100, 50, 1920, 1080, false}}, "0 0 0 0"},
        {"muted beside placed",
         {{Kind::mutedStandard, 5000, 5000, 1920, 1080, true}, {Kind::standard, 10, 20, 800, 600, false}},
         "10 20 800 600"},
        {"none", {}, "0 0 0 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        configuration().additionalVideoOutputs.clear(true);
        configuration().builtinVideoOutputs.clear(true);
        engine->devices.clear(true);
        qix::PixelRectangle(0, 0, 1280, 720).copyTo(firstWindowConfiguration().bounds);
        int index = 0;
        for (const Output& o : c.outputs)
        {
            const juce::String value = "Output " + juce::String(index++);
            kavel::VideoOutputDevice* device = nullptr;
            qix::PixelPoint* position = nullptr;
            if (o.kind == Kind::standard || o.kind == Kind::mutedStandard)
            {
                auto* d =
                    new kavel::StandardVideoOutputDevice(graphicsContext, kavel::StringDeviceIdentifier("Test", value));
                d->initialized.setValue(true, false);
                engine->devices.append(d, true);
                position = &d->position;
                device = d;
            }
            else if (o.kind == Kind::station)
            {
                auto* d = addDevice<StationVideoOutputDevice>(value);
                position = &d->position;
                device = d;
            }
            else
            {
                auto* d = addDevice<ElsewhereVideoOutputDevice>(value);
                position = &d->position;
                device = d;
            }
            position->x.setValue(o.x);
            position->y.setValue(o.y);
            device->resolution.width.setValue(o.width);
            device->resolution.height.setValue(o.height);
            device->mute.setValue(o.kind == Kind::mutedStandard);
            addOutputConfiguration(
                o.additional ? configuration().additionalVideoOutputs : configuration().builtinVideoOutputs, value);
        }
        engine->updateWindowGlobalBounds();
        EXPECT_EQ(boundsText(firstWindowConfiguration().bounds), c.bounds);
    }
}

TEST_F(RenderingEngineUpdate, WindowsGetTheEngineCallbackAndFollowTheirConfigurations)
{
    configuration().general.autoWindowGlobalBounds.setValue(false);
    auto* shownWindow = new graphics::GraphicsWindow();
    engine->graphicsWindows.append(shownWindow, true);
    graphics::GraphicsWindowConfiguration& entry = firstWindowConfiguration();
    entry.setName("Main");
    qix::PixelRectangle(10, 20, 20000, 20000).copyTo(entry.bounds);
    entry.ejectMouseCursor.setValue(false);
    entry.enableOutput.setValue(true);
    engine->engineDevices.devicesNeedApplying = false;

    engine->update(engine->renderingContext.frameInformation);

    auto* callback = dynamic_cast<kavel::RenderingEngineGraphicsOutputCallback*>(shownWindow->callback.get());
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->engine.get(), engine);
    EXPECT_EQ(callback->compoCallback.engine.get(), engine);
    EXPECT_EQ(callback->projectCallback.engine.get(), engine);
    EXPECT_EQ(callback->projectCallback.rasterizerInfoMap, &engine->videoRasterizerInfoMap);
    EXPECT_EQ(callback->projectCallback.project.get(), nullptr);
    EXPECT_EQ(callback->compoCallback.layerGenerator.get(), nullptr);

    EXPECT_EQ(boundsText(entry.bounds), "10 20 16384 16384");
    EXPECT_EQ(boundsText(shownWindow->configuration.bounds), "10 20 16384 16384");
    EXPECT_EQ(shownWindow->configuration.getName(), "Main");
    EXPECT_FALSE(shownWindow->configuration.ejectMouseCursor.getValue());
    EXPECT_TRUE(shownWindow->configuration.enableOutput.getValue());
    EXPECT_TRUE(shownWindow->configuration.graphicsDeviceParameters.fullScreen.getValue());

    // The callback stays; switching the output off leaves the window windowed.
    entry.enableOutput.setValue(false);
    engine->update(engine->renderingContext.frameInformation);
    EXPECT_EQ(shownWindow->callback.get(), callback);
    EXPECT_FALSE(shownWindow->configuration.enableOutput.getValue());
    EXPECT_FALSE(shownWindow->configuration.graphicsDeviceParameters.fullScreen.getValue());
}

TEST_F(RenderingEngineUpdate, OnlyDeviceEditsMarkTheDevicesForApplication)
{
    struct Case
    {
        const char* name;
        std::function<void(kavel::EngineConfiguration&)> edit;
        bool marks;
    };
    const Case cases[] = {
        {"window bounds",
         [](kavel::EngineConfiguration& c) { c.graphicsWindows.getElement(0)->bounds.position.x.setValue(7); }, false},
        {"window added",
         [](kavel::EngineConfiguration& c) {
             c.graphicsWindows.append(new graphics::GraphicsWindowConfiguration(), true);
         },
         false},
        {"general setting", [](kavel::EngineConfiguration& c) { c.general.requestedFrameRate.setValue(30.0); }, false},
        {"output added",
         [](kavel::EngineConfiguration& c) {
             c.additionalVideoOutputs.append(new kavel::VideoOutputDeviceConfiguration(), true);
         },
         true},
        {"video input added",
         [](kavel::EngineConfiguration& c) { c.videoInputs.append(new kavel::VideoInputDeviceConfiguration(), true); },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine->engineDevices.devicesNeedApplying = false;
        c.edit(configuration());
        EXPECT_EQ(engine->engineDevices.devicesNeedApplying, c.marks);
    }
}

TEST_F(RenderingEngineUpdate, ThePreviewTaskFollowsAutomaticPreviews)
{
    auto countPreviewTasks = [this] {
        int count = 0;
        for (int i = 0; i < engine->tasks.tasks.size(); ++i)
            count += dynamic_cast<kavel::ComputeFilePreviewsTask*>(engine->tasks.tasks.getElement(i)) != nullptr;
        return count;
    };
    configuration().general.enableAutomaticPreviews.setValue(true);
    engine->updateFilePreviewsTask();
    ASSERT_EQ(countPreviewTasks(), 1);
    const kavel::Task* first = engine->tasks.tasks.getElement(0);
    EXPECT_EQ(first->getName(), "Compute File Previews");
    engine->updateFilePreviewsTask();
    EXPECT_EQ(countPreviewTasks(), 1);

    configuration().general.enableAutomaticPreviews.setValue(false);
    EXPECT_EQ(countPreviewTasks(), 0);
    configuration().general.enableAutomaticPreviews.setValue(true);
    ASSERT_EQ(countPreviewTasks(), 1);
    EXPECT_EQ(engine->tasks.tasks.getElement(0)->getName(), "Compute File Previews");
    EXPECT_FALSE(engine->engineDevices.devicesNeedApplying);
}

TEST_F(RenderingEngineFrame, TheUpdateRunsItsStepsInOrder)
{
    // A notification queued for the rendering thread by another thread runs
    // before the devices are updated.
    auto* first = addDevice<LoggingVideoOutputDevice>("First");
    addDevice<LoggingVideoOutputDevice>("Asleep", false);
    addDevice<LoggingVideoOutputDevice>("Second");
    configuration().general.autoWindowGlobalBounds.setValue(false);
    configuration().graphicsWindows.getElement(0)->graphicsCard.setValue("Test Card");
    engine->engineDevices.devicesNeedApplying = false;
    first->mute.setValue(true);
    NotifiedModel model;
    qix::MTView view;
    view.observe(&model);
    std::thread([&model] { model.postNotification(new LoggedNotification()); }).join();
    updateLog().clear();

    const int64_t number = engine->renderingContext.frameInformation.number.getValue();
    updateOnce();
    EXPECT_EQ(updateLog().joinIntoString(","), "notification,update First,update Second");
    // The frame is begun in the service's context, and the video memory
    // figures are that context's.
    EXPECT_EQ(graphicsContext->getFrameIndex(), static_cast<uint64_t>(number + 1));
    EXPECT_GT(graphicsContext->getTotalVideoMemory(), 0);
    EXPECT_EQ(engine->videoRamUsage.getValue(), static_cast<uint64_t>(graphicsContext->getUsedVideoMemory()));
    EXPECT_EQ(engine->videoRamUsage.getBound(), static_cast<uint64_t>(graphicsContext->getTotalVideoMemory()));

    // Marked devices are applied once and the mark cleared: the configuration
    // names none of the test devices, so they go.
    engine->engineDevices.devicesNeedApplying = true;
    updateOnce();
    EXPECT_FALSE(engine->engineDevices.devicesNeedApplying);
    for (int i = 0; i < engine->devices.size(); ++i)
        EXPECT_EQ(dynamic_cast<LoggingVideoOutputDevice*>(engine->devices.getElement(i)), nullptr);

    configuration().graphicsWindows.clear(true);
    updateOnce();
    EXPECT_EQ(graphicsContext->getFrameIndex(), static_cast<uint64_t>(number + 3));
}

// The graphics card the frame is begun on is the first window's, none
// without a window. The name reaches only the context, so for these frames
// the service renders with a context of the test's that records it, and
// gets its own back before the stop.
TEST_F(RenderingEngineFrame, TheFrameIsBegunOnTheFirstWindowsGraphicsCard)
{
    graphics::GLXGraphicsSystem* host = rendering().getNativeContextHost();
    ASSERT_NE(host, nullptr);
    auto recording = std::make_unique<FrameRecordingGraphicsContext>(
        host, &configuration().general.graphicsContextConfiguration, kavel::createRenderingShaderInterface());
    ASSERT_TRUE(recording->initialize(program->getExecutionContext()));
    FrameRecordingGraphicsContext* recorder = recording.get();
    std::unique_ptr<graphics::GraphicsContext> own(rendering().graphicsContext.take());
    rendering().graphicsContext.set(recording.release(), false);

    configuration().general.autoWindowGlobalBounds.setValue(false);
    configuration().graphicsWindows.getElement(0)->graphicsCard.setValue("Test Card");
    engine->engineDevices.devicesNeedApplying = false;
    const int64_t number = engine->renderingContext.frameInformation.number.getValue();
    updateOnce();
    configuration().graphicsWindows.clear(true);
    updateOnce();
    const juce::StringArray frames = recorder->frames;

    const std::unique_ptr<graphics::GraphicsContext> recorded(rendering().graphicsContext.take());
    rendering().graphicsContext.set(own.release(), false);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0], "Test Card " + juce::String(number + 1));
    EXPECT_EQ(frames[1], " " + juce::String(number + 2));
}

// The statistics are refreshed (the description filled anew from the
// context's walk of its memory) on every fiftieth call only.
TEST_F(RenderingEngineFrame, MemoryStatisticsRunEveryFiftiethCallAndStopOnAir)
{
    auto* shownWindow = new graphics::GraphicsWindow();
    engine->graphicsWindows.append(shownWindow, true);
    std::vector<int> walks;
    for (int call = 1; call <= 150; ++call)
    {
        engine->memoryBlockDescription.identifier.setValue("", false);
        engine->updateMemoryStatistics(*graphicsContext);
        if (engine->memoryBlockDescription.identifier.getValue() == "GPU Memory")
            walks.push_back(call);
    }
    ASSERT_EQ(walks.size(), 3u);
    EXPECT_EQ(walks[1] - walks[0], 50);
    EXPECT_EQ(walks[2] - walks[1], 50);
    // The context's own blocks, then the windows' frame buffers.
    ASSERT_GE(engine->memoryBlockDescription.subBlocks.size(), 2);
    EXPECT_EQ(engine->memoryBlockDescription.subBlocks.getElement(0)->identifier.getValue(), "Shader and Program");
    const qix::MemoryBlockDescription* frameBuffers =
        engine->memoryBlockDescription.subBlocks.getElement(engine->memoryBlockDescription.subBlocks.size() - 1);
    EXPECT_EQ(frameBuffers->identifier.getValue(), "Window Frame Buffer");
    EXPECT_EQ(frameBuffers->subBlocks.size(), 1);
    EXPECT_GT(engine->cpuRamUsage.getBound(), 0u);
    EXPECT_EQ(engine->cpuRamUsage.getValue(), 0u);

    // On air: "On Air" at the next statistics call, and nothing else is
    // refreshed from then on.
    configuration().general.onAir.setValue(true);
    engine->cpuRamUsage.setValueAndBound(5, 10);
    for (int call = 0; call < 100; ++call)
    {
        engine->updateMemoryStatistics(*graphicsContext);
        EXPECT_NE(engine->memoryBlockDescription.identifier.getValue(), "GPU Memory") << call;
    }
    EXPECT_EQ(engine->memoryBlockDescription.identifier.getValue(), "On Air");
    EXPECT_EQ(engine->memoryBlockDescription.sizeInBytes.getValue(), 0u);
    EXPECT_EQ(engine->memoryBlockDescription.subBlocks.size(), 0);
    EXPECT_EQ(engine->cpuRamUsage.getValue(), 5u);
    EXPECT_EQ(engine->cpuRamUsage.getBound(), 10u);
}

// A program that only the context still holds is deleted; one in use stays.
TEST_F(RenderingEngineFrame, FlushingUnreferencedObjectsReleasesTheContextsUnusedObjects)
{
    graphics::GLProgramManager& programs = graphicsContext->getProgramManager();
    auto source = [](const char* name, const char* colour) {
        graphics::GLSLProgramSource made;
        made.name = name;
        made.vertex = "#version 330\nin vec4 position;\nvoid main() { gl_Position = position; }\n";
        made.fragment = juce::String("#version 330\nout vec4 color;\nvoid main() { color = vec4(") + colour + "); }\n";
        return made;
    };
    graphics::GLProgramPtr kept = programs.getProgram(source("kept", "1.0"), program->getExecutionContext());
    ASSERT_NE(kept, nullptr);
    const int before = programs.getNumPrograms();
    ASSERT_NE(programs.getProgram(source("dropped", "0.5"), program->getExecutionContext()), nullptr);
    ASSERT_EQ(programs.getNumPrograms(), before + 1);

    engine->flushUnreferencedObjects.trigger();
    EXPECT_EQ(programs.getNumPrograms(), before);
    EXPECT_NE(programs.getProgram(source("kept", "1.0"), program->getExecutionContext()), nullptr);
    EXPECT_EQ(programs.getNumPrograms(), before) << "the program in use is still there";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
