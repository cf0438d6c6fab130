#pragma once

#include <graphics/GLMultiContextBufferArray.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace qix
{
class BufferArray;
}

namespace graphics
{
// The multi-context buffer array of each CPU buffer array, by its identity.
// Forgetting one only drops this manager's share: the vertex arrays go when
// the pool finds the array unused on their own context.
class GLMultiContextBufferArrayManager
{
public:
    std::shared_ptr<GLMultiContextBufferArray> find(const qix::BufferArray* arrays);
    void registerArray(const qix::BufferArray* arrays, std::shared_ptr<GLMultiContextBufferArray> array);
    void erase(const qix::BufferArray* arrays);
    void releaseAll();
    // The vertex arrays are deleted by the pool; nothing waits here.
    void processDeferredDeletions() {}
    size_t getNumArrays();
    // Moves on whenever an array is forgotten or replaced.
    uint64_t getGeneration() const noexcept { return generation.load(std::memory_order_acquire); }

private:
    std::mutex lock;
    std::map<const qix::BufferArray*, std::shared_ptr<GLMultiContextBufferArray>> arrays;
    std::atomic<uint64_t> generation{0};
};
} // namespace graphics
