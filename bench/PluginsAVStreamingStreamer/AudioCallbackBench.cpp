// One device block of 1024 samples pulled through the streamer's audio chain
// (resampler at ratio 1, gain threshold, transport, read position) over an
// audio block buffer whose blocks are all decoded, beside a plain copy of
// the same decoded samples into the same output; the chain's allocations
// per block are counted.
#include <Plugins/AVStreaming/Streamer/AudioBlockStreamBuffer.h>
#include <Plugins/AVStreaming/Streamer/AudioSources.h>

#include <common/AllocationCounting.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace
{
constexpr int benchChannels = 2;
constexpr int benchBlockSamples = 1024;
constexpr int benchBlocks = 256;
constexpr int benchDeviceSamples = 1024;

std::shared_ptr<kavel::AudioBlockStreamBuffer> makeDecodedBuffer()
{
    auto buffer = std::make_shared<kavel::AudioBlockStreamBuffer>(benchChannels, benchBlockSamples, benchBlocks,
                                                                  benchBlocks, 0, false);
    for (int index = 0; index < benchBlocks; ++index)
    {
        auto block = std::make_shared<juce::AudioBuffer<float>>(benchChannels, benchBlockSamples);
        for (int c = 0; c < benchChannels; ++c)
            for (int i = 0; i < benchBlockSamples; ++i)
                block->setSample(c, i, static_cast<float>((index * benchBlockSamples + i) % 977) / 977.0f);
        buffer->addBlock(index, block);
    }
    return buffer;
}

// The last sample a block may start at and still be read whole.
constexpr int benchLastStart = (benchBlocks - 2) * benchBlockSamples;

void AudioChainBlockAtRatioOne(benchmark::State& state)
{
    const auto buffer = makeDecodedBuffer();
    auto positioned = std::make_shared<kavel::PositionedAudioSource>(buffer, 44100.0, 400);
    auto transported = std::make_shared<kavel::TransportedAudioSource>(positioned);
    auto* adapter = new kavel::AudioSourceAdapterToJuceAudioSource(transported);
    auto* resampler = new juce::ResamplingAudioSource(adapter, true, 2);
    kavel::JuceAudioSourceAdapterToAudioSource head(resampler, true, benchChannels);
    kavel::StreamTransportState playing;
    playing.playing = true;
    playing.speed = 1.0;
    transported->requestSeek(playing, 0);
    resampler->setResamplingRatio(1.0);
    juce::AudioBuffer<float> out(benchChannels, benchDeviceSamples);
    // The first block prepares the chain.
    out.clear();
    head.getNextAudioBlock(44100.0, 1.0, out);
    const int64_t allocationsBefore = benchalloc::allocationsSoFar();
    for (auto _ : state)
    {
        if (positioned->position > benchLastStart)
            positioned->position = 0;
        out.clear();
        head.getNextAudioBlock(44100.0, 1.0, out);
        benchmark::DoNotOptimize(out.getReadPointer(0));
    }
    const int64_t made = benchalloc::allocationsSoFar() - allocationsBefore;
    state.counters["allocationsPerBlock"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * benchDeviceSamples);
}
BENCHMARK(AudioChainBlockAtRatioOne);

void PlainCopyOfTheDecodedBlock(benchmark::State& state)
{
    const auto buffer = makeDecodedBuffer();
    juce::AudioBuffer<float> out(benchChannels, benchDeviceSamples);
    int position = 0;
    const int64_t allocationsBefore = benchalloc::allocationsSoFar();
    for (auto _ : state)
    {
        if (position > benchLastStart)
            position = 0;
        out.clear();
        // The same lookups of the block holding the position, and the copy.
        int done = 0;
        while (done < benchDeviceSamples)
        {
            int32_t offset = 0;
            const auto block = buffer->getBlock(buffer->getBlockAtSample(position + done, offset));
            const int n = std::min(benchDeviceSamples - done, block->getNumSamples() - offset);
            for (int c = 0; c < benchChannels; ++c)
                out.addFrom(c, done, *block, c, offset, n);
            done += n;
        }
        position += benchDeviceSamples;
        benchmark::DoNotOptimize(out.getReadPointer(0));
    }
    const int64_t made = benchalloc::allocationsSoFar() - allocationsBefore;
    state.counters["allocationsPerBlock"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * benchDeviceSamples);
}
BENCHMARK(PlainCopyOfTheDecodedBlock);
} // namespace
