#include <DemoPlayer/KavelDemoPlayerProgram.h>

#include <DemoPlayer/KavelDemoPlayerLibrary.h>

#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/Program/PluginLibrary.h>
#include <KavelSDK/Type/FitMode.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <graphics/GraphicsConfiguration.h>

#include <platform/Process.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/ThreadId.h>
#include <qix/core/State.h>
#include <qix/state/TransactionBuilder.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace kavel
{
KavelDemoPlayerProgram::KavelDemoPlayerProgram() : KavelProgram(programName, branchName)
{
}

juce::File KavelDemoPlayerProgram::getUserDataDirectory() const
{
    return qix::getProgramDirectory();
}

void KavelDemoPlayerProgram::loadLibraries(qix::TopLevelLibrary& topLevelLibrary)
{
    KavelProgram::loadLibraries(topLevelLibrary);
    topLevelLibrary.addSubLibrary(createKavelDemoPlayerLibrary());
    loadBuiltinPluginLibraries(topLevelLibrary);
    // Only the folder directly beside the executable: a "Plugins" folder
    // further up the tree, or plug-ins beside the executable itself, are
    // code nobody installed with the player.
    loadPluginDirectory(topLevelLibrary,
                        juce::File(juce::String(platform::getExecutableDirectory())).getChildFile("Plugins"));
}

void KavelDemoPlayerProgram::unloadLibraries(qix::TopLevelLibrary& topLevelLibrary)
{
    unloadPluginLibraries(topLevelLibrary);
    KavelProgram::unloadLibraries(topLevelLibrary);
}

bool KavelDemoPlayerProgram::loadDataConfiguration(qix::ExecutionContext& /*context*/, qix::Object& configuration,
                                                   const juce::StringArray& /*builtinContentNames*/,
                                                   const juce::File& /*contentDirectory*/)
{
    auto* data = dynamic_cast<DataServiceConfiguration*>(&configuration);
    if (data == nullptr)
        return true;
    data->autoSave.enable.setValue(false, true);
    data->mediaDirectoriesConfiguration.experimentalSupportOfAudioVideoFormats.setValue(true, true);
    // Without a label: the media directory is known by the folder's name.
    auto* media = new MediaDirectoryConfiguration();
    media->readOnly.setValue(true, false);
    media->directory.setValue(getUserDataDirectory(), false);
    data->mediaDirectories.append(media, true);
    return true;
}

namespace
{
qix::StatePtr makeAudioOutputVariables()
{
    qix::StatePtr variables(new qix::State());
    // The first two are texts, as the audio device reads them.
    variables->addVariable("bufferSize", qix::StatePtr(new qix::State("1024")));
    variables->addVariable("sampleRate", qix::StatePtr(new qix::State("44100")));
    variables->addVariable("samplesBlockSize", qix::StatePtr(new qix::State(1024)));
    return variables;
}

qix::StatePtr makeVideoOutputVariables(const juce::Rectangle<int>& area)
{
    qix::StatePtr variables(new qix::State());
    // The monitor number is always 1: the output covers the first display listed.
    variables->addVariable(
        "monitor",
        qix::StatePtr(new qix::State("Fit to monitor 1: " + juce::String(area.getX()) + " " + juce::String(area.getY())
                                     + " " + juce::String(area.getWidth()) + " " + juce::String(area.getHeight()))));
    const ImageResolution resolution(area.getWidth(), area.getHeight());
    variables->addVariable("resolution", resolution.exportToState(false));
    FitMode fitMode;
    fitMode.setValue(FitMode::fitInside);
    variables->addVariable("fitMode", fitMode.exportToState(false));
    return variables;
}
} // namespace

bool KavelDemoPlayerProgram::loadEngineConfiguration(qix::ExecutionContext& context, qix::Object& object)
{
    auto* configuration = dynamic_cast<EngineConfiguration*>(&object);
    if (configuration == nullptr)
        return false;
    const qix::ScopedVolatileTransaction edit(configuration);

    EngineGeneralConfiguration& general = configuration->general;
    general.onAir.setValue(true, true);
    general.profile.setValue(false, true);
    general.requestedFrameRate.setValue(60.0, true);
    general.enableAutomaticPreviews.setValue(false, true);
    general.graphicsContextConfiguration.useShaderCache.setValue(false, true);

    const DeviceFactory* audio = DeviceFactories::getInstance().findByName(getAudioFactoryName());
    if (audio == nullptr)
    {
        context.error(noAudioFactoryError);
        return false;
    }
    const qix::Ref<DeviceIdentifier> audioIdentifier = audio->createDefaultDeviceIdentifier(*configuration);
    if (audioIdentifier.get() == nullptr)
    {
        context.error(noAudioDeviceError);
        return false;
    }
    configuration->audioOutput.deviceIdentifier.set(audioIdentifier.get(), true);
    configuration->audioOutput.deviceVariables.setState(makeAudioOutputVariables(), true);

    configuration->addStandardVideoOutput(videoOutputName);

    juce::Array<juce::Rectangle<int>> areas;
    for (const juce::Rectangle<int>& area : getDisplayAreas())
        if (area.getWidth() > 0 && area.getHeight() > 0)
            areas.add(area);
    if (configuration->builtinVideoOutputs.isEmpty() || areas.isEmpty() || configuration->graphicsWindows.isEmpty())
    {
        context.error(noMonitorError);
        return false;
    }
    const juce::Rectangle<int> area = areas.getFirst();
    {
        VideoOutputDeviceConfiguration* output = configuration->builtinVideoOutputs.getElement(0);
        const qix::ScopedVolatileTransaction outputEdit(output);
        output->deviceVariables.setState(makeVideoOutputVariables(area), true);
    }
    graphics::GraphicsWindowConfiguration* window = configuration->graphicsWindows.getElement(0);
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

juce::Array<juce::Rectangle<int>> KavelDemoPlayerProgram::getDisplayAreas() const
{
    juce::Array<juce::Rectangle<int>> areas;
    for (const juce::Displays::Display& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.add(display.totalArea);
    return areas;
}

namespace
{
// The load task, made by class so that the data service rebuilds its own
// copy by name, over the folder and its two compositions.
LoadDemoTask* makeLoadTask(const juce::File& folder)
{
    qix::Class* taskClass = qix::findClass("LoadDemoTask");
    auto* task = taskClass != nullptr ? dynamic_cast<LoadDemoTask*>(taskClass->createObject()) : nullptr;
    if (task == nullptr)
        return nullptr;
    task->mediaDirectory.setValue(folder, true);
    task->loadingCompoFile.setValue(folder.getChildFile(KavelDemoPlayerProgram::loadingCompoFileName), true);
    task->demoCompoFile.setValue(folder.getChildFile(KavelDemoPlayerProgram::demoCompoFileName), true);
    return task;
}

Document* findDocument(MediaDirectory& directory, const juce::String& name)
{
    return dynamic_cast<Document*>(directory.findChild(name));
}

void show(Engine& engine, Compo& compo)
{
    const qix::ScopedVolatileTransaction edit(&engine);
    engine.currentlyDiffusedLayerGenerator.set(&compo, true);
}
} // namespace

bool KavelDemoPlayerProgram::run(const juce::String& commandLine)
{
    if (!KavelProgram::run(commandLine))
        return false;
    createServices(false, true);
    if (!startRenderingService(false))
        return false;
    if (!startDataService({}, {}))
        return false;

    DemoPlayerLoop loop;
    loop.userDataDirectory = getUserDataDirectory();
    loop.task = makeLoadTask(loop.userDataDirectory);
    auto* rendering = dynamic_cast<RenderingService*>(renderingService.get());
    if (loop.task.get() == nullptr || rendering == nullptr)
    {
        getExecutionContext().error("The player's load task or rendering service is missing");
        endProcess(endExitCode);
        return true;
    }

    if (!rendering->waitForMirroring(rendering->dataSpace, mirroringTimeOutMilliseconds, dataService.get()))
    {
        endProcess(endExitCode);
        return true;
    }
    DataRootDirectory* root = rendering->dataSpace.getDataRoot();
    {
        const qix::ScopedVolatileTransaction edit(&root->tasks);
        root->tasks.tasks.append(loop.task.get(), true);
    }

    while (stepMainLoop(loop))
    {
    }
    return true;
}

bool KavelDemoPlayerProgram::stepMainLoop(DemoPlayerLoop& loop)
{
    const platform::HeldKeys keys = loop.keyboard.read();
    if (keys.contains(platform::HeldKey::escape)
        || (keys.contains(platform::HeldKey::alt) && keys.contains(platform::HeldKey::f4)))
    {
        endProcess(endExitCode);
        return false;
    }
    if (loop.task.get() != nullptr && loop.task->status.isError())
    {
        endProcess(endExitCode);
        return false;
    }

    auto* rendering = dynamic_cast<RenderingService*>(renderingService.get());
    Engine* engine = rendering != nullptr ? rendering->engineSpace.getEngine() : nullptr;
    if (engine == nullptr)
    {
        endProcess(endExitCode);
        return false;
    }

    if (loop.mediaDirectory.get() == nullptr)
        if (DataRootDirectory* root = rendering->dataSpace.getDataRoot())
            loop.mediaDirectory = dynamic_cast<MediaDirectory*>(root->findFile(loop.userDataDirectory.getFileName()));

    if (loop.loadingDocument.get() == nullptr && loop.mediaDirectory.get() != nullptr)
        if (Document* document = findDocument(*loop.mediaDirectory, loadingCompoFileName))
        {
            loop.loadingDocument = document;
            document->addGraphicsUser();
        }

    if (loop.loadingCompoShown.get() == nullptr && loop.loadingDocument.get() != nullptr
        && engine->currentlyDiffusedLayerGenerator.get() == nullptr)
        if (auto* compo = dynamic_cast<Compo*>(loop.loadingDocument->getContent()))
        {
            loop.loadingCompoShown = compo;
            show(*engine, *compo);
        }

    if (loop.demoDocument.get() == nullptr && loop.mediaDirectory.get() != nullptr && loop.task.get() != nullptr
        && loop.task->state.getValue() == TaskState::terminated)
        if (Document* document = findDocument(*loop.mediaDirectory, demoCompoFileName))
        {
            loop.demoDocument = document;
            document->addGraphicsUser();
        }

    // The demo replaces whatever is shown.
    if (loop.demoCompoShown.get() == nullptr && loop.demoDocument.get() != nullptr)
        if (auto* compo = dynamic_cast<Compo*>(loop.demoDocument->getContent()))
        {
            loop.demoCompoShown = compo;
            show(*engine, *compo);
        }

    if (!rendering->step())
    {
        endProcess(endExitCode);
        return false;
    }
    // Nothing to wait for: the frame's buffer swaps set the pace.
    rendering->idle();
    return true;
}

int KavelDemoPlayerProgram::stopServices()
{
    // A rendering service started on this thread has no thread of its own to
    // stop: its stop work runs here, releasing its windows, context and
    // resources.
    if (qix::Service* rendering = renderingService.get())
        stopRenderingService(rendering->getServiceThreadId() != qix::getCurrentThreadId());
    if (dataService.get() != nullptr)
        stopDataService();
    return 0;
}

void KavelDemoPlayerProgram::endProcess(int exitCode)
{
    exitImmediately(exitCode);
}
} // namespace kavel
