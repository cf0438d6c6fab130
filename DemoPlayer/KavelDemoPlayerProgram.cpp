#include <DemoPlayer/KavelDemoPlayerProgram.h>

namespace kavel
{
KavelDemoPlayerProgram::KavelDemoPlayerProgram() : KavelProgram(programName, branchName)
{
}

juce::File KavelDemoPlayerProgram::getUserDataDirectory() const
{
    return qix::getProgramDirectory();
}

bool KavelDemoPlayerProgram::run(const juce::String&)
{
    // The player has no services to start and no main loop yet: answering no
    // sends the process through the orderly shutdown, which ends it with the
    // exit code of stopServices.
    return false;
}
} // namespace kavel
