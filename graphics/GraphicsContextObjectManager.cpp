#include <graphics/GraphicsContextObjectManager.h>

namespace graphics
{
CompositeGraphicsContextObjectManager::~CompositeGraphicsContextObjectManager()
{
    for (GraphicsContextObjectManager* manager : managers)
        manager->releaseAllObjects();
    managers.clear();
}

bool CompositeGraphicsContextObjectManager::releaseUnusedObjects()
{
    for (GraphicsContextObjectManager* manager : managers)
        manager->releaseUnusedObjects();
    return true;
}

void CompositeGraphicsContextObjectManager::releaseAllObjects()
{
    for (GraphicsContextObjectManager* manager : managers)
        manager->releaseAllObjects();
}

void CompositeGraphicsContextObjectManager::describeMemory(qix::MemoryBlockDescription* parent)
{
    for (GraphicsContextObjectManager* manager : managers)
        manager->describeMemory(parent);
}

int64_t CompositeGraphicsContextObjectManager::getOldestUnusedObjectFrame(size_t& index)
{
    index = managers.size();
    int64_t oldest = -1;
    for (size_t i = 0; i < managers.size(); ++i)
    {
        const int64_t frame = managers[i]->getOldestUnusedObjectFrame();
        if (frame == -1 || frame == 0)
            continue;
        if (oldest == -1 || frame < oldest)
        {
            oldest = frame;
            index = i;
        }
    }
    if (oldest != -1)
        return oldest;
    for (size_t i = 0; i < managers.size(); ++i)
    {
        const int64_t frame = managers[i]->getOldestUnusedObjectFrame();
        if (frame != -1)
        {
            index = i;
            return frame;
        }
    }
    return -1;
}

int64_t CompositeGraphicsContextObjectManager::getOldestUnusedObjectFrame()
{
    size_t index = 0;
    return getOldestUnusedObjectFrame(index);
}

int64_t CompositeGraphicsContextObjectManager::releaseOldestUnusedObject()
{
    size_t index = 0;
    getOldestUnusedObjectFrame(index);
    if (index >= managers.size())
        return 0;
    return managers[index]->releaseOldestUnusedObject();
}

int64_t CompositeGraphicsContextObjectManager::getMemorySize()
{
    int64_t total = 0;
    for (GraphicsContextObjectManager* manager : managers)
        total += manager->getMemorySize();
    return total;
}

void CompositeGraphicsContextObjectManager::beginFrame(uint64_t frameIndex)
{
    for (GraphicsContextObjectManager* manager : managers)
        manager->beginFrame(frameIndex);
}
} // namespace graphics
