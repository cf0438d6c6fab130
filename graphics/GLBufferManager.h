#pragma once

#include <graphics/GLBuffer.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace qix
{
class Buffer;
class MemoryBlockDescription;
} // namespace qix

namespace graphics
{
// The GPU copies of CPU buffers, keyed by the CPU buffer's address and serial: a copy
// is uploaded again when the CPU buffer's change count moved since.
class GLBufferManager
{
public:
    explicit GLBufferManager(GLObjectDeleterPtr deleter);
    ~GLBufferManager();

    // A GLBufferAdapter answers its own buffer. None when no context of ours
    // is current or the storage cannot be had.
    std::shared_ptr<GLBuffer> getBuffer(qix::Buffer* buffer, const juce::String& name, int32_t type, int32_t usage);
    // The same on the given functions of the current context, for callers
    // that already looked them up.
    std::shared_ptr<GLBuffer> getBuffer(GLFunctions* functions, qix::Buffer* buffer, const juce::String& name,
                                        int32_t type, int32_t usage);
    // Brings the GPU copy of a buffer up to date, as getBuffer does, without
    // answering it: a copy that is already current costs one lookup.
    void refreshBuffer(GLFunctions* functions, qix::Buffer* buffer, const juce::String& name, int32_t type,
                       int32_t usage);
    void eraseBuffer(qix::Buffer* buffer);
    void describeMemory(qix::MemoryBlockDescription* block);
    void releaseAll();
    void processDeferredDeletions();
    size_t getNumBuffers();
    // Moves on whenever a GPU copy is forgotten.
    uint64_t getGeneration() const noexcept { return generation.load(std::memory_order_acquire); }

    const GLObjectDeleterPtr& getDeleter() const noexcept { return deleter; }

private:
    GLObjectDeleterPtr deleter;
    std::mutex lock;
    // Every draw looks its buffers up here: by address, in no order.
    std::unordered_map<const qix::Buffer*, std::shared_ptr<GLBuffer>> buffers;
    std::atomic<uint64_t> generation{0};
};
} // namespace graphics
