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
};
} // namespace kavel
