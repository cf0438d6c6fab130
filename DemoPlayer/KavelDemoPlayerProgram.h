#pragma once

#include <KavelSDK/Program/KavelProgram.h>

#include <juce_graphics/juce_graphics.h>

namespace kavel
{
// The player of the demo composition.
class KavelDemoPlayerProgram : public KavelProgram
{
public:
    static constexpr const char* programName = "Kavel Demo Player";
    static constexpr const char* branchName = "tessel5863";

    KavelDemoPlayerProgram();

    bool run(const juce::String& commandLine) override;
    // The player keeps its user data next to its executable.
    juce::File getUserDataDirectory() const override;

    // The program's registries, the player's own, the built-in plug-ins and
    // the plug-ins of the folder "Plugins" beside the executable.
    void loadLibraries(qix::TopLevelLibrary& topLevelLibrary) override;
    // The plug-ins, then the program's registries. The player's own registry
    // stays until the registries are destroyed.
    void unloadLibraries(qix::TopLevelLibrary& topLevelLibrary) override;

    // The player reads no configuration file: both configurations are built
    // here. The data side serves the executable's folder, read-only, and
    // never saves by itself; the answer is always yes.
    bool loadDataConfiguration(qix::ExecutionContext& context, qix::Object& configuration,
                               const juce::StringArray& builtinContentNames,
                               const juce::File& contentDirectory) override;
    // On air at 60 frames a second, the default audio device of "Juce Audio",
    // and "Tarn Output" with the first window covering the first display.
    // Errors go to the context given; no when one was reported.
    bool loadEngineConfiguration(qix::ExecutionContext& context, qix::Object& configuration) override;

    // The whole areas of the displays (task bars included), in the windowing
    // system's order: JUCE's display list, read on the main thread.
    virtual juce::Array<juce::Rectangle<int>> getDisplayAreas() const;

    static constexpr const char* audioFactoryName = "Juce Audio";
    static constexpr const char* videoOutputName = "Tarn Output";
    static constexpr const char* noAudioFactoryError =
        "The audio factory is not available in libraries ! compilation / link problem ?";
    static constexpr const char* noAudioDeviceError =
        "Could not create the default audio device ! no audio devices in your computer ?";
    static constexpr const char* noMonitorError =
        "Could not create any fullscreen window linked to a monitor ! no monitor on your computer ?";

    QIX_CLASS(KavelDemoPlayerProgram, KavelProgram)
};
} // namespace kavel
