#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace graphics
{
class GLFunctions;

// Maps each multi-context object to the OpenGL objects of the native
// contexts it was used on, which OpenGL does not share between contexts
// (vertex arrays, frame buffer objects). Every operation locks, so that
// contexts on other threads create and release their own objects while the
// rendering thread draws; each is given the functions of the native context
// current on the calling thread, which must own the objects touched.
template <class Multi, class PerContext>
class MultiContextObjectPool
{
public:
    MultiContextObjectPool() = default;
    MultiContextObjectPool(const MultiContextObjectPool&) = delete;
    MultiContextObjectPool& operator=(const MultiContextObjectPool&) = delete;
    // Records left at the end belong to contexts that are gone with their
    // objects: they are dropped without OpenGL calls.
    ~MultiContextObjectPool() = default;

    // This context's object of the multi-context object, made when missing.
    PerContext* get(GLFunctions* functions, const std::shared_ptr<Multi>& object)
    {
        return get(functions, *object, [&object] { return object; });
    }
    // The same for an object under shared ownership, looked up by its
    // address: its shared pointer is taken only when its entry is made.
    PerContext* get(GLFunctions* functions, Multi& object)
    {
        return get(functions, object, [&object] { return object.shared_from_this(); });
    }

    // Deletes this context's objects of the multi-context objects that
    // nobody but the pool holds.
    void releaseUnused(GLFunctions* functions) { release(functions, true); }
    // Deletes every object of this context, before the context goes.
    void releaseContext(GLFunctions* functions) { release(functions, false); }

    juce::CriticalSection& getLock() noexcept { return lock; }
    // Moves on whenever an object of a native context is deleted, so that
    // whoever remembers one knows when to look it up again.
    uint64_t getGeneration() const noexcept { return generation.load(std::memory_order_acquire); }
    size_t getNumEntries() const
    {
        const juce::ScopedLock scope(lock);
        return entries.size();
    }
    size_t getNumRecords(GLFunctions* functions) const
    {
        const juce::ScopedLock scope(lock);
        size_t count = 0;
        for (const auto& entry : entries)
            count += entry.second.count(functions);
        return count;
    }

private:
    using Records = std::map<GLFunctions*, std::unique_ptr<PerContext>>;

    // Entries ordered by the object's address, found by address alone.
    struct ByAddress
    {
        using is_transparent = void;
        static const Multi* address(const std::shared_ptr<Multi>& object) noexcept { return object.get(); }
        static const Multi* address(const Multi* object) noexcept { return object; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const noexcept
        {
            return std::less<const Multi*>()(address(a), address(b));
        }
    };

    template <class Share>
    PerContext* get(GLFunctions* functions, Multi& object, Share&& share)
    {
        const juce::ScopedLock scope(lock);
        auto entry = entries.find(&object);
        if (entry == entries.end())
        {
            releaseUnused(functions);
            entry = entries.emplace(share(), Records()).first;
        }
        auto record = entry->second.find(functions);
        if (record == entry->second.end())
            record = entry->second.emplace(functions, std::make_unique<PerContext>()).first;
        return record->second.get();
    }

    void release(GLFunctions* functions, bool onlyUnused)
    {
        const juce::ScopedLock scope(lock);
        for (auto entry = entries.begin(); entry != entries.end();)
        {
            if (onlyUnused && entry->first.use_count() > 1)
            {
                ++entry;
                continue;
            }
            auto record = entry->second.find(functions);
            if (record != entry->second.end())
            {
                generation.fetch_add(1, std::memory_order_acq_rel);
                record->second->destroy(*functions);
                entry->second.erase(record);
            }
            if (entry->second.empty())
                entry = entries.erase(entry);
            else
                ++entry;
        }
    }

    juce::CriticalSection lock;
    std::map<std::shared_ptr<Multi>, Records, ByAddress> entries;
    std::atomic<uint64_t> generation{0};
};

class ContextVertexArray;
class GLMultiContextBufferArray;
class GLMultiContextFrameBuffer;
class GLNativeFrameBuffer;

using MultiContextBufferArrayPool = MultiContextObjectPool<GLMultiContextBufferArray, ContextVertexArray>;
using MultiContextFrameBufferPool = MultiContextObjectPool<GLMultiContextFrameBuffer, GLNativeFrameBuffer>;
} // namespace graphics
