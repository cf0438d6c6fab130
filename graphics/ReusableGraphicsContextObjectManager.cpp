#include <graphics/GLFrameBuffer.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/ReusableGraphicsContextObjectManager.h>

#include <qix/containers/MemoryBlockDescription.h>

namespace graphics
{
ReusableGraphicsContextObjectManager::ReusableGraphicsContextObjectManager(GLGraphicsContext* owningContext,
                                                                           const juce::String& poolName)
    : GraphicsContextObjectManager(owningContext), name(poolName)
{
}

ReusableGraphicsContextObjectManager::~ReusableGraphicsContextObjectManager()
{
    releaseAllObjects();
}

qix::Ref<GLFrameBuffer> ReusableGraphicsContextObjectManager::acquire(const FrameBufferParameters& parameters,
                                                                      juce::String& message)
{
    for (auto entry = unusedEntries.begin(); entry != unusedEntries.end(); ++entry)
    {
        if (!entry->parameters->isEqual(parameters))
            continue;
        qix::Ref<GLFrameBuffer> found = entry->frameBuffer;
        usedEntries.push_back(std::move(*entry));
        unusedEntries.erase(entry);
        return found;
    }

    if (!dummyFrameBuffer)
    {
        dummyFrameBuffer = qix::Ref<GLFrameBuffer>(new DummyGLFrameBuffer(context, this));
        memorySize += dummyFrameBuffer->getMemorySize();
    }

    qix::Ref<GLFrameBuffer> made(new GLFrameBuffer(context, this, {}));
    if (!made->initialize(parameters, message))
        return dummyFrameBuffer;
    Entry entry;
    entry.parameters = std::make_unique<FrameBufferParameters>();
    parameters.copyTo(*entry.parameters);
    entry.frameBuffer = made;
    usedEntries.push_back(std::move(entry));
    memorySize += made->getMemorySize();
    return made;
}

void ReusableGraphicsContextObjectManager::giveBack(const qix::Ref<GLFrameBuffer>& frameBuffer)
{
    if (!frameBuffer || frameBuffer.get() == dummyFrameBuffer.get())
        return;
    for (auto entry = usedEntries.rbegin(); entry != usedEntries.rend(); ++entry)
    {
        if (entry->frameBuffer.get() != frameBuffer.get())
            continue;
        unusedEntries.push_back(std::move(*entry));
        usedEntries.erase(std::next(entry).base());
        return;
    }
}

int64_t ReusableGraphicsContextObjectManager::releaseUnused(size_t index)
{
    Entry& entry = unusedEntries[index];
    const int64_t size = entry.frameBuffer->getMemorySize();
    memorySize -= size;
    entry.frameBuffer->releaseGraphicsResources();
    unusedEntries.erase(unusedEntries.begin() + static_cast<std::ptrdiff_t>(index));
    return size;
}

bool ReusableGraphicsContextObjectManager::releaseUnusedObjects()
{
    while (!unusedEntries.empty())
        releaseUnused(unusedEntries.size() - 1);
    return true;
}

void ReusableGraphicsContextObjectManager::releaseAllObjects()
{
    releaseUnusedObjects();
    if (dummyFrameBuffer)
    {
        memorySize -= dummyFrameBuffer->getMemorySize();
        dummyFrameBuffer->releaseGraphicsResources();
        dummyFrameBuffer = {};
    }
}

size_t ReusableGraphicsContextObjectManager::findOldestUnused() const
{
    size_t oldest = unusedEntries.size();
    for (size_t i = 0; i < unusedEntries.size(); ++i)
        if (oldest == unusedEntries.size()
            || unusedEntries[i].frameBuffer->getLastUseFrame() < unusedEntries[oldest].frameBuffer->getLastUseFrame())
            oldest = i;
    return oldest;
}

int64_t ReusableGraphicsContextObjectManager::getOldestUnusedObjectFrame()
{
    const size_t oldest = findOldestUnused();
    if (oldest == unusedEntries.size())
        return -1;
    return static_cast<int64_t>(unusedEntries[oldest].frameBuffer->getLastUseFrame());
}

int64_t ReusableGraphicsContextObjectManager::releaseOldestUnusedObject()
{
    const size_t oldest = findOldestUnused();
    if (oldest == unusedEntries.size())
        return 0;
    return releaseUnused(oldest);
}

void ReusableGraphicsContextObjectManager::beginFrame(uint64_t frameIndex)
{
    const int64_t maxAge = context != nullptr ? context->getMaxAgeOfUnusedObjects() : 10;
    size_t i = 0;
    while (i < unusedEntries.size())
    {
        const auto age = static_cast<int64_t>(frameIndex - unusedEntries[i].frameBuffer->getLastUseFrame());
        if (age > maxAge)
            releaseUnused(i);
        else
            ++i;
    }
}

GLFrameBuffer* ReusableGraphicsContextObjectManager::getUnused(size_t index) const
{
    return index < unusedEntries.size() ? unusedEntries[index].frameBuffer.get() : nullptr;
}

GLFrameBuffer* ReusableGraphicsContextObjectManager::getDummy() const
{
    return dummyFrameBuffer.get();
}

void ReusableGraphicsContextObjectManager::describeMemory(qix::MemoryBlockDescription* parent)
{
    if (parent == nullptr)
        return;
    auto* block = new qix::MemoryBlockDescription(name, 0);
    const auto describe = [block](GLFrameBuffer& frameBuffer) {
        auto* child = new qix::MemoryBlockDescription();
        frameBuffer.describeMemory(child);
        block->addChild(child);
    };
    describing = true;
    for (Entry& entry : usedEntries)
        describe(*entry.frameBuffer);
    for (Entry& entry : unusedEntries)
        describe(*entry.frameBuffer);
    if (dummyFrameBuffer)
        describe(*dummyFrameBuffer);
    describing = false;
    block->updateSize();
    parent->addChild(block);
}
} // namespace graphics
