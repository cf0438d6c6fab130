#pragma once

#include <qix/ExecutionContext.h>
#include <qix/Integer.h>
#include <qix/StringObject.h>
#include <qix/ThreadId.h>
#include <qix/Time.h>

#include <memory>
#include <vector>

namespace platform
{
struct PreviousCrashHandlers;
}

namespace qix
{
class LoggerThread;
class Service;
class TopLevelLibrary;

// The version of a program: three numbers and a free revision text.
class SoftwareVersion : public Object
{
public:
    SoftwareVersion() : SoftwareVersion(0, 0, 0, {}) {}
    SoftwareVersion(int major, int minor, int build, const juce::String& revision);
    SoftwareVersion(const SoftwareVersion& other);

    PositiveInteger majorVersion;
    PositiveInteger minorVersion;
    PositiveInteger buildRevision;
    StringObject revisionString;

    // major.minor.buildRevision; the revision text is not part of it.
    juce::String toString() const override;
    bool isLowerThan(const SoftwareVersion& other) const;

    QIX_CLASS(SoftwareVersion, Object,
              .members = {{QIX_MEMBER(majorVersion)},
                          {QIX_MEMBER(minorVersion)},
                          {QIX_MEMBER(buildRevision)},
                          {QIX_MEMBER(revisionString)}})
};

// The process-wide program object: names the program, holds its start time,
// branch text, version, its own execution context, the logger thread and the
// services it runs, and runs the start-up and shutdown sequences. There is at
// most one at a time.
class Program : public NameableObject
{
public:
    // The branch text only names log files and crash dumps.
    explicit Program(const juce::String& name, const juce::String& branchText = {});
    ~Program() override;

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    const juce::String& getBranchText() const noexcept { return branchText; }
    ExecutionContext& getExecutionContext() noexcept { return executionContext; }
    const SoftwareVersion& getSoftwareVersion() const noexcept { return softwareVersion; }

    // The moment the initialise step started the program; unset before.
    const Time& getStartTime() const noexcept { return startTime; }
    juce::String getStartTimeText() const { return startTime.toString(); }

    // --- operations the program classes override -------------------------------------
    virtual bool canQuit() { return true; }
    virtual Service* getServiceByThreadId(ThreadId threadId) const;
    virtual Service* getServiceByName(const juce::String& serviceName) const;
    virtual void loadLibraries(TopLevelLibrary& /*topLevelLibrary*/) {}
    virtual void unloadLibraries(TopLevelLibrary& /*topLevelLibrary*/) {}
    virtual bool run(const juce::String& /*commandLine*/) { return true; }
    virtual int stopServices() { return 0; }

    // Start-up on the main thread: crash handler, logger thread, libraries,
    // the "Program" log and the start-up lines; then the run step, whose
    // answer it returns.
    bool initialise(const juce::String& commandLine);
    // The orderly end: services, log views, libraries, logger, crash handler.
    // Answers the process's exit code.
    int shutdown();

    // Ends the process at once with the code, once the logger has written
    // what was queued before. No view writes its closing line.
    [[noreturn]] void exitImmediately(int exitCode);

    // The program's per-user data directory, or its child of that name;
    // created owner-only when missing.
    juce::File getDataDirectory(const juce::String& subdirectoryName = {}) const;

    // Configurations are kept as "configs/<name>_<major>_<minor>_<build>.configuration"
    // in the data directory, one file per program version.
    juce::File getConfigurationFile(const juce::String& configurationName) const;
    // The file for this version, else the newest file of an older version
    // (said to the context); none when there is neither.
    juce::File findConfigurationFile(ExecutionContext& context, const juce::String& configurationName) const;
    // Resets the object to its class defaults, then loads the chosen file if any.
    bool loadConfiguration(ExecutionContext& context, const juce::String& configurationName,
                           Object& configuration) const;
    // Writes the object, without uids and defaults, to the file of this version.
    bool saveConfiguration(ExecutionContext& context, const juce::String& configurationName,
                           const Object& configuration) const;

    // Queue requests for the logger thread; any thread; nothing without one.
    void writeLog(const juce::String& file, const juce::String& text);
    void flushLog(const juce::String& file);
    void closeLog(const juce::String& file);
    bool hasLoggerThread() const;

    // Services are looked up by name and by the thread that runs them.
    void addService(Service* service);
    void removeService(Service* service);
    Service* findServiceOfThread(ThreadId threadId) const;

    void variableChanged(Object* variable, Object* origin) override;

    // Read-only members: the program sets them, loaded state never does.
    Time startTime;
    SoftwareVersion softwareVersion;

private:
    const juce::String branchText;
    ExecutionContext executionContext;
    platform::PreviousCrashHandlers* previousCrashFilter = nullptr;

    mutable juce::CriticalSection loggerLock;
    std::unique_ptr<LoggerThread> loggerThread;

    mutable juce::CriticalSection servicesLock;
    std::vector<Service*> services;

    void queueLogRequest(const juce::String& file, int kind, const juce::String& text);
    void stopLoggerThread();

    QIX_CLASS(Program, NameableObject, .abstract = true,
              .members = {{QIX_MEMBER(startTime), .readOnly = true}, {QIX_MEMBER(softwareVersion), .readOnly = true}})
};

bool hasProgram();
Program* getProgram();

// The executable's directory; with a name, the first entry of that name in
// the executable's directory or one of its ancestors, else the executable's
// directory itself.
juce::File getProgramDirectory(const juce::String& childName = {});

// The same walk from any directory up to the root.
juce::File findEntryInAncestors(const juce::File& startDirectory, const juce::String& childName);

// The text-rendering warm-up of the start-up: the framework draws text once
// on the main thread before any other thread does.
void warmUpTextRendering();
} // namespace qix
