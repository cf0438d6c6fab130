#pragma once

#include <KavelSDK/File/Document.h>
#include <KavelSDK/File/File.h>

#include <qix/containers/ObjectSelection.h>
#include <qix/state/ObjectSpace.h>
#include <qix/runtime/Service.h>

#include <juce_core/juce_core.h>

#include <atomic>

namespace kavel
{
class DataRootDirectory;

// The object space "data": the data tree, rooted at the data root.
class DataObjectSpace : public qix::ObjectSpace
{
public:
    DataObjectSpace();
    ~DataObjectSpace() override;

    // Makes the object the root of the space, with the calling thread's data
    // service holding its up-to-date checks meanwhile, then asks for a check
    // of the root's media directories.
    void registerRootDirectory(qix::Object* root);

    // Every document keeps its own undo history: an object inside a
    // document's content is recorded there; anything else is not recorded.
    qix::History* getHistory(qix::Object* object) override;

    QIX_CLASS(DataObjectSpace, ObjectSpace)
};

// The service "data": it owns the data space and runs all file work on its
// thread, applying the file messages that other threads post to it and
// bringing queued files up to date, one a step.
class DataService : public qix::Service
{
public:
    DataService();
    ~DataService() override;

    DataObjectSpace dataSpace;
    // The documents edited since the last autosave, in the order they were first edited.
    DocumentSelection documentsWithUnsavedChanges;

    // Makes the data root, collects this thread's problems as its issues,
    // brings the built-in content "Bedrock" up to date and loads its
    // visualizer compositions, which keep a user for the whole run.
    bool threadStarted(const qix::Object* configuration) override;
    // Messages, the root's tasks, the current project, the heartbeat every
    // 500 ms, the watcher every 100 ms, one queued file, then the busy flag.
    bool step() override;
    // Yields while work waits (queued files or messages, running tasks);
    // otherwise waits for a posted message, at most idleWaitMilliseconds, so
    // that an idle service does not spin.
    void idle() override;
    void threadStopping() override;
    void processMessages(const qix::MessageBatch& batch, qix::Object* sender) override;

    // The root of the data space, on the data service's thread.
    DataRootDirectory* getDataRoot() const;

    // Moves the file to the end of the files waiting for their up-to-date
    // check; the last one is served first.
    void queueFileUpdate(File* file);
    const qix::Selection<File>& getPendingUpToDateFiles() const noexcept { return pendingUpToDateFiles; }
    // Brings the most recently queued file up to date; false when none waits.
    bool servePendingUpToDateFile();

    // Appends the document to documentsWithUnsavedChanges, once.
    void addDocumentWithUnsavedChanges(Document* document);
    // Saves the version "AutoSave" of every document edited since the last
    // round, then empties the list, whether each one was saved or not.
    void autoSave();
    // Runs autoSave when the data root's configuration enables it and its
    // frequency has passed since the last round (or since the service was made).
    void autoSaveIfDue(int64_t now);

    bool areUpToDateChecksSuspended() const noexcept { return upToDateChecksSuspended; }
    // While set, only files never listed are brought up to date: a lookup
    // made while a file is populated lists no folder that holds it again.
    bool areOnlyFirstListingsAllowed() const noexcept { return onlyFirstListings; }
    void setOnlyFirstListingsAllowed(bool allowed) noexcept { onlyFirstListings = allowed; }
    void setUpToDateChecksSuspended(bool suspended) noexcept { upToDateChecksSuspended = suspended; }

    // Short enough to keep the step's 100 ms and 500 ms periods.
    static constexpr int idleWaitMilliseconds = 10;
    static constexpr int64_t aliveIntervalMilliseconds = 500;
    static constexpr int64_t watcherIntervalMilliseconds = 100;

protected:
    // The root of the data tree made from the configuration: a data root
    // over its media directories (over none when it is no data service
    // configuration); none leaves the data space empty.
    virtual qix::Object* createRootDirectory(const qix::Object* configuration);
    // Waits until a message is posted or the time-out has passed.
    virtual void waitForWork(int timeOutMilliseconds);
    // The clock of the step's periods, in milliseconds, steady.
    virtual int64_t getCurrentTime() const;

private:
    bool upToDateChecksSuspended = false;
    std::atomic<bool> onlyFirstListings{false};
    qix::Selection<File> pendingUpToDateFiles;
    juce::WaitableEvent workPosted;
    // Set to the clock at construction.
    int64_t lastAliveTime = 0;
    int64_t lastAutoSaveTime = 0;
    int64_t lastWatcherTime = 0;
    // Turns what is reported on the thread into issues of the data root,
    // while the thread runs; owned by the execution context.
    qix::ExecutionContextView* issuesView = nullptr;

    QIX_CLASS(DataService, Service, .members = {{QIX_MEMBER(dataSpace)}, {QIX_MEMBER(documentsWithUnsavedChanges)}})
};

// The file brought up to date, then each of its children in order, depth first.
void ensureTreeIsUpToDate(File* file);
// The file's auto-reload check, then each of its children's in order, depth first.
void checkTreeAutoReload(File* file);

// Whether the calling thread's service is a data service.
bool isDataServiceThread();
// The program's data service, if it has one.
DataService* findDataService();
} // namespace kavel
