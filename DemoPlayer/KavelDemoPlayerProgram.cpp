#include <DemoPlayer/KavelDemoPlayerProgram.h>

#include <DemoPlayer/KavelDemoPlayerLibrary.h>

#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Engine/EngineConfiguration.h>
#include <KavelSDK/File/DataServiceConfiguration.h>
#include <KavelSDK/Program/PluginLibrary.h>
#include <KavelSDK/Type/FitMode.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <graphics/GraphicsConfiguration.h>

#include <platform/Process.h>

#include <qix/core/ExecutionContext.h>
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

    const DeviceFactory* audio = DeviceFactories::getInstance().findByName(audioFactoryName);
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

bool KavelDemoPlayerProgram::run(const juce::String&)
{
    // The player has no services to start and no main loop yet: answering no
    // sends the process through the orderly shutdown, which ends it with the
    // exit code of stopServices.
    return false;
}
} // namespace kavel
