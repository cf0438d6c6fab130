// The audio device's two hot paths. On the audio thread, one hardware buffer
// of two input and two output channels (441 and 1024 samples) with two
// registered callbacks, re-blocked into 1024-sample blocks and snapshots;
// the raw baseline copies the same samples into fixed blocks with memcpy and
// hands each full block to a snapshot the same way. On the frame thread, the
// analysis of two 1024-sample output channels (meters, waveform, spectrum).
// The native device is the tests' fake one, driven by the benchmark itself.

#include "Plugins/Audio/AudioTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
constexpr int audioBenchBlockSize = 1024;

class AddingAudioBenchCallback : public kavel::AudioDeviceCallback
{
public:
    void processAudioBlock(const float* const*, int, int, float* const* outputChannelData, int numOutputChannels, int,
                           int numSamples, double) override
    {
        for (int c = 0; c < numOutputChannels; ++c)
            juce::FloatVectorOperations::add(outputChannelData[c], 0.01f, numSamples);
    }
};

// The SDK, the audio plug-in and an initialised device over the fake type.
class AudioBenchWorld
{
public:
    AudioBenchWorld()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new sdktest::SdkModules());
        kavel::PluginLibrary* audio = kavel::createAudioLibrary();
        audio->initialize();
        top.addSubLibrary(audio);
        audiotest::FakeTypeSpec type;
        type.inputNames = {"Duplex"};
        type.outputNames = {"Duplex"};
        type.devices["Duplex"] = audiotest::FakeDeviceSpec();
        kavel::setJuceAudioDeviceTypeProvider([type](juce::OwnedArray<juce::AudioIODeviceType>& made) {
            made.add(new audiotest::FakeAudioIODeviceType(type));
        });
    }

    ~AudioBenchWorld()
    {
        kavel::setJuceAudioDeviceTypeProvider({});
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("Audio");
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }

    qix::Ref<kavel::JuceAudioDevice> makeDevice(const char* input, const char* output, std::vector<int> inputs,
                                                std::vector<int> outputs)
    {
        auto* factory = dynamic_cast<kavel::JuceAudioDeviceFactory*>(
            kavel::DeviceFactories::getInstance().findInstanceOfClassNamed("JuceAudioDeviceFactory"));
        qix::Ref<qix::Object> madeId(kavel::JuceAudioDeviceIdentifier::getStaticClass()->createObject(nullptr));
        auto* id = dynamic_cast<kavel::JuceAudioDeviceIdentifier*>(madeId.get());
        id->deviceType.setValue("Fake", false);
        id->inputDeviceName.setValue(input, false);
        id->outputDeviceName.setValue(output, false);
        qix::Ref<kavel::Device> made = factory->createDevice(*id);
        qix::Ref<kavel::JuceAudioDevice> device(dynamic_cast<kavel::JuceAudioDevice*>(made.get()));
        device->setActiveChannels(inputs, outputs);
        device->bufferSize.setValue("1024", true);
        device->sampleRate.setValue("44100", true);
        device->samplesBlockSize.setValue(audioBenchBlockSize, true);
        device->callInitialize();
        device->update(kavel::FrameInformation());
        return device;
    }
};

struct AudioBenchSignal
{
    explicit AudioBenchSignal(int samples)
        : in(2, std::vector<float>(static_cast<size_t>(samples))),
          out(2, std::vector<float>(static_cast<size_t>(samples)))
    {
        for (auto& channel : in)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = static_cast<float>(i % 100) / 100.0f;
        for (int c = 0; c < 2; ++c)
        {
            inPointers[c] = in[static_cast<size_t>(c)].data();
            outPointers[c] = out[static_cast<size_t>(c)].data();
        }
    }
    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    const float* inPointers[2];
    float* outPointers[2];
};

void BM_AudioThreadBuffer(benchmark::State& state)
{
    AudioBenchWorld world;
    {
        qix::Ref<kavel::JuceAudioDevice> device = world.makeDevice("Duplex", "Duplex", {0, 1}, {0, 1});
        AddingAudioBenchCallback first, second;
        device->addCallback(&first);
        device->addCallback(&second);
        const int samples = static_cast<int>(state.range(0));
        AudioBenchSignal signal(samples);
        kavel::JuceAudioDevice::AudioIOCallback& callback = device->getAudioIOCallback();
        for (auto _ : state)
        {
            callback.audioDeviceIOCallbackWithContext(signal.inPointers, 2, signal.outPointers, 2, samples, {});
            benchmark::DoNotOptimize(signal.out[0].data());
        }
        state.SetItemsProcessed(state.iterations() * samples);
        device->removeCallback(&first);
        device->removeCallback(&second);
        device->callDeinitialize();
    }
}
BENCHMARK(BM_AudioThreadBuffer)->Arg(441)->Arg(1024);

// The same samples into fixed blocks with memcpy, each full block copied to
// a snapshot under a lock, as the device does at its simplest.
void BM_AudioThreadBufferRawBaseline(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    AudioBenchSignal signal(samples);
    std::vector<std::vector<float>> blocks(4, std::vector<float>(audioBenchBlockSize));
    std::vector<std::vector<float>> snapshot(4, std::vector<float>(audioBenchBlockSize));
    std::mutex snapshotLock;
    int fill = 0;
    for (auto _ : state)
    {
        int done = 0;
        while (done < samples)
        {
            const int chunk = std::min(audioBenchBlockSize - fill, samples - done);
            for (int c = 0; c < 2; ++c)
            {
                std::memcpy(blocks[static_cast<size_t>(c)].data() + fill, signal.inPointers[c] + done,
                            sizeof(float) * static_cast<size_t>(chunk));
                std::memcpy(blocks[static_cast<size_t>(c + 2)].data() + fill, signal.outPointers[c] + done,
                            sizeof(float) * static_cast<size_t>(chunk));
            }
            fill += chunk;
            done += chunk;
            if (fill == audioBenchBlockSize)
            {
                const std::lock_guard<std::mutex> guard(snapshotLock);
                for (size_t c = 0; c < 4; ++c)
                    std::memcpy(snapshot[c].data(), blocks[c].data(), sizeof(float) * audioBenchBlockSize);
                fill = 0;
            }
        }
        benchmark::DoNotOptimize(snapshot[0].data());
    }
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_AudioThreadBufferRawBaseline)->Arg(441)->Arg(1024);

// One frame's analysis of two output channels whose latest 1024-sample
// blocks are in the snapshot.
void BM_FrameAnalysisTwoChannels(benchmark::State& state)
{
    AudioBenchWorld world;
    {
        qix::Ref<kavel::JuceAudioDevice> device = world.makeDevice("", "Duplex", {}, {0, 1});
        AddingAudioBenchCallback adds;
        device->addCallback(&adds);
        AudioBenchSignal signal(audioBenchBlockSize);
        device->getAudioIOCallback().audioDeviceIOCallbackWithContext(nullptr, 0, signal.outPointers, 2,
                                                                      audioBenchBlockSize, {});
        device->removeCallback(&adds);
        const kavel::FrameInformation frame;
        for (auto _ : state)
            device->update(frame);
        device->callDeinitialize();
    }
}
BENCHMARK(BM_FrameAnalysisTwoChannels)->Unit(benchmark::kMicrosecond);
} // namespace
