#include <Plugins/Audio/OscillatorSoundTrack.h>

#include <KavelSDK/Engine/Engine.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
OscillatorSoundTrack::~OscillatorSoundTrack()
{
    // A track destroyed while registered must not be called afterwards.
    detachFromAudioDevice();
}

AudioDevice* OscillatorSoundTrack::findOutputDevice() const
{
    Engine* engine = getEngine();
    if (engine == nullptr)
        return nullptr;
    return castTo<AudioDevice>(engine->configuration.audioOutput.getDevice());
}

void OscillatorSoundTrack::update(const FrameInformation& frame)
{
    setAudioDevice(findOutputDevice());
    Renderable::update(frame);
    audioFrequency.store(static_cast<float>(frequency.getValue()), std::memory_order_relaxed);
    audioLevel32.store(static_cast<float>(audioLevel.getValue()), std::memory_order_relaxed);
}

bool OscillatorSoundTrack::onActivate()
{
    // Before registering: from then on only the audio thread writes it.
    phase.store(0.0f, std::memory_order_relaxed);
    return setAudioDevice(findOutputDevice());
}

void OscillatorSoundTrack::onDeactivate()
{
    detachFromAudioDevice();
}

void OscillatorSoundTrack::processAudioBlock(const float* const* /*inputChannelData*/, int /*numInputChannels*/,
                                             int /*inputLatencyInSamples*/, float* const* outputChannelData,
                                             int numOutputChannels, int /*outputLatencyInSamples*/, int numSamples,
                                             double sampleRate)
{
    const float rate = static_cast<float>(sampleRate);
    // A device that reports no rate holds the tone rather than filling the
    // phase with infinities.
    const float increment = rate > 0.0f ? twoPi * audioFrequency.load(std::memory_order_relaxed) / rate : 0.0f;
    const float level = audioLevel32.load(std::memory_order_relaxed);
    float current = phase.load(std::memory_order_relaxed);
    // The sines of a stretch of samples once, then added to each channel.
    constexpr int stretch = 64;
    float values[stretch];
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int count = std::min(stretch, numSamples - start);
        for (int s = 0; s < count; ++s)
        {
            values[s] = std::sin(current) * level;
            current += increment;
        }
        for (int c = 0; c < numOutputChannels; ++c)
            juce::FloatVectorOperations::add(outputChannelData[c] + start, values, count);
    }
    phase.store(std::fmod(current, twoPi), std::memory_order_relaxed);
}
} // namespace kavel
