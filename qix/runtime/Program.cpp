#include <qix/runtime/Program.h>

#include <qix/runtime/CrashHandler.h>
#include <qix/core/Library.h>
#include <qix/runtime/LoggerExecutionContextView.h>
#include <qix/runtime/LoggerThread.h>
#include <qix/runtime/Service.h>

#include <platform/PrivateFiles.h>
#include <platform/Process.h>

#include <algorithm>
#include <atomic>

namespace qix
{
namespace
{
std::atomic<Program*> theProgram{nullptr};

constexpr int loggerStopTimeOutMilliseconds = 1000;
} // namespace

Program::Program(const juce::String& programName, const juce::String& branch)
    : NameableObject(programName), branchText(branch)
{
    installProgramHooks();
    // Only the first program becomes the process-wide one, and only it
    // clears it: a program created later by its class name (any state may
    // name the class) neither takes the running program's place nor, once
    // deleted, leaves the process without one.
    Program* expected = nullptr;
    theProgram.compare_exchange_strong(expected, this);
}

Program::~Program()
{
    stopLoggerThread();
    Program* expected = this;
    theProgram.compare_exchange_strong(expected, nullptr);
    if (previousCrashFilter != nullptr)
        restoreCrashFilter(std::exchange(previousCrashFilter, nullptr));
}

bool Program::initialise(const juce::String& commandLine)
{
    previousCrashFilter = installCrashFilter();

    {
        auto logger = std::make_unique<LoggerThread>();
        logger->startThread();
        const juce::ScopedLock sl(loggerLock);
        loggerThread = std::move(logger);
    }

    warmUpTextRendering();

    startTime.setValue(Time::now().getValue(), true);

    TopLevelLibrary* topLevel = TopLevelLibrary::getInstanceIfExists();
    if (topLevel == nullptr || topLevel->findSubLibrary("Qix") == nullptr)
        initializeCoreLibraries();

    executionContext.addView(new LoggerExecutionContextView("Program"));

    {
        ExecutionContextScope scope(executionContext, "Load Libraries");
        loadLibraries(TopLevelLibrary::getInstance());
    }

    // Left by the shutdown step.
    executionContext.enterScope("Program");
    executionContext.information("Command Line: " + commandLine.quoted());
    executionContext.information("Program directory: " + getProgramDirectory().getFullPathName());
    executionContext.information("Resources directory: "
                                 + getProgramDirectory("Skins").getParentDirectory().getFullPathName());
    executionContext.information("Data directory: " + getDataDirectory().getFullPathName());

    return run(commandLine);
}

int Program::shutdown()
{
    const int result = stopServices();
    executionContext.leaveScope();
    // The log view writes its closing line as it goes.
    executionContext.clearViews();

    Program* expected = this;
    theProgram.compare_exchange_strong(expected, nullptr);

    TopLevelLibrary& topLevel = TopLevelLibrary::getInstance();
    topLevel.releasePrototypes();
    unloadLibraries(topLevel);
    shutdownCoreLibraries();

    stopLoggerThread();
    restoreCrashFilter(std::exchange(previousCrashFilter, nullptr));
    return result;
}

void Program::exitImmediately(int exitCode)
{
    // The lines reported so far belong in the log even though the views
    // write no closing lines on this road.
    stopLoggerThread();
    platform::exitImmediately(exitCode);
}

void Program::variableChanged(Object* variable, Object* origin)
{
    NameableObject::variableChanged(variable, origin);
    // The crash handler names its dump after the program as it is when the
    // crash happens: a name or version set after start-up must reach it.
    if (previousCrashFilter != nullptr)
        prepareCrashDump();
}

juce::File Program::getDataDirectory(const juce::String& subdirectoryName) const
{
    juce::File directory(juce::String(platform::getUserDataDirectory(getName().toStdString())));
    if (subdirectoryName.isNotEmpty())
        directory = directory.getChildFile(subdirectoryName);
    // Logs and dumps tell about the user's machine and files: owner only.
    platform::createPrivateDirectories(directory.getFullPathName().toStdString());
    return directory;
}

void Program::queueLogRequest(const juce::String& file, int kind, const juce::String& text)
{
    const juce::ScopedLock sl(loggerLock);
    if (loggerThread != nullptr)
        loggerThread->append({file, kind, text});
}

void Program::writeLog(const juce::String& file, const juce::String& text)
{
    queueLogRequest(file, LogRequest::writeText, text);
}

void Program::flushLog(const juce::String& file)
{
    queueLogRequest(file, LogRequest::flushFile, {});
}

void Program::closeLog(const juce::String& file)
{
    queueLogRequest(file, LogRequest::closeFile, {});
}

bool Program::hasLoggerThread() const
{
    const juce::ScopedLock sl(loggerLock);
    return loggerThread != nullptr;
}

void Program::stopLoggerThread()
{
    std::unique_ptr<LoggerThread> logger;
    {
        // From here on new requests are dropped; the stop waits outside the
        // lock so that reporting threads never wait for it.
        const juce::ScopedLock sl(loggerLock);
        logger = std::move(loggerThread);
    }
    if (logger != nullptr)
        logger->stop(loggerStopTimeOutMilliseconds);
}

void Program::addService(Service* service)
{
    const juce::ScopedLock sl(servicesLock);
    if (service != nullptr && std::find(services.begin(), services.end(), service) == services.end())
        services.push_back(service);
}

void Program::removeService(Service* service)
{
    const juce::ScopedLock sl(servicesLock);
    services.erase(std::remove(services.begin(), services.end(), service), services.end());
}

Service* Program::getServiceByName(const juce::String& serviceName) const
{
    const juce::ScopedLock sl(servicesLock);
    for (auto* s : services)
        if (s->getName() == serviceName)
            return s;
    return nullptr;
}

Service* Program::getServiceByThreadId(ThreadId threadId) const
{
    return findServiceOfThread(threadId);
}

Service* Program::findServiceOfThread(ThreadId threadId) const
{
    if (threadId == invalidThreadId)
        return nullptr;
    const juce::ScopedLock sl(servicesLock);
    for (auto* s : services)
        if (s->getServiceThreadId() == threadId)
            return s;
    return nullptr;
}

bool hasProgram()
{
    return theProgram.load() != nullptr;
}

Program* getProgram()
{
    return theProgram.load();
}

juce::File findEntryInAncestors(const juce::File& startDirectory, const juce::String& childName)
{
    if (childName.isEmpty())
        return startDirectory;
    for (juce::File directory = startDirectory;;)
    {
        const juce::File entry = directory.getChildFile(childName);
        if (entry.exists())
            return entry;
        const juce::File parent = directory.getParentDirectory();
        if (parent == juce::File() || parent == directory)
            return startDirectory;
        directory = parent;
    }
}

juce::File getProgramDirectory(const juce::String& childName)
{
    return findEntryInAncestors(juce::File(juce::String(platform::getExecutableDirectory())), childName);
}
} // namespace qix
