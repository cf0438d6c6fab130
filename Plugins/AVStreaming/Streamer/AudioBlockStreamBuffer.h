#pragma once

#include <Plugins/AVStreaming/Streamer/StreamBuffer.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kavel
{
// Decoded audio blocks around the playing position. The streaming thread adds
// them, the audio device thread reads them; a block handed out stays alive
// while its reader keeps it, even when the buffer evicts it meanwhile.
class AudioBlockStreamBuffer : public StreamBufferT<std::shared_ptr<juce::AudioBuffer<float>>>
{
public:
    using Block = std::shared_ptr<juce::AudioBuffer<float>>;

    // Blocks of a fixed number of samples (the last one may be shorter).
    AudioBlockStreamBuffer(uint64_t numChannels, uint64_t samplesPerBlock, uint64_t length, uint64_t bufferSize,
                           uint64_t backBufferSize, bool looping);
    // Blocks listed by their first samples, in ascending order.
    AudioBlockStreamBuffer(uint64_t numChannels, std::vector<int64_t> blockStarts, uint64_t bufferSize,
                           uint64_t backBufferSize, bool looping);

    // The block holding a sample and the sample's offset in it. Fixed blocks
    // wrap the block into the stream; listed blocks give the last block for a
    // sample outside them, and 4294967295 when there are none.
    int64_t getBlockAtSample(int32_t sample, int32_t& offset) const;
    // The block at an index, or none when it is not held.
    Block getBlock(int64_t index) const;
    // Stores a block, evicting one first when the window is full and the
    // index is new.
    void addBlock(int64_t index, Block block);

    uint64_t getNumChannels() const noexcept { return numChannels; }
    uint64_t getSamplesPerBlock() const noexcept { return samplesPerBlock; }

private:
    const uint64_t numChannels;
    const uint64_t samplesPerBlock;
    const std::vector<int64_t> blockStarts;
};
} // namespace kavel
