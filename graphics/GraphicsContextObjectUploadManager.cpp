#include <graphics/GraphicsContextObject.h>
#include <graphics/GraphicsContextObjectUploadManager.h>

#include <qix/containers/MemoryBlockDescription.h>

namespace graphics
{
GraphicsContextObjectUploadManager::~GraphicsContextObjectUploadManager()
{
    releaseAllObjects();
}

void GraphicsContextObjectUploadManager::registerUpload(GLUploadableObject* object)
{
    if (object == nullptr)
        return;
    ++registrations;
    auto found = std::find_if(pending.begin(), pending.end(), [object](const Entry& e) { return e.object == object; });
    if (!object->hasPendingUpload())
    {
        if (found != pending.end())
        {
            pendingBytes -= found->size;
            pending.erase(found);
        }
        return;
    }
    if (found != pending.end())
        return;
    const int64_t size = object->getUploadSize();
    pending.push_front({object, qix::Ref<qix::Object>(object->getSharedObject()), size});
    pendingBytes += size;
}

bool GraphicsContextObjectUploadManager::releaseUnusedObjects()
{
    for (auto entry = pending.begin(); entry != pending.end();)
    {
        if (entry->owner->getReferenceCount() > 1)
        {
            ++entry;
            continue;
        }
        if (entry->object->hasPendingUpload())
            entry->object->cancelUpload();
        pendingBytes -= entry->size;
        entry = pending.erase(entry);
    }
    return true;
}

void GraphicsContextObjectUploadManager::beginFrame(uint64_t)
{
    releaseUnusedObjects();
}

void GraphicsContextObjectUploadManager::releaseAllObjects()
{
    for (Entry& entry : pending)
        if (entry.object->hasPendingUpload())
            entry.object->cancelUpload();
    pending.clear();
    pendingBytes = 0;
}

void GraphicsContextObjectUploadManager::describeMemory(qix::MemoryBlockDescription* parent)
{
    if (parent == nullptr)
        return;
    describing = true;
    for (Entry& entry : pending)
    {
        qix::MemoryBlockDescription* block = parent->getOrCreateChild(entry.owner->getClassFriendlyName());
        auto* child = new qix::MemoryBlockDescription();
        entry.object->describeMemory(child);
        block->addChild(child);
    }
    describing = false;
    for (int i = 0; i < parent->subBlocks.size(); ++i)
        parent->subBlocks[i]->updateSize();
}
} // namespace graphics
