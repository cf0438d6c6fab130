#include <KavelSDK/File/DataService.h>

#include <KavelSDK/File/DataRootDirectory.h>

#include <KavelSDK/Program/KavelProgram.h>

#include <qix/runtime/Program.h>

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

void DataObjectSpace::registerRootDirectory(qix::Object* root)
{
    if (root == nullptr)
        return;
    // The tree arrives whole: its files are checked against the disk once,
    // from the media directories down, not one by one as they attach.
    auto* data = dynamic_cast<DataService*>(qix::getCurrentService());
    if (data != nullptr)
        data->setUpToDateChecksSuspended(true);
    setRootObject(root, false);
    if (data != nullptr)
        data->setUpToDateChecksSuspended(false);
    if (auto* mediaDirectories = dynamic_cast<File*>(getDataRootPart(root, "mediaDirectories")))
        mediaDirectories->checkIsUpToDate();
}

DataService::DataService() : qix::Service("data"), lastAutoSaveTime(juce::Time::currentTimeMillis())
{
    pendingUpToDateFiles.setOwner(this);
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
    if (qix::Object* root = createRootDirectory(configuration))
        dataSpace.registerRootDirectory(root);
    return true;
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
    autoSaveIfDue(getCurrentTime());
    servePendingUpToDateFile();
    return true;
}

int64_t DataService::getCurrentTime() const
{
    return juce::Time::currentTimeMillis();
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
    if (pendingUpToDateFiles.size() > 0 || getNumQueuedMessages() > 0)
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
