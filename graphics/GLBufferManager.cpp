#include <graphics/GLBufferAdapter.h>
#include <graphics/GLBufferManager.h>
#include <graphics/GLFunctions.h>

#include <qix/containers/MemoryBlockDescription.h>

namespace graphics
{
GLBufferManager::GLBufferManager(GLObjectDeleterPtr objectDeleter) : deleter(std::move(objectDeleter))
{
}

GLBufferManager::~GLBufferManager()
{
    releaseAll();
}

std::shared_ptr<GLBuffer> GLBufferManager::getBuffer(qix::Buffer* buffer, const juce::String& name, int32_t type,
                                                     int32_t usage)
{
    if (auto* adapter = dynamic_cast<GLBufferAdapter*>(buffer))
        return adapter->getGLBuffer();
    return getBuffer(buffer != nullptr ? deleter->getCurrentFunctions() : nullptr, buffer, name, type, usage);
}

std::shared_ptr<GLBuffer> GLBufferManager::getBuffer(GLFunctions* functions, qix::Buffer* buffer,
                                                     const juce::String& name, int32_t type, int32_t usage)
{
    if (buffer == nullptr)
        return {};
    if (auto* adapter = dynamic_cast<GLBufferAdapter*>(buffer))
        return adapter->getGLBuffer();
    if (functions == nullptr)
        return {};

    std::shared_ptr<GLBuffer> gpu;
    // Released after the lock, as an erased entry is.
    std::shared_ptr<GLBuffer> replaced;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto& entry = buffers[buffer];
        // The entry of a destroyed buffer whose address a new buffer took:
        // its content and change count are the old buffer's.
        if (entry != nullptr && entry->sourceSerial != buffer->getSerial())
        {
            replaced = std::move(entry);
            generation.fetch_add(1, std::memory_order_acq_rel);
        }
        if (entry == nullptr)
        {
            entry = std::make_shared<GLBuffer>(deleter, name);
            entry->sourceSerial = buffer->getSerial();
            fresh = true;
        }
        gpu = entry;
    }
    if (!fresh && gpu->uploadedChanges == buffer->getNumChanges() && gpu->getSize() == buffer->getDataSize())
        return gpu;

    const void* data = buffer->beginRead();
    const bool stored = fresh ? gpu->allocate(*functions, buffer->getDataSize(), data, type, usage)
                              : gpu->upload(*functions, buffer->getDataSize(), data);
    buffer->endRead();
    if (!stored)
    {
        eraseBuffer(buffer);
        return {};
    }
    gpu->uploadedChanges = buffer->getNumChanges();
    return gpu;
}

void GLBufferManager::refreshBuffer(GLFunctions* functions, qix::Buffer* buffer, const juce::String& name, int32_t type,
                                    int32_t usage)
{
    if (buffer == nullptr)
        return;
    {
        // Adapters are never entries: a current entry is the common case.
        std::lock_guard<std::mutex> guard(lock);
        auto found = buffers.find(buffer);
        if (found != buffers.end() && found->second->sourceSerial == buffer->getSerial()
            && found->second->uploadedChanges == buffer->getNumChanges()
            && found->second->getSize() == buffer->getDataSize())
            return;
    }
    getBuffer(functions, buffer, name, type, usage);
}

void GLBufferManager::eraseBuffer(qix::Buffer* buffer)
{
    std::shared_ptr<GLBuffer> dropped;
    std::lock_guard<std::mutex> guard(lock);
    auto found = buffers.find(buffer);
    if (found == buffers.end())
        return;
    // Released outside the lock's scope order does not matter: the deleter
    // has its own lock and never calls back here.
    dropped = std::move(found->second);
    buffers.erase(found);
    generation.fetch_add(1, std::memory_order_acq_rel);
}

void GLBufferManager::describeMemory(qix::MemoryBlockDescription* block)
{
    if (block == nullptr)
        return;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& [cpu, gpu] : buffers)
    {
        auto* child = new qix::MemoryBlockDescription(gpu->getName(), gpu->getSize());
        block->addChild(child);
    }
}

void GLBufferManager::releaseAll()
{
    std::unordered_map<const qix::Buffer*, std::shared_ptr<GLBuffer>> dropped;
    {
        std::lock_guard<std::mutex> guard(lock);
        dropped.swap(buffers);
        generation.fetch_add(1, std::memory_order_acq_rel);
    }
}

void GLBufferManager::processDeferredDeletions()
{
    deleter->processDeferredDeletions();
}

size_t GLBufferManager::getNumBuffers()
{
    std::lock_guard<std::mutex> guard(lock);
    return buffers.size();
}
} // namespace graphics
