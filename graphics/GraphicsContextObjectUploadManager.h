#pragma once

#include <graphics/GraphicsContextObjectManager.h>

#include <qix/core/Object.h>

#include <cstdint>
#include <list>

namespace graphics
{
class GLUploadableObject;

// Keeps objects whose pixels are still on their way to the graphics card
// alive until the upload ends or nobody else holds them.
class GraphicsContextObjectUploadManager : public GraphicsContextObjectManager
{
public:
    using GraphicsContextObjectManager::GraphicsContextObjectManager;
    ~GraphicsContextObjectUploadManager() override;

    // Called when an upload starts or continues: a finished upload leaves
    // the list, a pending one joins it once, at the front.
    void registerUpload(GLUploadableObject* object);
    size_t getNumPending() const noexcept { return pending.size(); }
    // How many times registerUpload was called, finished uploads included.
    uint64_t getNumRegistrations() const noexcept { return registrations; }

    bool releaseUnusedObjects() override;
    void releaseAllObjects() override;
    void describeMemory(qix::MemoryBlockDescription* parent) override;
    int64_t releaseOldestUnusedObject() override { return 0; }
    int64_t getOldestUnusedObjectFrame() override { return -1; }
    int64_t getMemorySize() override { return pendingBytes; }
    void beginFrame(uint64_t frameIndex) override;

private:
    struct Entry
    {
        GLUploadableObject* object;
        qix::Ref<qix::Object> owner;
        int64_t size;
    };

    int64_t pendingBytes = 0;
    uint64_t registrations = 0;
    std::list<Entry> pending;
};
} // namespace graphics
