#pragma once

#include <DemoPlayer/LoadDemoTask.h>

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Program/KavelProgram.h>

#include <platform/KeyboardState.h>

#include <qix/core/Object.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace kavel
{
// What the main loop keeps from one iteration to the next, all of it on the
// rendering side: the load task, the media directory of the player's folder,
// the two documents once found and the compositions once shown.
struct DemoPlayerLoop
{
    // The folder whose media directory holds the two compositions.
    juce::File userDataDirectory;
    qix::Ref<LoadDemoTask> task;
    qix::Ref<MediaDirectory> mediaDirectory;
    qix::Ref<Document> loadingDocument;
    qix::Ref<Document> demoDocument;
    qix::Ref<Compo> loadingCompoShown;
    qix::Ref<Compo> demoCompoShown;
    // Escape, Alt and F4 as they are held at this moment, whichever window
    // has the focus.
    platform::KeyboardState keyboard;
};

// The player of the demo composition.
class KavelDemoPlayerProgram : public KavelProgram
{
public:
    static constexpr const char* programName = "Kavel Demo Player";
    static constexpr const char* branchName = "tessel5863";

    KavelDemoPlayerProgram();

    // Creates and starts both services, queues the load task on the data
    // side and runs the main loop, which ends the process: no only when a
    // service did not start.
    bool run(const juce::String& commandLine) override;
    // After a failed start: the rendering service, stopped on this thread
    // when it runs here, then the data service. Answers 0.
    int stopServices() override;

    // One iteration of the main loop: Escape or Alt+F4 held, or the load
    // task in error, ends the process; otherwise shows "loading.compo" while
    // the task works and "demo.compo" once it has finished, and renders one
    // frame, whose failure ends the process too. Answers whether the loop
    // goes on: it does not once the process was asked to end.
    virtual bool stepMainLoop(DemoPlayerLoop& loop);

    // Every end of the player passes here: the process ends at once with the
    // code, no shutdown step running.
    virtual void endProcess(int exitCode);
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
    // The factory whose default device the player plays through: "Juce Audio".
    virtual juce::String getAudioFactoryName() const { return audioFactoryName; }

    static constexpr const char* loadingCompoFileName = "loading.compo";
    static constexpr const char* demoCompoFileName = "demo.compo";
    static constexpr uint32_t mirroringTimeOutMilliseconds = 120000;
    // The code of every end of the process through the main loop.
    static constexpr int endExitCode = 1;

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
