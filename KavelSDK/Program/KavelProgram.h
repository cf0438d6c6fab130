#pragma once

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

namespace kavel
{
// What the program base asks of a data configuration it did not make itself:
// to complete its media directories with the built-in content folders.
class BuiltinMediaDirectoriesConfigurable
{
public:
    virtual ~BuiltinMediaDirectoriesConfigurable() = default;
    virtual void configureBuiltinMediaDirectories(qix::ExecutionContext& context,
                                                  const juce::StringArray& builtinContentNames,
                                                  const juce::File& packsDirectory) = 0;
};

// The program base of every program built on the SDK: it owns the data
// service (files, documents, tasks; its own thread) and the rendering service
// (engine, devices, frames), connects them, builds their configurations and
// starts and stops them, and finds the service of a thread or of a name.
class KavelProgram : public qix::Program
{
public:
    KavelProgram(const juce::String& name, const juce::String& branchText);
    // Deletes the data service first, then the rendering service.
    ~KavelProgram() override;

    qix::Service* getServiceByThreadId(qix::ThreadId threadId) const override;
    qix::Service* getServiceByName(const juce::String& serviceName) const override;
    // The graphics registry, then the SDK's.
    void loadLibraries(qix::TopLevelLibrary& topLevelLibrary) override;
    // The SDK's registry, then the graphics registry.
    void unloadLibraries(qix::TopLevelLibrary& topLevelLibrary) override;

    virtual juce::File getUserDataDirectory() const = 0;
    virtual void onEngineConfigurationLoaded(qix::Object& /*configuration*/) {}
    // The "Data" configuration from its versioned file, if any, completed
    // with the built-in content folders found.
    virtual bool loadDataConfiguration(qix::ExecutionContext& context, qix::Object& configuration,
                                       const juce::StringArray& builtinContentNames,
                                       const juce::File& contentDirectory);
    // The "Engine" configuration from its versioned file, if any.
    virtual bool loadEngineConfiguration(qix::ExecutionContext& context, qix::Object& configuration);

    void createServices(bool synchronousRendering, bool attachLoggers);
    // Rendering-side edits become transactions sent to the data service; the
    // data space is mirrored into the rendering service twenty times a second
    // at most.
    void connectServices();
    bool startRenderingService(bool inItsOwnThread);
    bool startDataService(const juce::StringArray& builtinContentNames, const juce::File& contentDirectory);
    // A service on a thread of its own waits at most its time-out for the
    // thread to end; a thread still running then is reported and left to end
    // on its own, with the classes it uses still loaded. Whoever removes class
    // libraries next (tests, tools) waits for it with waitWithoutLimit.
    bool stopRenderingService(bool inItsOwnThread, int timeOutMilliseconds = renderingStopTimeOutMilliseconds);
    void stopDataService(int timeOutMilliseconds = dataStopTimeOutMilliseconds);

    qix::OwnedPointer<qix::Service> renderingService;
    qix::OwnedPointer<qix::Service> dataService;

    static constexpr int renderingStopTimeOutMilliseconds = 10000;
    static constexpr int dataStopTimeOutMilliseconds = 15000;
    // A stop time-out that waits as long as the thread takes.
    static constexpr int waitWithoutLimit = -1;
    // At most twenty mirroring sends a second.
    static constexpr double mirroringIntervalSeconds = 1.0 / 20.0;

protected:
    // The services and their configuration objects. The data and rendering
    // modules supply their own classes; these give services named "data" and
    // "rendering" and configurations made by class name.
    virtual qix::Service* makeDataService();
    virtual qix::Service* makeRenderingService(bool synchronous);
    virtual qix::Object* makeEngineConfiguration();
    virtual qix::Object* makeDataServiceConfiguration();

private:
    // A service whose thread did not end in time still runs its code: it is
    // handed out of the pointer and left alive rather than deleted under it.
    static void releaseService(qix::OwnedPointer<qix::Service>& pointer);

    // The pointers hold any service, so that a program may run services of
    // its own making; the declared classes are the SDK's.
    QIX_CLASS(KavelProgram, Program,
              .members = {{QIX_MEMBER(renderingService), .type = "OwnedPointer(RenderingService)"},
                          {QIX_MEMBER(dataService), .type = "OwnedPointer(DataService)"}})
};
} // namespace kavel
