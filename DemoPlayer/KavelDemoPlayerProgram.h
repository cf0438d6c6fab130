#pragma once

#include <qix/Program.h>

namespace kavel
{
// The player of the demo composition.
class KavelDemoPlayerProgram : public qix::Program
{
public:
    static constexpr const char* programName = "Kavel Demo Player";
    static constexpr const char* branchName = "tessel5863";

    KavelDemoPlayerProgram();

    bool run(const juce::String& commandLine) override;
};
} // namespace kavel
