#pragma once

#include <Plugins/AVStreaming/Streamer/AVStreamingStrategy.h>
#include <Plugins/AVStreaming/Streamer/AudioBlockStreamBuffer.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

// The pull chain that carries a streamed file's decoded audio to the audio
// device. The device callback asks the head of the chain for a block; every
// stage asks the next: the JUCE resampler (file rate and speed to device
// rate), the gain threshold, the transport (play, pause, seek) and at the end
// the read position in the decoded audio blocks. Everything runs on the audio
// device thread under the streamer's audio lock; the transported source's
// own lock guards what the rendering thread writes into it.
namespace kavel
{
// A source of audio blocks at the file's rate.
class AudioSource
{
public:
    virtual ~AudioSource() = default;
    virtual int32_t getNumChannels() const = 0;
    virtual bool isPrepared() const = 0;
    virtual double getSampleRate() const = 0;
    // Fills the buffer, or adds into it, at the given rate and gain.
    virtual void getNextAudioBlock(double sampleRate, double gain, juce::AudioBuffer<float>& buffer) = 0;
};

// Reads the decoded blocks from an integer read position, forward or
// backward as the block buffer plays, `delaySamples` ahead of the position,
// and keeps for each block it was asked for whether it had all the samples.
class PositionedAudioSource : public AudioSource
{
public:
    PositionedAudioSource(std::shared_ptr<AudioBlockStreamBuffer> buffer, double fileSampleRate,
                          int64_t obtainedHistoryCapacity);

    int32_t getNumChannels() const override;
    bool isPrepared() const override { return true; }
    double getSampleRate() const override { return sampleRate; }
    void getNextAudioBlock(double sampleRate, double gain, juce::AudioBuffer<float>& buffer) override;

    // 1.0 for a block wholly read, 0.0 for one that missed samples, oldest first.
    std::deque<double> copyObtained() const;
    int64_t getObtainedCapacity() const;
    void setObtainedCapacity(int64_t capacity);

    const std::shared_ptr<AudioBlockStreamBuffer> blockBuffer;
    const double sampleRate;
    // Read by the audio thread only, under the streamer's audio lock.
    int32_t delaySamples = 0;
    int32_t position = 0;

private:
    bool read(double gain, juce::AudioBuffer<float>& buffer);

    void resizeObtained(int64_t capacity);

    mutable juce::CriticalSection lock;
    int64_t obtainedCapacity = 0;
    // A ring of the newest entries, so that recording one on the audio
    // thread allocates nothing: `obtainedCount` of them, the oldest at
    // `obtainedStart`.
    std::vector<double> obtained;
    size_t obtainedStart = 0;
    size_t obtainedCount = 0;
};

// Follows the transport: reads only while it plays at a speed other than 0,
// and turns a requested seek into a read position that counts the time since
// the request.
class TransportedAudioSource : public AudioSource
{
public:
    // Milliseconds of a steady counter.
    using Counter = std::function<double()>;

    explicit TransportedAudioSource(std::shared_ptr<PositionedAudioSource> positioned);

    int32_t getNumChannels() const override { return source->getNumChannels(); }
    bool isPrepared() const override { return true; }
    double getSampleRate() const override { return source->getSampleRate(); }
    void getNextAudioBlock(double sampleRate, double gain, juce::AudioBuffer<float>& buffer) override;

    // Writes of the rendering thread.
    void requestSeek(const StreamTransportState& newState, int32_t seekSample);
    void setSpeed(double speed);
    StreamTransportState getState() const;
    // The speed the device reads at: the state's speed while playing, else 0.
    double getPlayingSpeed() const;
    int32_t getPendingSeekSample() const;

    // The counter seek times are taken from; the high-resolution
    // millisecond counter unless a test pins it.
    void setCounter(Counter newCounter);
    double now() const;

    const std::shared_ptr<PositionedAudioSource> source;
    juce::CriticalSection lock;

private:
    StreamTransportState state;
    int32_t pendingSeekSample = -1;
    double seekTime = 0.0;
    Counter counter;
};

// Shows a chain source to JUCE: the resampler pulls it. Below a gain of
// 0.001 it reads nothing and answers silence.
class AudioSourceAdapterToJuceAudioSource : public juce::AudioSource
{
public:
    static constexpr double gainThreshold = 0.001;

    explicit AudioSourceAdapterToJuceAudioSource(std::shared_ptr<TransportedAudioSource> transported);

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    const std::shared_ptr<TransportedAudioSource> source;
    // Set by the device callback before every block.
    double gain = 1.0;
    double getPreparedRate() const noexcept { return preparedRate; }

private:
    juce::AudioBuffer<float> scratch;
    double preparedRate = 0.0;
};

// Shows a JUCE source (the resampler) as a chain source to the device
// callback, preparing it again whenever the device rate changes.
class JuceAudioSourceAdapterToAudioSource : public AudioSource
{
public:
    JuceAudioSourceAdapterToAudioSource(juce::AudioSource* juceSource, bool deleteWithAdapter, int64_t channelCount);
    ~JuceAudioSourceAdapterToAudioSource() override;
    JuceAudioSourceAdapterToAudioSource(const JuceAudioSourceAdapterToAudioSource&) = delete;
    JuceAudioSourceAdapterToAudioSource& operator=(const JuceAudioSourceAdapterToAudioSource&) = delete;

    int32_t getNumChannels() const override { return static_cast<int32_t>(numChannels); }
    bool isPrepared() const override { return prepared; }
    double getSampleRate() const override { return rate; }
    void getNextAudioBlock(double sampleRate, double gain, juce::AudioBuffer<float>& buffer) override;

    double getLastGain() const noexcept { return lastGain; }

private:
    juce::AudioSource* source;
    bool deleteSource;
    int64_t numChannels;
    bool prepared = false;
    double rate = 0.0;
    double lastRate = 0.0;
    double lastGain = 1.0;
};
} // namespace kavel
