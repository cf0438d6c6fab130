#pragma once

#include <Plugins/Audio/AudioSpectrum.h>

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/AudioDeviceInformation.h>
#include <KavelSDK/Device/DeviceFactory.h>

#include <qix/values/Integer.h>
#include <qix/values/Trigger.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kavel
{
// Names one native device of the audio framework: the framework's device
// type and the names of its input and output sides (empty for a side the
// device does not have).
class JuceAudioDeviceIdentifier : public DeviceIdentifier
{
public:
    JuceAudioDeviceIdentifier() : DeviceIdentifier("Juce Audio") {}

    qix::StringObject deviceType;
    qix::StringObject inputDeviceName;
    qix::StringObject outputDeviceName;

    // The type name, "/", and what the two names have in common ("/" in a
    // name becomes "-").
    juce::String toString() const override;

    QIX_CLASS(JuceAudioDeviceIdentifier, DeviceIdentifier,
              .members = {{QIX_MEMBER(deviceType)}, {QIX_MEMBER(inputDeviceName)}, {QIX_MEMBER(outputDeviceName)}})
};

// Where the framework's device types come from: the program asks a
// temporary device manager; tests answer types of their own.
using JuceAudioDeviceTypeProvider = std::function<void(juce::OwnedArray<juce::AudioIODeviceType>&)>;
// Replaces the provider for the whole process (none brings back the device
// manager's); answers the one it replaced.
JuceAudioDeviceTypeProvider setJuceAudioDeviceTypeProvider(JuceAudioDeviceTypeProvider provider);
void createJuceAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types);

// Cuts the sample stream into blocks of a fixed size and hands each full
// block on; samples are never dropped or padded. The block size is set on
// the frame thread and read by the audio thread.
class FixedSizeAudioDeviceCallback : public AudioDeviceCallback
{
public:
    FixedSizeAudioDeviceCallback();
    ~FixedSizeAudioDeviceCallback() override = default;

    void processAudioBlock(const float* const* inputChannelData, int numInputChannels, int inputLatencyInSamples,
                           float* const* outputChannelData, int numOutputChannels, int outputLatencyInSamples,
                           int numSamples, double sampleRate) override;
    virtual void processFixedSizeBlock(const juce::AudioBuffer<float>& inputBlock,
                                       const juce::AudioBuffer<float>& outputBlock) = 0;

    void setBlockSize(int size) noexcept { blockSize.store(size > 0 ? size : 1, std::memory_order_relaxed); }
    int getBlockSize() const noexcept { return blockSize.load(std::memory_order_relaxed); }

private:
    std::atomic<int> blockSize{1024};
    juce::AudioBuffer<float> inputBlock;
    juce::AudioBuffer<float> outputBlock;
    int currentBlockSize = 0;
    int fillPosition = 0;
};

// The latest full block of every channel, one list of samples per channel.
struct JuceAudioSnapshot
{
    std::mutex lock;
    std::vector<std::vector<float>> channels;
    int numChannels = 0;

    void store(const juce::AudioBuffer<float>& block);
    // Copies the lists into `target`, keeping its storage.
    void copyTo(std::vector<std::vector<float>>& target, int& count);
};

// Keeps the latest block of each side for the frame thread, which analyses
// a copy with its spectrum.
class InternalJuceAudioDeviceCallback : public FixedSizeAudioDeviceCallback
{
public:
    void processFixedSizeBlock(const juce::AudioBuffer<float>& inputBlock,
                               const juce::AudioBuffer<float>& outputBlock) override;

    JuceAudioSnapshot inputSnapshot;
    JuceAudioSnapshot outputSnapshot;
    AudioSpectrum spectrum;
};

// An audio device over a native device of the audio framework: the audio
// thread mixes the registered callbacks into the outputs and keeps the
// latest fixed-size block of every channel; the frame turns them into
// meters, waveforms and spectra.
class JuceAudioDevice : public AudioDevice
{
public:
    JuceAudioDevice();
    ~JuceAudioDevice() override;

    // Keeps a copy of the identifier and makes the native device it names,
    // whose channels, sizes and rates become the device's defaults.
    void setUpFromIdentifier(const JuceAudioDeviceIdentifier& deviceIdentifier);

    qix::Trigger controlPanel;
    qix::StrictlyPositiveInteger samplesBlockSize{1024};
    AudioSpectrumWindow spectrumWindowing;

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void update(const FrameInformation& frame) override;
    bool initialize() override;
    void deinitialize() override;
    void setActiveChannels(const std::vector<int>& inputIndices, const std::vector<int>& outputIndices) override;
    void addCallback(AudioDeviceCallback* callback) override;
    void removeCallback(AudioDeviceCallback* callback) override;

    bool hasNativeDevice() const noexcept { return nativeDevice != nullptr; }
    juce::AudioIODevice* getNativeDevice() const noexcept { return nativeDevice.get(); }

    // The framework's callback: mixes the registered callbacks and re-blocks.
    class AudioIOCallback : public juce::AudioIODeviceCallback
    {
    public:
        void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                              float* const* outputChannelData, int numOutputChannels, int numSamples,
                                              const juce::AudioIODeviceCallbackContext& context) override;
        void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
        void audioDeviceStopped() override;

        std::atomic<JuceAudioDevice*> owner{nullptr};
        std::atomic<juce::AudioIODevice*> device{nullptr};
        std::atomic<double> sampleRate{0.0};
        std::atomic<int> inputLatency{0};
        std::atomic<int> outputLatency{0};
        InternalJuceAudioDeviceCallback internal;
    };

    AudioIOCallback& getAudioIOCallback() noexcept { return ioCallback; }

private:
    void createNativeDevice(const JuceAudioDeviceIdentifier& deviceIdentifier);
    void restart();
    void analyse(JuceAudioSnapshot& snapshot, qix::OwnedVector<AudioDeviceChannel>& channels);
    void checkSettings();

    std::unique_ptr<juce::AudioIODevice> nativeDevice;
    juce::BigInteger requestedInputChannels;
    juce::BigInteger requestedOutputChannels;
    bool restartRequested = false;
    // `mute` as the audio thread reads it.
    std::atomic<bool> muted{false};
    AudioIOCallback ioCallback;
    // The frame thread's copy of a snapshot.
    std::vector<std::vector<float>> analysedLists;

    QIX_CLASS(JuceAudioDevice, AudioDevice,
              .members = {{QIX_MEMBER(controlPanel)},
                          {QIX_MEMBER(samplesBlockSize), .attributes = {{"default", "1024"}, {"minimum", "2"}}},
                          {QIX_MEMBER(spectrumWindowing), .attributes = {{"default", "0"}}}})
};

// The audio framework's devices: one entry per native device or pair of
// same-named input and output devices, enumerated when the factory is
// initialised.
class JuceAudioDeviceFactory : public DeviceFactory
{
public:
    JuceAudioDeviceFactory();
    ~JuceAudioDeviceFactory() override;

    bool initialize(RenderingEngine* engine, juce::String& message) override;
    void deinitialize() override;
    qix::Ref<Device> createDevice(const DeviceIdentifier& deviceIdentifier) override;
    bool hasDeviceList() const override { return true; }
    int getNumDevices() const override;
    qix::Object* getDeviceInformation(int index) override;
    qix::Ref<DeviceIdentifier> getDeviceIdentifier(int index) const override;
    // The first device type's default output device, with its input side
    // when an input device bears the same name.
    qix::Ref<DeviceIdentifier> createDefaultDeviceIdentifier() const override;

private:
    struct Entry
    {
        qix::Ref<JuceAudioDeviceIdentifier> identifier;
        qix::Ref<AudioDeviceInformation> information;
    };
    mutable std::mutex entriesLock;
    std::vector<Entry> entries;

    QIX_CLASS(JuceAudioDeviceFactory, DeviceFactory, .attributes = {{"deviceBaseClass", "AudioDevice"}})
};
} // namespace kavel
