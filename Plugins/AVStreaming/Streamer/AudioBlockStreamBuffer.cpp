#include <Plugins/AVStreaming/Streamer/AudioBlockStreamBuffer.h>

namespace kavel
{
AudioBlockStreamBuffer::AudioBlockStreamBuffer(uint64_t channels, uint64_t blockSamples, uint64_t length,
                                               uint64_t bufferSize, uint64_t backBufferSize, bool looping)
    : StreamBufferT(length, bufferSize, backBufferSize, looping), numChannels(channels), samplesPerBlock(blockSamples)
{
}

AudioBlockStreamBuffer::AudioBlockStreamBuffer(uint64_t channels, std::vector<int64_t> starts, uint64_t bufferSize,
                                               uint64_t backBufferSize, bool looping)
    : StreamBufferT(starts.size(), bufferSize, backBufferSize, looping),
      numChannels(channels),
      samplesPerBlock(0),
      blockStarts(std::move(starts))
{
}

int64_t AudioBlockStreamBuffer::getBlockAtSample(int32_t sample, int32_t& offset) const
{
    if (samplesPerBlock != 0)
    {
        const auto size = static_cast<int64_t>(samplesPerBlock);
        int64_t block = sample / size;
        if (sample % size < 0)
            --block;
        offset = static_cast<int32_t>(sample - block * size);
        return wrapIndex(static_cast<int32_t>(block));
    }
    if (blockStarts.empty())
        return 4294967295LL;
    const size_t n = blockStarts.size();
    for (size_t i = 0; i + 1 < n; ++i)
        if (blockStarts[i] <= sample && sample < blockStarts[i + 1])
        {
            offset = static_cast<int32_t>(sample - blockStarts[i]);
            return static_cast<int64_t>(i);
        }
    offset = static_cast<int32_t>(sample - blockStarts[n - 1]);
    return static_cast<int64_t>(n - 1);
}

AudioBlockStreamBuffer::Block AudioBlockStreamBuffer::getBlock(int64_t index) const
{
    const juce::ScopedLock guard(lock);
    if (index < 0 || static_cast<uint64_t>(index) >= length)
        return {};
    const auto it = findRun(index);
    if (it == runs.end())
        return {};
    return it->items[static_cast<uint64_t>(index) - it->start];
}

void AudioBlockStreamBuffer::addBlock(int64_t index, Block block)
{
    const juce::ScopedLock guard(lock);
    if (index < 0 || static_cast<uint64_t>(index) >= length)
        return;
    if (!containsItem(static_cast<int32_t>(index)) && getNumItems() >= bufferSize + backBufferSize + 1)
        removeOneItem();
    getOrCreateItem(static_cast<uint64_t>(index)) = std::move(block);
}
} // namespace kavel
