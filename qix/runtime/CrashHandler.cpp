#include <qix/runtime/CrashHandler.h>

#include <qix/runtime/Program.h>

#include <juce_events/juce_events.h>
#include <platform/CrashHandler.h>
#include <platform/PrivateFiles.h>
#include <platform/Process.h>

namespace qix
{
juce::String getCrashDumpIdentity()
{
    if (Program* program = getProgram())
    {
        const SoftwareVersion& version = program->getSoftwareVersion();
        juce::String identity = program->getName() + " " + program->getBranchText() + " " + version.toString();
        if (version.revisionString.getValue().isNotEmpty())
            identity << "." << version.revisionString.getValue();
        return identity;
    }
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        return application->getApplicationName() + " " + application->getApplicationVersion();
    return {};
}

juce::File getCrashDumpDirectory()
{
    if (Program* program = getProgram())
        return program->getDataDirectory("dumps");
    juce::String applicationName;
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        applicationName = application->getApplicationName();
    const juce::File base(platform::getUserDataDirectory(applicationName.toStdString()));
    return base.getChildFile("dumps");
}

juce::File getCrashDumpFile()
{
    return getCrashDumpDirectory().getChildFile(
        juce::String(platform::getCrashReportFileName(getCrashDumpIdentity().toStdString())));
}

void prepareCrashDump()
{
    platform::setCrashReportTarget(getCrashDumpDirectory().getFullPathName().toStdString(),
                                   getCrashDumpIdentity().toStdString());
}

CrashFilter installCrashFilter()
{
    prepareCrashDump();
    return platform::installCrashHandler();
}

void restoreCrashFilter(CrashFilter saved)
{
    platform::restoreCrashHandler(saved);
}

juce::File getCrashLogFile()
{
    return getProgramDirectory().getChildFile("crash_log.txt");
}

bool appendCrashLogLine(const juce::File& logFile, const std::exception* exception, const juce::String& sourceFile,
                        int lineNumber)
{
    if (!logFile.getParentDirectory().createDirectory())
        return false;
    juce::String line = "exception at " + sourceFile + ":" + juce::String(lineNumber);
    if (exception != nullptr)
        line << " '" << juce::String::fromUTF8(exception->what()) << "'";
    line << "\n";
    return platform::appendToPrivateFile(logFile.getFullPathName().toStdString(), line.toStdString());
}
} // namespace qix
