#include <DemoPlayer/Application.h>

#include <qix/runtime/CrashHandler.h>

namespace kavel
{
Application::Application(qix::Program* p) : program(p)
{
}

Application::~Application() = default;

const juce::String Application::getApplicationName()
{
    return program->getName();
}

const juce::String Application::getApplicationVersion()
{
    return program->getSoftwareVersion().toString();
}

void Application::initialise(const juce::String& commandLineParameters)
{
    if (!program->initialise(commandLineParameters))
        quit();
}

void Application::shutdown()
{
    setApplicationReturnValue(program->shutdown());
}

void Application::systemRequestedQuit()
{
    if (program->canQuit())
        quit();
}

void Application::unhandledException(const std::exception* exception, const juce::String& sourceFilename,
                                     int lineNumber)
{
    qix::appendCrashLogLine(qix::getCrashLogFile(), exception, sourceFilename, lineNumber);
}
} // namespace kavel
