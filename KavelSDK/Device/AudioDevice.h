#pragma once

#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Tool/Function/SampledRealFunction.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <vector>

namespace kavel
{
class AudioDevice;

// The level of one channel's last block, and whether it reached full scale.
// The device sets `clipping` and leaves clearing it to the user.
class PPMVuMeter : public qix::Object
{
public:
    PPMVuMeter() : intensity(0.0) {}

    qix::Decibel intensity;
    qix::Boolean clipping;

    QIX_CLASS(PPMVuMeter, Object,
              .members = {{QIX_MEMBER(intensity), .readOnly = true, .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(clipping)}})
};

// One input or output channel of an audio device, named as the hardware
// names it, with its meter and the waveform and spectrum of its last block.
class AudioDeviceChannel : public qix::NameableObject
{
public:
    AudioDeviceChannel() = default;
    explicit AudioDeviceChannel(const juce::String& channelName) : NameableObject(channelName) {}

    PPMVuMeter vuMeter;
    SampledRealFunction waveform;
    SampledRealFunction spectrum;

    QIX_CLASS(AudioDeviceChannel, NameableObject,
              .members = {{QIX_MEMBER(vuMeter)},
                          {QIX_MEMBER(waveform), .attributes = {{"fixedVerticalRange", "{begin = -1.0, end = 1.0}"}}},
                          {QIX_MEMBER(spectrum), .attributes = {{"fixedVerticalRange", "{begin = 0.0, end = 1.0}"}}}})
};

// The buffer size asked of an audio device, in samples, as a text whose
// choices are the sizes the device offers.
class AudioDeviceBufferSize : public qix::ConfigurableString
{
public:
    AudioDeviceBufferSize() = default;
    explicit AudioDeviceBufferSize(const juce::String& text) : ConfigurableString(text) {}

    // The text read as an integer.
    int getNumber() const;
    void setNumber(int size, bool notify);
    // The offered size nearest to the text (the first of equally near ones),
    // or the text's own number when the device offers none or the nearest
    // is 0.
    int getEffectiveValue() const;
    // The owning device's sizes, in its order.
    void getChoices(juce::StringArray& choices) const override;
    // Settings stored as a number load as its decimal text.
    bool load(qix::ObjectImporter& importer) override;

    QIX_CLASS(AudioDeviceBufferSize, ConfigurableString)
};

// The sample rate asked of an audio device, in hertz, as a text whose
// choices are the rates the device offers.
class AudioDeviceSampleRate : public qix::ConfigurableString
{
public:
    AudioDeviceSampleRate() = default;
    explicit AudioDeviceSampleRate(const juce::String& text) : ConfigurableString(text) {}

    double getNumber() const;
    void setNumber(double rate, bool notify);
    // As for the buffer size, among the offered rates.
    double getEffectiveValue() const;
    void getChoices(juce::StringArray& choices) const override;
    // Settings stored as a real number load as its text.
    bool load(qix::ObjectImporter& importer) override;

    QIX_CLASS(AudioDeviceSampleRate, ConfigurableString)
};

// What produces or consumes audio: called for every block on the audio
// thread, with the block's rate and latencies, so that it never reads the
// device's members, which the rendering thread writes meanwhile. It must not
// block, and guards what it shares with other threads.
class AudioDeviceCallback
{
public:
    virtual ~AudioDeviceCallback() = default;

    // One array of 32-bit samples per channel.
    virtual void processAudioBlock(const float* const* inputChannelData, int numInputChannels,
                                   int inputLatencyInSamples, float* const* outputChannelData, int numOutputChannels,
                                   int outputLatencyInSamples, int numSamples, double sampleRate) = 0;
};

// The base of audio devices: the buffer size and the rate asked and
// offered, the channels with their meters, the latencies, and the list of
// callbacks the device calls on its audio thread. The concrete devices fill
// the members on the rendering thread from what the audio thread left.
class AudioDevice : public Device
{
public:
    AudioDevice() = default;
    explicit AudioDevice(const DeviceIdentifier& deviceIdentifier) : Device(deviceIdentifier) {}

    AudioDeviceBufferSize bufferSize;
    qix::OwnedVector<qix::PositiveInteger> availableBufferSizes;
    AudioDeviceSampleRate sampleRate;
    qix::OwnedVector<qix::Frequency> availableSampleRates;
    qix::Boolean computeWaveformAndSpectrum{true};
    qix::OwnedVector<AudioDeviceChannel> inputChannels;
    qix::OwnedVector<AudioDeviceChannel> outputChannels;
    qix::PositiveInteger inputLatencyInSamples;
    qix::PositiveInteger outputLatencyInSamples;

    // Opens exactly these channels (zero-based indices into the lists),
    // re-opening the device when the sets changed.
    virtual void setActiveChannels(const std::vector<int>& inputIndices, const std::vector<int>& outputIndices) = 0;
    // From any thread.
    virtual void addCallback(AudioDeviceCallback* callback) = 0;
    virtual void removeCallback(AudioDeviceCallback* callback) = 0;

protected:
    // The callback list that concrete devices keep for their overrides:
    // under callbackLock, a callback may be listed more than once, and a
    // removal drops its first listing.
    void addToCallbackList(AudioDeviceCallback* callback);
    void removeFromCallbackList(AudioDeviceCallback* callback);

    juce::CriticalSection callbackLock;
    std::vector<AudioDeviceCallback*> callbacks;

    QIX_CLASS(
        AudioDevice, Device, .abstract = true,
        .members = {
            {QIX_MEMBER(bufferSize)},
            {QIX_MEMBER(availableBufferSizes), .readOnly = true, .attributes = {{"displayInParameters", "False"}}},
            {QIX_MEMBER(sampleRate)},
            {QIX_MEMBER(availableSampleRates), .readOnly = true, .attributes = {{"displayInParameters", "False"}}},
            {QIX_MEMBER(computeWaveformAndSpectrum), .attributes = {{"default", "True"}}},
            {QIX_MEMBER(inputChannels), .readOnly = true, .attributes = {{"displayInParameters", "False"}}},
            {QIX_MEMBER(outputChannels), .readOnly = true, .attributes = {{"displayInParameters", "False"}}},
            {QIX_MEMBER(inputLatencyInSamples), .readOnly = true},
            {QIX_MEMBER(outputLatencyInSamples), .readOnly = true}})
};

// A callback that remembers the audio device it is registered with. Its
// owner detaches it before destroying it: the destructor does not.
class AudioDeviceClient : public AudioDeviceCallback
{
public:
    // Moves the registration to the device (none to leave the current one);
    // the same device again changes nothing. True when a live device is held.
    bool setAudioDevice(AudioDevice* device);
    void detachFromAudioDevice();
    AudioDevice* getAudioDevice() const { return audioDevice.get(); }

private:
    qix::WeakPointer<AudioDevice> audioDevice;
};
} // namespace kavel
