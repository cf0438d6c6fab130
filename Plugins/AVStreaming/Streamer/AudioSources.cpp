#include <Plugins/AVStreaming/Streamer/AudioSources.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
PositionedAudioSource::PositionedAudioSource(std::shared_ptr<AudioBlockStreamBuffer> buffer, double fileSampleRate,
                                             int64_t obtainedHistoryCapacity)
    : blockBuffer(std::move(buffer)), sampleRate(fileSampleRate)
{
    resizeObtained(obtainedHistoryCapacity);
}

int32_t PositionedAudioSource::getNumChannels() const
{
    return blockBuffer != nullptr ? static_cast<int32_t>(blockBuffer->getNumChannels()) : 0;
}

void PositionedAudioSource::getNextAudioBlock(double /*sampleRate*/, double gain, juce::AudioBuffer<float>& buffer)
{
    if (gain < AudioSourceAdapterToJuceAudioSource::gainThreshold)
        return;
    const bool ok = read(gain, buffer);
    const juce::ScopedLock guard(lock);
    if (obtained.empty())
        return;
    const double entry = ok ? 1.0 : 0.0;
    if (obtainedCount < obtained.size())
        obtained[(obtainedStart + obtainedCount++) % obtained.size()] = entry;
    else
    {
        obtained[obtainedStart] = entry;
        obtainedStart = (obtainedStart + 1) % obtained.size();
    }
}

bool PositionedAudioSource::read(double gain, juce::AudioBuffer<float>& buffer)
{
    const int count = buffer.getNumSamples();
    if (blockBuffer == nullptr)
    {
        position += count;
        return false;
    }
    const auto g = static_cast<float>(gain);
    int done = 0;
    while (done < count)
    {
        const bool forward = blockBuffer->getDirection() != 0;
        int32_t offset = 0;
        const int64_t index = blockBuffer->getBlockAtSample(position + delaySamples, offset);
        const AudioBlockStreamBuffer::Block block = blockBuffer->getBlock(index);
        if (block == nullptr || offset < 0 || offset >= block->getNumSamples())
        {
            // The rest of the device block stays as it is (silent); the read
            // position keeps time with the device all the same.
            position += forward ? count - done : -(count - done);
            return false;
        }
        const int channels = std::min(block->getNumChannels(), buffer.getNumChannels());
        int n = 0;
        if (forward)
        {
            n = std::min(count - done, block->getNumSamples() - offset);
            if (g != 0.0f && !block->hasBeenCleared())
                for (int channel = 0; channel < channels; ++channel)
                    buffer.addFrom(channel, done, *block, channel, offset, n, g);
        }
        else
        {
            n = std::min(count - done, offset + 1);
            const int first = offset + 1 - n;
            if (g != 0.0f)
                for (int channel = 0; channel < channels; ++channel)
                {
                    float* target = buffer.getWritePointer(channel, done);
                    const float* samples = block->getReadPointer(channel, first);
                    if (g == 1.0f)
                        for (int k = 0; k < n; ++k)
                            target[k] += samples[n - 1 - k];
                    else
                        for (int k = 0; k < n; ++k)
                            target[k] += g * samples[n - 1 - k];
                }
        }
        done += n;
        position += forward ? n : -n;
    }
    return true;
}

std::deque<double> PositionedAudioSource::copyObtained() const
{
    const juce::ScopedLock guard(lock);
    std::deque<double> copy;
    for (size_t k = 0; k < obtainedCount; ++k)
        copy.push_back(obtained[(obtainedStart + k) % obtained.size()]);
    return copy;
}

int64_t PositionedAudioSource::getObtainedCapacity() const
{
    const juce::ScopedLock guard(lock);
    return obtainedCapacity;
}

void PositionedAudioSource::setObtainedCapacity(int64_t capacity)
{
    const juce::ScopedLock guard(lock);
    if (std::max<int64_t>(0, capacity) != obtainedCapacity)
        resizeObtained(capacity);
}

void PositionedAudioSource::resizeObtained(int64_t capacity)
{
    // The newest entries that fit the new capacity stay, oldest first.
    const juce::ScopedLock guard(lock);
    obtainedCapacity = std::max<int64_t>(0, capacity);
    std::deque<double> kept = copyObtained();
    while (static_cast<int64_t>(kept.size()) > obtainedCapacity)
        kept.pop_front();
    obtained.assign(static_cast<size_t>(obtainedCapacity), 0.0);
    obtainedStart = 0;
    obtainedCount = kept.size();
    std::copy(kept.begin(), kept.end(), obtained.begin());
}

TransportedAudioSource::TransportedAudioSource(std::shared_ptr<PositionedAudioSource> positioned)
    : source(std::move(positioned))
{
}

void TransportedAudioSource::getNextAudioBlock(double sampleRate, double gain, juce::AudioBuffer<float>& buffer)
{
    if (std::abs(gain) < AudioSourceAdapterToJuceAudioSource::gainThreshold)
        return;
    const juce::ScopedLock guard(lock);
    if (!state.playing || state.speed == 0.0)
        return;
    if (pendingSeekSample >= 0)
    {
        // The seek was asked for some time ago: the audio starts where the
        // transport has got to since, less a third of the read-ahead.
        const double elapsed = now() - seekTime;
        const auto advanced = static_cast<int64_t>(std::trunc(elapsed * state.speed * sampleRate / 1000.0));
        const int64_t lead = advanced - static_cast<int64_t>(source->delaySamples / 3);
        source->position = static_cast<int32_t>(pendingSeekSample + std::max<int64_t>(0, lead));
        pendingSeekSample = -1;
    }
    source->getNextAudioBlock(source->getSampleRate(), gain, buffer);
    const double rate = source->getSampleRate();
    state.position = rate != 0.0 ? source->position / rate : 0.0;
}

void TransportedAudioSource::requestSeek(const StreamTransportState& newState, int32_t seekSample)
{
    const juce::ScopedLock guard(lock);
    state = newState;
    pendingSeekSample = seekSample;
    seekTime = now();
}

void TransportedAudioSource::setSpeed(double speed)
{
    const juce::ScopedLock guard(lock);
    if (state.speed != speed)
        state.speed = speed;
}

StreamTransportState TransportedAudioSource::getState() const
{
    const juce::ScopedLock guard(lock);
    return state;
}

double TransportedAudioSource::getPlayingSpeed() const
{
    const juce::ScopedLock guard(lock);
    return state.playing ? state.speed : 0.0;
}

int32_t TransportedAudioSource::getPendingSeekSample() const
{
    const juce::ScopedLock guard(lock);
    return pendingSeekSample;
}

void TransportedAudioSource::setCounter(Counter newCounter)
{
    const juce::ScopedLock guard(lock);
    counter = std::move(newCounter);
}

double TransportedAudioSource::now() const
{
    const juce::ScopedLock guard(lock);
    return counter ? counter() : juce::Time::getMillisecondCounterHiRes();
}

AudioSourceAdapterToJuceAudioSource::AudioSourceAdapterToJuceAudioSource(
    std::shared_ptr<TransportedAudioSource> transported)
    : source(std::move(transported)), scratch(source->getNumChannels(), 0)
{
}

void AudioSourceAdapterToJuceAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    const int channels = source->getNumChannels();
    if (samplesPerBlockExpected != scratch.getNumSamples() || channels != scratch.getNumChannels())
        scratch.setSize(channels, samplesPerBlockExpected, false, false, true);
    preparedRate = sampleRate;
}

void AudioSourceAdapterToJuceAudioSource::releaseResources()
{
    scratch.setSize(source->getNumChannels(), 0, false, false, true);
    preparedRate = 0.0;
}

void AudioSourceAdapterToJuceAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    // A file of more channels than the resampler has gives it its first ones.
    const int channels = std::min(source->getNumChannels(), info.buffer->getNumChannels());
    if (info.numSamples <= 0)
        return;
    if (gain > gainThreshold)
    {
        const int sourceChannels = source->getNumChannels();
        if (scratch.getNumChannels() != sourceChannels || scratch.getNumSamples() != info.numSamples)
            scratch.setSize(sourceChannels, info.numSamples, false, false, true);
        scratch.clear();
        source->getNextAudioBlock(preparedRate, gain, scratch);
        for (int channel = 0; channel < channels; ++channel)
        {
            if (scratch.hasBeenCleared())
                info.buffer->clear(channel, info.startSample, info.numSamples);
            else
                info.buffer->copyFrom(channel, info.startSample, scratch, channel, 0, info.numSamples);
        }
        return;
    }
    for (int channel = 0; channel < channels; ++channel)
        info.buffer->clear(channel, info.startSample, info.numSamples);
}

JuceAudioSourceAdapterToAudioSource::JuceAudioSourceAdapterToAudioSource(juce::AudioSource* juceSource,
                                                                         bool deleteWithAdapter, int64_t channelCount)
    : source(juceSource), deleteSource(deleteWithAdapter), numChannels(channelCount)
{
}

JuceAudioSourceAdapterToAudioSource::~JuceAudioSourceAdapterToAudioSource()
{
    if (source == nullptr)
        return;
    source->releaseResources();
    if (deleteSource)
        delete source;
}

void JuceAudioSourceAdapterToAudioSource::getNextAudioBlock(double sampleRate, double gain,
                                                            juce::AudioBuffer<float>& buffer)
{
    lastGain = gain;
    if (source == nullptr)
        return;
    if (sampleRate != lastRate)
    {
        if (lastRate != 0.0)
            source->releaseResources();
        lastRate = sampleRate;
        if (sampleRate != 0.0)
            source->prepareToPlay(buffer.getNumSamples(), sampleRate);
    }
    if (sampleRate != 0.0)
        source->getNextAudioBlock(juce::AudioSourceChannelInfo(&buffer, 0, buffer.getNumSamples()));
}
} // namespace kavel
