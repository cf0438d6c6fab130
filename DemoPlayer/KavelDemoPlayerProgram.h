#pragma once

#include <KavelSDK/Program/KavelProgram.h>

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

    QIX_CLASS(KavelDemoPlayerProgram, KavelProgram)
};
} // namespace kavel
