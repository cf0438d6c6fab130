#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <deque>
#include <list>
#include <vector>

namespace kavel
{
class BoundedSampledRealFunction;

// The items of one media stream produced ahead of the playing position and
// kept behind it, numbered 0 .. length - 1. The window bounds what is kept:
// `bufferSize` items in the playing direction, `backBufferSize` behind, and
// the current one. Every operation takes the buffer's own re-entrant lock for
// its whole length; the storage operations below leave locking to callers.
class StreamBuffer
{
public:
    StreamBuffer(uint64_t length, uint64_t bufferSize, uint64_t backBufferSize, bool looping);
    virtual ~StreamBuffer() = default;
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;

    void clear();
    // Brings an index into the stream: modulo the length when looping (-1 for
    // an empty stream), else clamped to its ends.
    int32_t wrapIndex(int32_t index) const;
    double wrapPosition(double position) const;
    bool isIndexBuffered(int32_t index) const;
    // The item at a position counted in items; the fraction is the way into
    // the item in the playing direction.
    uint64_t getIndexAtPosition(double position, double* fraction = nullptr) const;
    // The first item not held from `from` on, looking `bufferSize` items in
    // the playing direction; -1 when all are held.
    int64_t findNextMissingIndex(int32_t from) const;
    uint64_t countBufferedItems(int32_t start, int32_t count) const;
    // False when the size had to be made smaller to fit the stream.
    bool setBufferSize(uint64_t size);
    bool setBackBufferSize(uint64_t size);
    void setLoopingAndDirection(bool newLooping, int32_t newDirection);
    int64_t findFirstMissingInList(int32_t from, const std::vector<int64_t>& indexes) const;
    void countHeldAround(int64_t index, uint64_t& before, uint64_t& after) const;
    // Draws which parts of the stream are held: the function gets `maxSize`
    // samples, sample i 1.0 when the item at i / maxSize of the length is
    // held, else 0.0. The change is told after the lock is let go, when asked.
    void fillBufferMap(BoundedSampledRealFunction& function, bool notify) const;

    uint64_t getLength() const noexcept { return length; }
    uint64_t getBufferSize() const;
    uint64_t getBackBufferSize() const;
    bool isLooping() const;
    int32_t getDirection() const;
    const juce::CriticalSection& getLock() const noexcept { return lock; }

    // Evicts one item: the lowest when playing forward, the highest backward.
    virtual void removeOneItem();

protected:
    virtual void clearItems() = 0;
    virtual bool containsItem(int32_t index) const = 0;
    virtual uint64_t getNumItems() const = 0;
    virtual void removeLastItem() = 0;
    virtual void removeFirstItem() = 0;
    virtual uint64_t countItemsInRange(uint64_t first, uint64_t count) const = 0;
    virtual void bufferSizesChanged(uint64_t newBackBufferSize, uint64_t newBufferSize) = 0;

    // Evicts until one more item fits the window.
    void evictToWindow();

    juce::CriticalSection lock;
    const uint64_t length;
    uint64_t bufferSize;
    uint64_t backBufferSize;
    int32_t direction = 1;
    bool looping;

private:
    bool setWindowSize(uint64_t& size, uint64_t other, uint64_t requested);
};

// Items kept as runs of consecutive indexes: in steady playback one run grows
// at one end and is evicted at the other. The run most recently created or
// grown is at the head of the list; eviction takes the tail run.
template <class T>
class StreamBufferT : public StreamBuffer
{
public:
    using StreamBuffer::StreamBuffer;

    // The slot at the index, created empty when missing; runs that the new
    // item joins become one. Callers hold the buffer's lock.
    T& getOrCreateItem(uint64_t index);
    // Removes the item at an index that is held. Callers hold the lock.
    void removeItem(uint64_t index);

protected:
    struct Run
    {
        uint64_t start = 0;
        std::deque<T> items;
        uint64_t end() const { return start + items.size(); }
    };

    void clearItems() override
    {
        runs.clear();
        itemCount = 0;
    }

    bool containsItem(int32_t index) const override { return findRun(static_cast<int64_t>(index)) != runs.end(); }
    uint64_t getNumItems() const override { return itemCount; }

    void removeLastItem() override
    {
        if (runs.empty())
            return;
        if (runs.back().items.size() <= 1)
            runs.pop_back();
        else
            runs.back().items.pop_back();
        --itemCount;
    }

    void removeFirstItem() override
    {
        if (runs.empty())
            return;
        Run& run = runs.back();
        if (run.items.size() <= 1)
            runs.pop_back();
        else
        {
            run.items.pop_front();
            ++run.start;
        }
        --itemCount;
    }

    uint64_t countItemsInRange(uint64_t first, uint64_t count) const override
    {
        uint64_t total = 0;
        for (const Run& run : runs)
        {
            const uint64_t from = std::max(run.start, first);
            const uint64_t to = std::min(run.end(), first + count);
            if (to > from)
                total += to - from;
        }
        return total;
    }

    void bufferSizesChanged(uint64_t /*newBackBufferSize*/, uint64_t /*newBufferSize*/) override {}

    typename std::list<Run>::const_iterator findRun(int64_t index) const
    {
        for (auto it = runs.begin(); it != runs.end(); ++it)
            if (index >= 0 && it->start <= static_cast<uint64_t>(index) && static_cast<uint64_t>(index) < it->end())
                return it;
        return runs.end();
    }

    std::list<Run> runs;
    uint64_t itemCount = 0;
};

template <class T>
T& StreamBufferT<T>::getOrCreateItem(uint64_t index)
{
    for (Run& run : runs)
        if (run.start <= index && index < run.end())
            return run.items[index - run.start];
    auto before = runs.end();
    auto after = runs.end();
    for (auto it = runs.begin(); it != runs.end(); ++it)
    {
        if (it->end() == index)
            before = it;
        else if (it->start == index + 1)
            after = it;
    }
    // The grown run changes places with the head, so that the run grown last
    // is the head and eviction keeps working from the tail.
    if (before == runs.end() && after == runs.end())
        runs.push_front(Run{index, std::deque<T>(1)});
    else if (before == runs.end())
    {
        after->start = index;
        after->items.emplace_front();
        if (after != runs.begin())
            std::swap(*after, runs.front());
    }
    else
    {
        before->items.emplace_back();
        if (after != runs.end())
        {
            for (T& item : after->items)
                before->items.push_back(std::move(item));
            runs.erase(after);
        }
        if (before != runs.begin())
            std::swap(*before, runs.front());
    }
    ++itemCount;
    Run& head = runs.front();
    return head.items[index - head.start];
}

template <class T>
void StreamBufferT<T>::removeItem(uint64_t index)
{
    for (auto it = runs.begin(); it != runs.end(); ++it)
    {
        Run& run = *it;
        if (index < run.start || index >= run.end())
            continue;
        --itemCount;
        if (run.items.size() == 1)
            runs.erase(it);
        else if (index == run.start)
        {
            run.items.pop_front();
            ++run.start;
        }
        else if (index == run.end() - 1)
            run.items.pop_back();
        else
        {
            const auto cut = run.items.begin() + static_cast<std::ptrdiff_t>(index - run.start);
            Run rest{index + 1,
                     std::deque<T>(std::make_move_iterator(cut + 1), std::make_move_iterator(run.items.end()))};
            run.items.erase(cut, run.items.end());
            runs.push_front(std::move(rest));
        }
        return;
    }
}
} // namespace kavel
