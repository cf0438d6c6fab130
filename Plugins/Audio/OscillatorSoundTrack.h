#pragma once

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <qix/values/Real.h>

#include <atomic>

namespace kavel
{
// A sine tone added to every output channel of the engine's audio output
// device while the element is active. The frame thread hands the frequency
// and the level to the audio thread, which keeps the phase between buffers.
class OscillatorSoundTrack : public Renderable, public AudioDeviceClient
{
public:
    OscillatorSoundTrack() = default;
    ~OscillatorSoundTrack() override;

    qix::Frequency frequency{440.0};
    qix::Percentage audioLevel{1.0};

    // Follows the engine's output device, then hands the frequency and the
    // level to the audio thread.
    void update(const FrameInformation& frame) override;
    // Starts the phase at 0 and registers with the engine's output device;
    // false without one.
    bool onActivate() override;
    void onDeactivate() override;

    // Audio thread: adds the tone to every output, one sine per sample.
    void processAudioBlock(const float* const* inputChannelData, int numInputChannels, int inputLatencyInSamples,
                           float* const* outputChannelData, int numOutputChannels, int outputLatencyInSamples,
                           int numSamples, double sampleRate) override;

    // In radians, below 2 pi between buffers; read while no buffer runs.
    float getPhase() const noexcept { return phase.load(std::memory_order_relaxed); }
    // The frequency and the level the audio thread reads.
    float getAudioFrequency() const noexcept { return audioFrequency.load(std::memory_order_relaxed); }
    float getAudioLevel() const noexcept { return audioLevel32.load(std::memory_order_relaxed); }

    static constexpr float twoPi = 6.2831855f;

private:
    AudioDevice* findOutputDevice() const;

    std::atomic<float> audioFrequency{0.0f};
    std::atomic<float> audioLevel32{0.0f};
    // Written by the audio thread while registered, and before registering.
    std::atomic<float> phase{0.0f};

    QIX_CLASS(OscillatorSoundTrack, Renderable,
              .attributes = {{"mainValue", "\"frequency\""}, {"secondValue", "\"audioLevel\""}},
              .members = {{QIX_MEMBER(frequency), .attributes = {{"default", "440.0"}}},
                          {QIX_MEMBER(audioLevel), .attributes = {{"default", "1.0"}}}})
};
} // namespace kavel
