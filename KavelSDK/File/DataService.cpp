#include <KavelSDK/File/DataService.h>

#include <KavelSDK/File/DataRootDirectory.h>

#include <KavelSDK/Program/KavelProgram.h>

#include <qix/runtime/Program.h>

#include <thread>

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

DataService::DataService() : qix::Service("data")
{
    pendingUpToDateFiles.setOwner(this);
}

DataService::~DataService()
{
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
    servePendingUpToDateFile();
    return true;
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
