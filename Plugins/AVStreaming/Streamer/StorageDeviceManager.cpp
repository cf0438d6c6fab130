#include <Plugins/AVStreaming/Streamer/StorageDeviceManager.h>

#include <Plugins/AVStreaming/Streamer/FileReader.h>

#include <platform/BlockFiles.h>

#include <algorithm>
#include <mutex>

namespace kavel
{
namespace
{
constexpr int stopTimeoutMilliseconds = 20000;
constexpr int idleWaitMilliseconds = 1000;

juce::String readDeviceKey(const juce::File& file)
{
    return juce::String(platform::getFileDeviceKey(file.getFullPathName().toStdString()));
}

std::mutex& storageKeyLock()
{
    static std::mutex instance;
    return instance;
}

StorageDeviceManagers::StorageKeyFunction& storageKeyFunction()
{
    static StorageDeviceManagers::StorageKeyFunction instance(&readDeviceKey);
    return instance;
}

std::mutex& instanceLock()
{
    static std::mutex instance;
    return instance;
}

StorageDeviceManagers*& instancePointer()
{
    static StorageDeviceManagers* instance = nullptr;
    return instance;
}
} // namespace

StorageDeviceManager::StorageDeviceManager() : juce::Thread("StorageDeviceManager")
{
}

StorageDeviceManager::~StorageDeviceManager()
{
    stopThread(stopTimeoutMilliseconds);
    const juce::ScopedLock guard(lock);
    for (auto& buffer : buffers)
    {
        FileBlockStreamBuffer::Listener* self = this;
        buffer->listener.compare_exchange_strong(self, nullptr);
    }
}

void StorageDeviceManager::addBuffer(std::shared_ptr<FileBlockStreamBuffer> buffer)
{
    if (buffer == nullptr)
        return;
    {
        const juce::ScopedLock guard(lock);
        if (std::find(buffers.begin(), buffers.end(), buffer) == buffers.end())
        {
            buffer->listener = this;
            buffers.push_back(std::move(buffer));
        }
    }
    notify();
}

void StorageDeviceManager::requestedBlockChanged(FileBlockStreamBuffer& /*buffer*/)
{
    notify();
}

void StorageDeviceManager::run()
{
    while (!threadShouldExit())
    {
        removeReleasedBuffers();
        if (!serveMostUrgentBuffer())
            wait(idleWaitMilliseconds);
    }
}

void StorageDeviceManager::removeReleasedBuffers()
{
    const juce::ScopedLock guard(lock);
    buffers.erase(
        std::remove_if(buffers.begin(), buffers.end(),
                       [](const std::shared_ptr<FileBlockStreamBuffer>& buffer) { return buffer.use_count() == 1; }),
        buffers.end());
}

bool StorageDeviceManager::serveMostUrgentBuffer()
{
    const juce::ScopedLock guard(lock);
    std::vector<std::pair<double, FileBlockStreamBuffer*>> order;
    order.reserve(buffers.size());
    for (auto& buffer : buffers)
        order.emplace_back(buffer->getTimeUntilNextRequest(buffer->now()), buffer.get());
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return std::less<const FileBlockStreamBuffer*>()(a.second, b.second);
    });
    for (auto& [time, buffer] : order)
        if (serveBuffer(*buffer))
            return true;
    return false;
}

bool StorageDeviceManager::serveBuffer(FileBlockStreamBuffer& buffer)
{
    const juce::ScopedLock guard(buffer.getLock());
    if (buffer.getGrabber() == nullptr || !buffer.mayReadAhead(buffer.now()))
        return false;
    const int64_t index = buffer.findNextMissingIndex(static_cast<int32_t>(buffer.getLastRequestedIndex()));
    if (index < 0)
    {
        buffer.log("wait");
        return false;
    }
    buffer.log("read Start...");
    if (buffer.getBlock(index, false) != nullptr)
        buffer.log("...read end");
    else
    {
        buffer.log("...read skipped");
        buffer.noteReadAheadFailed(buffer.now());
    }
    return true;
}

size_t StorageDeviceManager::getNumBuffers() const
{
    const juce::ScopedLock guard(lock);
    return buffers.size();
}

StorageDeviceManagers& StorageDeviceManagers::getInstance()
{
    const std::lock_guard<std::mutex> guard(instanceLock());
    if (instancePointer() == nullptr)
        instancePointer() = new StorageDeviceManagers();
    return *instancePointer();
}

void StorageDeviceManagers::deleteInstance()
{
    const std::lock_guard<std::mutex> guard(instanceLock());
    delete instancePointer();
    instancePointer() = nullptr;
}

StorageDeviceManagers::~StorageDeviceManagers()
{
    const juce::ScopedLock guard(lock);
    for (auto& [key, manager] : managers)
        manager->stopThread(stopTimeoutMilliseconds);
    managers.clear();
}

void StorageDeviceManagers::registerBuffer(const std::shared_ptr<FileBlockStreamBuffer>& buffer)
{
    if (buffer != nullptr)
        getStorageDeviceManager(buffer->getFile()).addBuffer(buffer);
}

StorageDeviceManager& StorageDeviceManagers::getStorageDeviceManager(const juce::File& file)
{
    const juce::String key = getStorageKey(file);
    const juce::ScopedLock guard(lock);
    auto& manager = managers[key];
    if (manager == nullptr)
    {
        manager = std::make_unique<StorageDeviceManager>();
        manager->startThread();
    }
    return *manager;
}

size_t StorageDeviceManagers::getNumManagers() const
{
    const juce::ScopedLock guard(lock);
    return managers.size();
}

juce::String StorageDeviceManagers::getStorageKey(const juce::File& file)
{
    StorageKeyFunction function;
    {
        const std::lock_guard<std::mutex> guard(storageKeyLock());
        function = storageKeyFunction();
    }
    return function(file);
}

void StorageDeviceManagers::setStorageKeyFunction(StorageKeyFunction function)
{
    const std::lock_guard<std::mutex> guard(storageKeyLock());
    storageKeyFunction() = function != nullptr ? std::move(function) : StorageKeyFunction(&readDeviceKey);
}
} // namespace kavel
