#pragma once

// A fake device type of the audio framework for the audio plug-in's tests:
// its devices have chosen names, channels, sizes and rates, and deliver
// buffers of a chosen size to the started callback, on demand or from a
// thread of the test. The plug-in is given the type through its provider.

#include "KavelSDK/SdkTestSupport.h"

#include <Plugins/Audio/AudioLibrary.h>
#include <Plugins/Audio/JuceAudioDevice.h>

#include <KavelSDK/Engine/FrameInformation.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace audiotest
{
// What one fake native device offers.
struct FakeDeviceSpec
{
    juce::StringArray inputChannelNames{"In 1", "In 2"};
    juce::StringArray outputChannelNames{"Out 1", "Out 2"};
    juce::Array<int> bufferSizes{441, 512, 1024, 2048};
    juce::Array<double> sampleRates{44100.0, 96000.0};
    int defaultBufferSize = 512;
    int inputLatency = 11;
    int outputLatency = 22;
    // Non-empty: what open answers.
    juce::String openError;
};

// The type's devices by name, and its lists of names.
struct FakeTypeSpec
{
    juce::String typeName = "Fake";
    juce::StringArray inputNames;
    juce::StringArray outputNames;
    int defaultOutputIndex = 0;
    std::map<juce::String, FakeDeviceSpec> devices;
};

class FakeAudioIODevice : public juce::AudioIODevice
{
public:
    FakeAudioIODevice(const juce::String& name, const juce::String& typeName, FakeDeviceSpec deviceSpec)
        : AudioIODevice(name, typeName), spec(std::move(deviceSpec))
    {
    }

    ~FakeAudioIODevice() override
    {
        stopThread();
        close();
    }

    juce::StringArray getOutputChannelNames() override { return spec.outputChannelNames; }
    juce::StringArray getInputChannelNames() override { return spec.inputChannelNames; }
    juce::Array<double> getAvailableSampleRates() override { return spec.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return spec.bufferSizes; }
    int getDefaultBufferSize() override { return spec.defaultBufferSize; }

    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
    {
        ++opens;
        openedRate = rate;
        openedBufferSize = size;
        if (spec.openError.isNotEmpty())
            return spec.openError;
        activeInputs = inputs;
        activeInputs.setRange(spec.inputChannelNames.size(), 4096, false);
        activeOutputs = outputs;
        activeOutputs.setRange(spec.outputChannelNames.size(), 4096, false);
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr)
            return;
        newCallback->audioDeviceAboutToStart(this);
        const std::lock_guard<std::mutex> guard(callbackLock);
        callback = newCallback;
    }
    void stop() override
    {
        juce::AudioIODeviceCallback* stopped = nullptr;
        {
            const std::lock_guard<std::mutex> guard(callbackLock);
            std::swap(stopped, callback);
        }
        if (stopped != nullptr)
            stopped->audioDeviceStopped();
    }
    bool isPlaying() override
    {
        const std::lock_guard<std::mutex> guard(callbackLock);
        return callback != nullptr;
    }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return openedBufferSize; }
    double getCurrentSampleRate() override { return openedRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return spec.outputLatency; }
    int getInputLatencyInSamples() override { return spec.inputLatency; }

    // One hardware buffer of `count` samples to the started callback, inputs
    // from `inputSignal`; answers false when nothing is started. The outputs
    // as the callback left them stay in `lastOutputs`.
    bool deliver(int count)
    {
        const std::lock_guard<std::mutex> guard(callbackLock);
        if (callback == nullptr)
            return false;
        const int numIn = activeInputs.countNumberOfSetBits();
        const int numOut = activeOutputs.countNumberOfSetBits();
        inputs.resize(static_cast<size_t>(numIn));
        lastOutputs.resize(static_cast<size_t>(numOut));
        std::vector<const float*> inPointers;
        std::vector<float*> outPointers;
        for (int c = 0; c < numIn; ++c)
        {
            auto& channel = inputs[static_cast<size_t>(c)];
            channel.resize(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                channel[static_cast<size_t>(i)] = inputSignal ? inputSignal(c, delivered + i) : 0.0f;
            inPointers.push_back(channel.data());
        }
        for (int c = 0; c < numOut; ++c)
        {
            auto& channel = lastOutputs[static_cast<size_t>(c)];
            // Garbage, so that a callback that does not clear shows.
            channel.assign(static_cast<size_t>(count), 7.0f);
            outPointers.push_back(channel.data());
        }
        callback->audioDeviceIOCallbackWithContext(inPointers.data(), numIn, outPointers.data(), numOut, count, {});
        delivered += count;
        return true;
    }

    // Delivers buffers of `count` samples from a thread of the test until
    // stopThread.
    void startThread(int count)
    {
        stopThread();
        running = true;
        thread = std::thread([this, count] {
            while (running.load())
                if (!deliver(count))
                    std::this_thread::yield();
        });
    }
    void stopThread()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    FakeDeviceSpec spec;
    std::function<float(int channel, juce::int64 index)> inputSignal;
    std::vector<std::vector<float>> lastOutputs;
    int opens = 0;
    double openedRate = 0.0;
    int openedBufferSize = 0;

private:
    std::mutex callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
    juce::BigInteger activeInputs;
    juce::BigInteger activeOutputs;
    std::vector<std::vector<float>> inputs;
    juce::int64 delivered = 0;
    std::atomic<bool> running{false};
    std::thread thread;
};

class FakeAudioIODeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioIODeviceType(FakeTypeSpec typeSpec)
        : AudioIODeviceType(typeSpec.typeName), spec(std::move(typeSpec))
    {
    }

    void scanForDevices() override { scanned = true; }
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return scanned ? (wantInputNames ? spec.inputNames : spec.outputNames) : juce::StringArray();
    }
    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? 0 : spec.defaultOutputIndex; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr ? (asInput ? spec.inputNames : spec.outputNames).indexOf(device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String& inputName) override
    {
        if (!scanned)
            return nullptr;
        const juce::String name = outputName.isNotEmpty() ? outputName : inputName;
        const auto found = spec.devices.find(name);
        if (found == spec.devices.end() || (outputName.isNotEmpty() && !spec.outputNames.contains(outputName))
            || (inputName.isNotEmpty() && !spec.inputNames.contains(inputName)))
            return nullptr;
        FakeDeviceSpec deviceSpec = found->second;
        // A side the device was not asked for has no channels.
        if (inputName.isEmpty())
            deviceSpec.inputChannelNames.clear();
        if (outputName.isEmpty())
            deviceSpec.outputChannelNames.clear();
        return new FakeAudioIODevice(name, spec.typeName, deviceSpec);
    }

private:
    FakeTypeSpec spec;
    bool scanned = false;
};

// The SDK, the audio plug-in as the program adds it, and the fake types
// given to the plug-in in place of the framework's.
class AudioPluginTest : public sdktest::SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        kavel::PluginLibrary* audio = kavel::createAudioLibrary();
        audio->initialize();
        qix::TopLevelLibrary::getInstance().addSubLibrary(audio);
        useFakeTypes({defaultFakeType()});
    }

    void TearDown() override
    {
        kavel::setJuceAudioDeviceTypeProvider({});
        // The services read the registries while they run: they stop first,
        // as in the program.
        endProgram();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("Audio");
        SdkTest::TearDown();
    }

    // An input-output device "Duplex", an output "Speakers" with one channel.
    static FakeTypeSpec defaultFakeType()
    {
        FakeTypeSpec type;
        type.inputNames = {"Duplex"};
        type.outputNames = {"Speakers", "Duplex"};
        type.defaultOutputIndex = 1;
        type.devices["Duplex"] = FakeDeviceSpec();
        FakeDeviceSpec speakers;
        speakers.outputChannelNames = {"Mono"};
        type.devices["Speakers"] = speakers;
        return type;
    }

    void useFakeTypes(std::vector<FakeTypeSpec> types)
    {
        kavel::setJuceAudioDeviceTypeProvider([types](juce::OwnedArray<juce::AudioIODeviceType>& made) {
            for (const FakeTypeSpec& type : types)
                made.add(new FakeAudioIODeviceType(type));
        });
    }

    static kavel::JuceAudioDeviceFactory* factory()
    {
        return dynamic_cast<kavel::JuceAudioDeviceFactory*>(
            kavel::DeviceFactories::getInstance().findInstanceOfClassNamed("JuceAudioDeviceFactory"));
    }

    static qix::Ref<kavel::JuceAudioDeviceIdentifier> identifier(const juce::String& type, const juce::String& input,
                                                                 const juce::String& output)
    {
        qix::Ref<qix::Object> made(kavel::JuceAudioDeviceIdentifier::getStaticClass()->createObject(nullptr));
        qix::Ref<kavel::JuceAudioDeviceIdentifier> id(dynamic_cast<kavel::JuceAudioDeviceIdentifier*>(made.get()));
        id->deviceType.setValue(type, false);
        id->inputDeviceName.setValue(input, false);
        id->outputDeviceName.setValue(output, false);
        return id;
    }

    // A device made by the factory, with its channels and the player's
    // stored settings, as the device model brings it up (not initialised).
    qix::Ref<kavel::JuceAudioDevice> makeDevice(const kavel::JuceAudioDeviceIdentifier& id,
                                                const std::vector<int>& inputs = {0, 1},
                                                const std::vector<int>& outputs = {0, 1})
    {
        kavel::JuceAudioDeviceFactory* f = factory();
        if (f == nullptr)
            return {};
        qix::Ref<kavel::Device> made = f->createDevice(id);
        qix::Ref<kavel::JuceAudioDevice> device(dynamic_cast<kavel::JuceAudioDevice*>(made.get()));
        if (!device)
            return {};
        device->setActiveChannels(inputs, outputs);
        device->bufferSize.setValue("1024", true);
        device->sampleRate.setValue("44100", true);
        device->samplesBlockSize.setValue(1024, true);
        return device;
    }

    static FakeAudioIODevice* native(const kavel::JuceAudioDevice& device)
    {
        return dynamic_cast<FakeAudioIODevice*>(device.getNativeDevice());
    }

    kavel::FrameInformation frame;
};

// Counts its calls and adds a constant to every output sample; remembers the
// arguments of its last call.
class RecordingAudioCallback : public kavel::AudioDeviceCallback
{
public:
    explicit RecordingAudioCallback(float added = 0.0f, std::vector<int>* order = nullptr, int tag = 0)
        : addedValue(added), callOrder(order), orderTag(tag)
    {
    }

    void processAudioBlock(const float* const* /*inputChannelData*/, int numInputChannels, int inputLatency,
                           float* const* outputChannelData, int numOutputChannels, int outputLatency, int numSamples,
                           double sampleRate) override
    {
        calls.fetch_add(1);
        lastInputs = numInputChannels;
        lastOutputs = numOutputChannels;
        lastInputLatency = inputLatency;
        lastOutputLatency = outputLatency;
        lastSamples = numSamples;
        lastRate = sampleRate;
        if (callOrder != nullptr)
            callOrder->push_back(orderTag);
        for (int c = 0; c < numOutputChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                outputChannelData[c][i] += addedValue;
    }

    std::atomic<int> calls{0};
    int lastInputs = 0, lastOutputs = 0, lastInputLatency = 0, lastOutputLatency = 0, lastSamples = 0;
    double lastRate = 0.0;

private:
    float addedValue;
    std::vector<int>* callOrder;
    int orderTag;
};
} // namespace audiotest
