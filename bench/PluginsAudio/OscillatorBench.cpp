// The oscillator sound track's audio-thread work: one buffer of 1024
// samples added to two output channels, against a bare loop of std::sin and
// adds over the same buffers in the same run. The oscillator's case also
// counts the C++ allocations its buffers make (operator new): none.

#include "KavelSDK/SdkTestSupport.h"
#include "common/AllocationCounting.h"

#include <Plugins/Audio/AudioLibrary.h>
#include <Plugins/Audio/OscillatorSoundTrack.h>

#include <KavelSDK/Engine/FrameInformation.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int oscillatorBenchSamples = 1024;
constexpr float oscillatorBenchLevel = 0.5f;

// The SDK and the audio plug-in, for the track's class.
class OscillatorBenchWorld
{
public:
    OscillatorBenchWorld()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new sdktest::SdkModules());
        kavel::PluginLibrary* audio = kavel::createAudioLibrary();
        audio->initialize();
        top.addSubLibrary(audio);
    }

    ~OscillatorBenchWorld()
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("Audio");
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }
};

struct OscillatorBenchOutputs
{
    OscillatorBenchOutputs() : channels(2, std::vector<float>(oscillatorBenchSamples, 0.0f))
    {
        pointers[0] = channels[0].data();
        pointers[1] = channels[1].data();
    }
    std::vector<std::vector<float>> channels;
    float* pointers[2];
};

void BM_OscillatorBuffer(benchmark::State& state)
{
    OscillatorBenchWorld world;
    {
        const qix::Ref<kavel::OscillatorSoundTrack> track(new kavel::OscillatorSoundTrack());
        track->frequency.setValue(440.0, false);
        track->audioLevel.setValue(oscillatorBenchLevel, false);
        // Hands the frequency and the level to the audio side.
        track->update(kavel::FrameInformation());
        OscillatorBenchOutputs outputs;
        const int64_t allocationsBefore = benchalloc::allocationsSoFar();
        for (auto _ : state)
        {
            track->processAudioBlock(nullptr, 0, 0, outputs.pointers, 2, 0, oscillatorBenchSamples, 44100.0);
            benchmark::DoNotOptimize(outputs.channels[0].data());
            benchmark::DoNotOptimize(outputs.channels[1].data());
        }
        const int64_t made = benchalloc::allocationsSoFar() - allocationsBefore;
        state.counters["allocationsPerBuffer"] =
            benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
        state.SetItemsProcessed(state.iterations() * oscillatorBenchSamples);
    }
}
BENCHMARK(BM_OscillatorBuffer);

// The same tone by hand: one sine per sample added to both channels, the
// phase kept below 2 pi between buffers.
void BM_OscillatorBufferBareLoop(benchmark::State& state)
{
    OscillatorBenchOutputs outputs;
    float phase = 0.0f;
    const float increment = 6.2831855f * 440.0f / 44100.0f;
    for (auto _ : state)
    {
        float* left = outputs.pointers[0];
        float* right = outputs.pointers[1];
        for (int s = 0; s < oscillatorBenchSamples; ++s)
        {
            const float v = std::sin(phase) * oscillatorBenchLevel;
            left[s] += v;
            right[s] += v;
            phase += increment;
        }
        phase = std::fmod(phase, 6.2831855f);
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
        benchmark::DoNotOptimize(phase);
    }
    state.SetItemsProcessed(state.iterations() * oscillatorBenchSamples);
}
BENCHMARK(BM_OscillatorBufferBareLoop);
} // namespace
