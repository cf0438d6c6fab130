#include <KavelSDK/File/DataService.h>

#include <KavelSDK/File/DataRootDirectory.h>

#include <KavelSDK/Program/KavelProgram.h>

#include <qix/containers/Issue.h>
#include <qix/runtime/Program.h>
#include <qix/state/TransactionBuilder.h>

#include <chrono>
#include <thread>
#include <vector>

namespace kavel
{
DataObjectSpace::DataObjectSpace() : qix::ObjectSpace("data")
{
}

DataObjectSpace::~DataObjectSpace()
{
    clearRoot();
}

qix::History* DataObjectSpace::getHistory(qix::Object* object)
{
    const qix::Object* below = nullptr;
    for (qix::Object* o = object; o != nullptr; below = o, o = o->getOwner())
        if (auto* document = dynamic_cast<Document*>(o))
            return below == &document->content && object != below ? &document->history : nullptr;
    return nullptr;
}

void DataObjectSpace::registerRootDirectory(qix::Object* root)
{
    if (root == nullptr)
        return;
    // The tree arrives whole: its files are checked against the disk once,
    // from the media directories down, not one by one as they attach.
    auto* data = dynamic_cast<DataService*>(qix::getCurrentService());
    if (data != nullptr)
        data->setUpToDateChecksSuspended(true);
    // Uid 1: the rendering side's mirror makes its copy of the root from the
    // creation of uid 1.
    setRootObject(root, true);
    if (data != nullptr)
        data->setUpToDateChecksSuspended(false);
    if (auto* mediaDirectories = dynamic_cast<File*>(getDataRootPart(root, "mediaDirectories")))
        mediaDirectories->checkIsUpToDate();
}

namespace
{
int64_t steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

DataService::DataService() : qix::Service("data")
{
    pendingUpToDateFiles.setOwner(this);
    lastAliveTime = lastWatcherTime = lastAutoSaveTime = DataService::getCurrentTime();
}

DataService::~DataService()
{
    documentsWithUnsavedChanges.clear(false);
    pendingUpToDateFiles.clear(false);
}

bool DataService::threadStarted(const qix::Object* configuration)
{
    if (!qix::Service::threadStarted(configuration))
        return false;
    if (qix::Object* made = createRootDirectory(configuration))
        dataSpace.registerRootDirectory(made);
    DataRootDirectory* root = getDataRoot();
    if (root == nullptr)
        return true;

    issuesView = new qix::ToGroupIssueExecutionContextView(root->issues);
    getExecutionContext().addView(issuesView);

    // The built-in content: listed whole now, and its visualizer
    // compositions loaded for the rest of the run. Without it there is
    // nothing to load.
    File* bedrock = root->findFile("Bedrock");
    if (bedrock == nullptr)
        return true;
    ensureTreeIsUpToDate(bedrock);
    File* visualizer = bedrock->findChild("Visualizer");
    if (visualizer == nullptr)
        return true;
    const qix::ExecutionContextScope scope(qix::getCurrentExecutionContext(), "Loading Visualizer Compos");
    visualizer->checkIsUpToDate();
    for (int i = 0; i < visualizer->getNumChildren(); ++i)
        if (File* composition = visualizer->getChild(i))
            composition->addUser(nullptr);
    return true;
}

void DataService::threadStopping()
{
    if (issuesView != nullptr)
    {
        getExecutionContext().removeView(issuesView);
        issuesView = nullptr;
    }
    qix::Service::threadStopping();
}

DataRootDirectory* DataService::getDataRoot() const
{
    return dynamic_cast<DataRootDirectory*>(dataSpace.getRootObject());
}

qix::Object* DataService::createRootDirectory(const qix::Object* configuration)
{
    if (const auto* given = dynamic_cast<const DataServiceConfiguration*>(configuration))
        return new DataRootDirectory(*given);
    const DataServiceConfiguration defaults;
    return new DataRootDirectory(defaults);
}

bool DataService::step()
{
    qix::Service::step();
    DataRootDirectory* root = getDataRoot();
    if (root != nullptr)
    {
        root->tasks.update();
        // A current project stored by path is found here once its file exists.
        root->getCurrentProjectFile();
    }

    const int64_t now = getCurrentTime();
    if (now - lastAliveTime > aliveIntervalMilliseconds)
    {
        if (root != nullptr)
        {
            const qix::ScopedVolatileTransaction transaction(&root->alive);
            root->alive.setValue(root->alive.getValue() + 1, true);
        }
        lastAliveTime = now;
    }
    autoSaveIfDue(now);
    if (now - lastWatcherTime > watcherIntervalMilliseconds)
    {
        if (root != nullptr)
            checkTreeAutoReload(&root->mediaDirectories);
        lastWatcherTime = now;
    }

    const bool served = servePendingUpToDateFile();
    if (root != nullptr)
    {
        const bool busy = served || root->tasks.hasRunningTask();
        if (root->working.getValue() != busy)
            root->working.setValue(busy, true);
    }
    return true;
}

int64_t DataService::getCurrentTime() const
{
    // Steady: a change of the system's time neither stops nor hurries the periods.
    return steadyMilliseconds();
}

void DataService::addDocumentWithUnsavedChanges(Document* document)
{
    if (document != nullptr)
        documentsWithUnsavedChanges.add(document, true, true);
}

void DataService::autoSave()
{
    // The list is read whole first: a save may edit it (a document gone
    // meanwhile drops out of the selection).
    std::vector<Document*> documents;
    for (int i = 0; i < documentsWithUnsavedChanges.size(); ++i)
        if (Document* document = documentsWithUnsavedChanges.getElement(i))
            documents.push_back(document);
    for (Document* document : documents)
        if (documentsWithUnsavedChanges.contains(document))
            document->autoSave();
    documentsWithUnsavedChanges.clear(true);
}

void DataService::autoSaveIfDue(int64_t now)
{
    const auto* root = dynamic_cast<const DataRootDirectory*>(dataSpace.getRootObject());
    if (root == nullptr)
        return;
    const DataAutoSaveConfiguration& settings = root->configuration.autoSave;
    if (!settings.enable.getValue()
        || !(settings.frequency.getValue() < static_cast<double>(now - lastAutoSaveTime) / 1000.0))
        return;
    autoSave();
    lastAutoSaveTime = now;
}

void DataService::idle()
{
    // Queued files, messages and running tasks go on at once.
    const DataRootDirectory* root = getDataRoot();
    if (pendingUpToDateFiles.size() > 0 || getNumQueuedMessages() > 0 || (root != nullptr && root->working.getValue()))
    {
        std::this_thread::yield();
        return;
    }
    waitForWork(idleWaitMilliseconds);
}

void DataService::waitForWork(int timeOutMilliseconds)
{
    workPosted.wait(timeOutMilliseconds);
}

void DataService::processMessages(const qix::MessageBatch& batch, qix::Object* sender)
{
    qix::Service::processMessages(batch, sender);
    workPosted.signal();
}

void DataService::queueFileUpdate(File* file)
{
    if (file == nullptr)
        return;
    pendingUpToDateFiles.remove(file, true);
    pendingUpToDateFiles.add(file, true, false);
}

bool DataService::servePendingUpToDateFile()
{
    const int count = pendingUpToDateFiles.size();
    if (count == 0)
        return false;
    File* file = pendingUpToDateFiles.getElement(count - 1);
    pendingUpToDateFiles.removeAt(count - 1, true);
    if (file != nullptr)
        file->ensureIsUpToDate();
    return true;
}

void ensureTreeIsUpToDate(File* file)
{
    if (file == nullptr)
        return;
    file->ensureIsUpToDate();
    for (int i = 0; i < file->getNumChildren(); ++i)
        ensureTreeIsUpToDate(file->getChild(i));
}

void checkTreeAutoReload(File* file)
{
    if (file == nullptr)
        return;
    file->checkAutoReload();
    for (int i = 0; i < file->getNumChildren(); ++i)
        checkTreeAutoReload(file->getChild(i));
}

bool isDataServiceThread()
{
    return dynamic_cast<DataService*>(qix::getCurrentService()) != nullptr;
}

DataService* findDataService()
{
    if (!qix::hasProgram())
        return nullptr;
    auto* program = dynamic_cast<KavelProgram*>(qix::getProgram());
    return program != nullptr ? dynamic_cast<DataService*>(program->dataService.get()) : nullptr;
}
} // namespace kavel
