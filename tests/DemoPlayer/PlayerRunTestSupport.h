#pragma once

// The player run in the test process: a folder of the test's as its user
// data directory, every end of the process recorded instead of ending it, and
// a rendering service that can be told to fail its start or a frame.

#include "qix/ProgramTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <DemoPlayer/KavelDemoPlayerProgram.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/DataService.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Type/Task.h>

#include <qix/core/Class.h>
#include <qix/core/Library.h>
#include <qix/state/TransactionBuilder.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace playertest
{
// A task that works until it is let go: ahead of the load task in the data
// root's tasks, it holds the load task back, since the group steps only its
// first unfinished task.
class HoldingTask : public kavel::Task
{
public:
    bool step(double& /*progressionValue*/, juce::String& /*text*/) override { return !released().load(); }
    static std::atomic<bool>& released()
    {
        static std::atomic<bool> flag{false};
        return flag;
    }

    QIX_CLASS(HoldingTask, Task)
};

class PlayerRunTestLibrary : public qix::Library
{
public:
    PlayerRunTestLibrary() { declare<HoldingTask>(); }
    juce::String getName() const override { return "PlayerRunTest"; }
};

// What a test learns of its rendering service, kept past the service's end.
struct RenderingRecord
{
    bool failStart = false;
    // The frame that fails, counted from the one this is set at; 0 for none.
    std::atomic<int> framesBeforeFailure{0};
    bool stopWorkRan = false;
};

class TestRenderingService : public kavel::RenderingService
{
public:
    explicit TestRenderingService(std::shared_ptr<RenderingRecord> recordToKeep) : record(std::move(recordToKeep)) {}

    bool threadStarted(const qix::Object* configuration) override
    {
        const bool started = kavel::RenderingService::threadStarted(configuration);
        return started && !record->failStart;
    }
    void threadStopping() override
    {
        record->stopWorkRan = true;
        kavel::RenderingService::threadStopping();
    }
    bool step() override
    {
        const int before = record->framesBeforeFailure.load();
        if (before > 0)
        {
            record->framesBeforeFailure = before - 1;
            if (before == 1)
                return false;
        }
        return kavel::RenderingService::step();
    }

private:
    std::shared_ptr<RenderingRecord> record;
};

class TestPlayer : public kavel::KavelDemoPlayerProgram
{
public:
    juce::File folder;
    std::vector<int> exitCodes;
    int iterations = 0;
    // Before each iteration of the main loop; false leaves the loop without
    // an end of the process.
    std::function<bool(kavel::DemoPlayerLoop&, int iteration)> beforeIteration;
    // Once the data service runs, before the load task is queued.
    std::function<void(TestPlayer&)> onceDataRuns;
    bool holdTheLoadTask = false;
    bool failDataStart = false;
    std::shared_ptr<RenderingRecord> rendering = std::make_shared<RenderingRecord>();

    juce::File getUserDataDirectory() const override
    {
        // The run step asks for the folder once the data service runs, and
        // only then.
        if (!dataRan && dataService.get() != nullptr && dataService.get()->isRunning())
        {
            dataRan = true;
            auto* self = const_cast<TestPlayer*>(this);
            if (holdTheLoadTask)
                self->holdLoadTask();
            if (onceDataRuns)
                onceDataRuns(*self);
        }
        return folder;
    }

    void loadLibraries(qix::TopLevelLibrary& topLevelLibrary) override
    {
        kavel::KavelDemoPlayerProgram::loadLibraries(topLevelLibrary);
        topLevelLibrary.addSubLibrary(new PlayerRunTestLibrary());
    }
    void unloadLibraries(qix::TopLevelLibrary& topLevelLibrary) override
    {
        topLevelLibrary.releasePrototypes();
        topLevelLibrary.removeSubLibrary("PlayerRunTest");
        kavel::KavelDemoPlayerProgram::unloadLibraries(topLevelLibrary);
    }

    bool stepMainLoop(kavel::DemoPlayerLoop& loop) override
    {
        ++iterations;
        if (beforeIteration && !beforeIteration(loop, iterations))
            return false;
        return kavel::KavelDemoPlayerProgram::stepMainLoop(loop);
    }

    void endProcess(int exitCode) override { exitCodes.push_back(exitCode); }

    kavel::RenderingService* renderingSide() const
    {
        return dynamic_cast<kavel::RenderingService*>(renderingService.get());
    }
    kavel::DataService* dataSide() const { return dynamic_cast<kavel::DataService*>(dataService.get()); }
    kavel::Engine* engine() const
    {
        kavel::RenderingService* service = renderingSide();
        return service != nullptr ? service->engineSpace.getEngine() : nullptr;
    }
    qix::Object* shown() const
    {
        kavel::Engine* shownBy = engine();
        return shownBy != nullptr ? shownBy->currentlyDiffusedLayerGenerator.get() : nullptr;
    }

    // Lets the held load task go on.
    static void releaseLoadTask() { HoldingTask::released() = true; }

protected:
    qix::Service* makeRenderingService(bool synchronous) override
    {
        return synchronous ? kavel::KavelDemoPlayerProgram::makeRenderingService(true)
                           : new TestRenderingService(rendering);
    }
    qix::Object* makeDataServiceConfiguration() override
    {
        return failDataStart ? nullptr : kavel::KavelDemoPlayerProgram::makeDataServiceConfiguration();
    }

private:
    mutable bool dataRan = false;

    void holdLoadTask()
    {
        HoldingTask::released() = false;
        kavel::DataService* data = dataSide();
        const juce::String folderName = folder.getFileName();
        data->runOnServiceThread([data, folderName] {
            kavel::DataRootDirectory* root = data->getDataRoot();
            if (root == nullptr)
                return;
            root->tasks.tasks.append(new HoldingTask(), true);
            // Held back before its start, the load task neither lists the
            // folder nor loads the loading composition: done here as its
            // start does, so that the composition can be shown meanwhile.
            if (auto* media = dynamic_cast<kavel::MediaDirectory*>(root->findFile(folderName)))
            {
                media->ensureIsUpToDate();
                if (kavel::File* loading = media->findChild(kavel::KavelDemoPlayerProgram::loadingCompoFileName))
                    loading->addUser(nullptr);
            }
        });
        // The player appends the load task to the rendering side's copy of
        // the data root, whose list of tasks then replaces the data side's
        // whole: until the copy holds the task above, that append would drop
        // it and the load task would run at once.
        kavel::RenderingService* rendering = renderingSide();
        const HoldingTaskMirrored mirrored;
        if (rendering == nullptr
            || !rendering->waitForMirroring(rendering->dataSpace, mirroringTimeOutMilliseconds, data)
            || !rendering->waitFor("the held task's mirroring", mirrored, rendering->dataSpace.getDataRoot(),
                                   mirroringTimeOutMilliseconds, data))
            ADD_FAILURE() << "The rendering side never saw the task that holds the load task back";
    }

    // The data root's first task is a held one.
    class HoldingTaskMirrored : public qix::ObjectPredicate
    {
    public:
        bool test(qix::Object* object) const override
        {
            auto* root = dynamic_cast<kavel::DataRootDirectory*>(object);
            return root != nullptr && root->tasks.tasks.size() > 0
                   && dynamic_cast<HoldingTask*>(root->tasks.tasks.getElement(0)) != nullptr;
        }
    };
};

// A document text whose content is the object's text.
inline juce::String documentText(const juce::String& content)
{
    return "{content = => " + content + "}";
}

// A composition of 1280 × 720 of one colour.
inline juce::String plainCompo(const juce::String& red, const juce::String& green, const juce::String& blue)
{
    return documentText("'Compo {processor = {resolution = {preset = \"custom\", width = 1280, height = 720}}, "
                        "background = {red = "
                        + red + ", green = " + green + ", blue = " + blue + ", alpha = 1.0}}");
}
} // namespace playertest
