#include <Plugins/AVStreaming/Streamer/BoundedSampledRealFunction.h>
#include <Plugins/AVStreaming/Streamer/StreamBuffer.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
StreamBuffer::StreamBuffer(uint64_t streamLength, uint64_t size, uint64_t backSize, bool loop)
    : length(streamLength), bufferSize(size), backBufferSize(backSize), looping(loop)
{
    if (length <= bufferSize + backBufferSize)
    {
        backBufferSize = 0;
        bufferSize = length == 0 ? 0 : length - 1;
    }
}

void StreamBuffer::clear()
{
    const juce::ScopedLock guard(lock);
    clearItems();
}

int32_t StreamBuffer::wrapIndex(int32_t index) const
{
    const juce::ScopedLock guard(lock);
    const auto count = static_cast<int32_t>(length);
    if (looping)
    {
        if (count == 0)
            return -1;
        const int32_t wrapped = index % count;
        return wrapped < 0 ? wrapped + count : wrapped;
    }
    if (index < 0)
        return 0;
    return index >= count ? count - 1 : index;
}

double StreamBuffer::wrapPosition(double position) const
{
    const juce::ScopedLock guard(lock);
    const auto count = static_cast<double>(length);
    if (looping)
    {
        if (length == 0)
            return 0.0;
        const double wrapped = std::fmod(position, count);
        return wrapped < 0.0 ? wrapped + count : wrapped;
    }
    return position < 0.0 ? 0.0 : std::min(count, position);
}

bool StreamBuffer::isIndexBuffered(int32_t index) const
{
    const juce::ScopedLock guard(lock);
    return containsItem(wrapIndex(index));
}

uint64_t StreamBuffer::getIndexAtPosition(double position, double* fraction) const
{
    const juce::ScopedLock guard(lock);
    const double last = length == 0 ? 0.0 : static_cast<double>(length - 1);
    const double clamped = position < 0.0 ? 0.0 : std::min(last, position);
    const auto index = static_cast<uint64_t>(std::floor(clamped));
    if (fraction != nullptr)
    {
        const double into = std::clamp(position - static_cast<double>(index), 0.0, 1.0);
        *fraction = direction == 0 ? 1.0 - into : into;
    }
    return index;
}

int64_t StreamBuffer::findNextMissingIndex(int32_t from) const
{
    const juce::ScopedLock guard(lock);
    const int32_t start = wrapIndex(from);
    if (!containsItem(start))
        return start;
    for (uint64_t i = 0; i < bufferSize; ++i)
    {
        const auto step = static_cast<int32_t>(i);
        const int32_t candidate = wrapIndex(direction == 1 ? start + step : start - step);
        if (!containsItem(candidate))
            return candidate;
    }
    return -1;
}

uint64_t StreamBuffer::countBufferedItems(int32_t start, int32_t count) const
{
    const juce::ScopedLock guard(lock);
    if (length == 0 || count <= 0)
        return 0;
    const auto n = static_cast<int32_t>(std::min(static_cast<uint64_t>(count), length));
    const int32_t s = wrapIndex(start);
    const int32_t e = wrapIndex(s + n);
    const auto first = static_cast<uint64_t>(s);
    // A looping window of the whole stream ends where it starts: from a
    // start past 0 it wraps too.
    if (e < s || (looping && e == s && s != 0))
        return countItemsInRange(0, static_cast<uint64_t>(e)) + countItemsInRange(first, length - first);
    return countItemsInRange(first, static_cast<uint64_t>(n));
}

bool StreamBuffer::setWindowSize(uint64_t& size, uint64_t other, uint64_t requested)
{
    const juce::ScopedLock guard(lock);
    bool fits = true;
    if (length != 0 && (requested + 1 + other > length || requested >= length))
    {
        requested = length - std::min(other + 1, length);
        fits = false;
    }
    const uint64_t old = size;
    size = requested;
    evictToWindow();
    if (size != old)
        bufferSizesChanged(backBufferSize, bufferSize);
    return fits;
}

bool StreamBuffer::setBufferSize(uint64_t size)
{
    return setWindowSize(bufferSize, backBufferSize, size);
}

bool StreamBuffer::setBackBufferSize(uint64_t size)
{
    return setWindowSize(backBufferSize, bufferSize, size);
}

void StreamBuffer::evictToWindow()
{
    const juce::ScopedLock guard(lock);
    while (getNumItems() > 0 && getNumItems() >= bufferSize + backBufferSize + 1)
    {
        const uint64_t before = getNumItems();
        removeOneItem();
        if (getNumItems() >= before)
            break;
    }
}

void StreamBuffer::setLoopingAndDirection(bool newLooping, int32_t newDirection)
{
    const juce::ScopedLock guard(lock);
    looping = newLooping;
    direction = newDirection;
}

int64_t StreamBuffer::findFirstMissingInList(int32_t from, const std::vector<int64_t>& indexes) const
{
    const juce::ScopedLock guard(lock);
    const int32_t start = wrapIndex(from);
    if (!containsItem(start))
        return start;
    const auto last = static_cast<int64_t>(length) - 1;
    for (int64_t index : indexes)
    {
        const int64_t capped = std::min(index, last);
        if (!containsItem(static_cast<int32_t>(capped)))
            return capped;
    }
    return -1;
}

void StreamBuffer::fillBufferMap(BoundedSampledRealFunction& function, bool notify) const
{
    const uint64_t n = function.getMaxSize();
    function.values.resize(n, false);
    {
        const juce::ScopedLock guard(lock);
        for (uint64_t i = 0; i < n; ++i)
        {
            const auto index =
                static_cast<int32_t>(static_cast<double>(i) / static_cast<double>(n) * static_cast<double>(length));
            function.values[i] = isIndexBuffered(index) ? 1.0f : 0.0f;
        }
    }
    if (notify)
        function.values.changed();
}

void StreamBuffer::countHeldAround(int64_t index, uint64_t& before, uint64_t& after) const
{
    const juce::ScopedLock guard(lock);
    before = 0;
    after = 0;
    const auto count = static_cast<int64_t>(length);
    for (int64_t i = index - 1; i >= 0 && i < count && containsItem(static_cast<int32_t>(i)); --i)
        ++before;
    for (int64_t i = index + 1; i >= 0 && i < count && containsItem(static_cast<int32_t>(i)); ++i)
        ++after;
}

uint64_t StreamBuffer::getBufferSize() const
{
    const juce::ScopedLock guard(lock);
    return bufferSize;
}

uint64_t StreamBuffer::getBackBufferSize() const
{
    const juce::ScopedLock guard(lock);
    return backBufferSize;
}

bool StreamBuffer::isLooping() const
{
    const juce::ScopedLock guard(lock);
    return looping;
}

int32_t StreamBuffer::getDirection() const
{
    const juce::ScopedLock guard(lock);
    return direction;
}

void StreamBuffer::removeOneItem()
{
    const juce::ScopedLock guard(lock);
    if (direction != 0)
        removeFirstItem();
    else
        removeLastItem();
}
} // namespace kavel
