#include <DemoPlayer/KavelDemoPlayerProgram.h>

#include <DemoPlayer/KavelDemoPlayerLibrary.h>

#include <KavelSDK/Program/PluginLibrary.h>

#include <platform/Process.h>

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

bool KavelDemoPlayerProgram::run(const juce::String&)
{
    // The player has no services to start and no main loop yet: answering no
    // sends the process through the orderly shutdown, which ends it with the
    // exit code of stopServices.
    return false;
}
} // namespace kavel
