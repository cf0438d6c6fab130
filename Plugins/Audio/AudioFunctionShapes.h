#pragma once

#include <Plugins/Audio/AudioSpectrum.h>

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Tool/Function/BufferFunctionShape.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
class Element;

// The channel `channel` of the engine's audio output device (`output`) or
// audio input device, none when there is no such device or it has no
// channels. The bound of `channel` becomes the channel count: an index
// beyond it moves to the last channel, with notification.
AudioDeviceChannel* findEngineAudioChannel(const Element& element, bool output, qix::BoundedPositiveInteger& channel);

// A shape that follows one channel of the engine's audio device: every
// frame its samples are taken again from what the device analysed last.
class AudioFunctionShape : public BufferFunctionShape
{
public:
    qix::Boolean outputChannel;
    qix::BoundedPositiveInteger channel;

    // The frame number: the shape changes every frame.
    uint64_t getChangeCount() const override;
    // The base's update, after which the samples are out of date again.
    void update(const FrameInformation& frame) override;
    // The channel's samples, or none without a channel.
    void fillBuffer(qix::Float32Buffer& buffer) const override;
    virtual void fillBufferFromChannel(const AudioDeviceChannel& audioChannel, qix::Float32Buffer& buffer) const = 0;

    QIX_CLASS(AudioFunctionShape, BufferFunctionShape, .abstract = true,
              .members = {{QIX_MEMBER(outputChannel), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(channel), .attributes = {{"default", "0"}}}})
};

// The channel's latest block, one sample per sample of the block.
class WaveformAudioFunctionShape : public AudioFunctionShape
{
public:
    void fillBufferFromChannel(const AudioDeviceChannel& audioChannel, qix::Float32Buffer& buffer) const override;

    QIX_CLASS(WaveformAudioFunctionShape, AudioFunctionShape, .attributes = {{"friendlyName", "\"Audio Waveform\""}})
};

// The channel's latest spectrum, from the lowest frequency to the highest.
class SpectrumAudioFunctionShape : public AudioFunctionShape
{
public:
    void fillBufferFromChannel(const AudioDeviceChannel& audioChannel, qix::Float32Buffer& buffer) const override;

    QIX_CLASS(SpectrumAudioFunctionShape, AudioFunctionShape, .attributes = {{"friendlyName", "\"Audio Spectrum\""}})
};

// The loudness of one band of one channel of the engine's audio device, as
// a percentage raised to `exponent`. Its link runs every frame.
class AudioSpectrumLinkSource : public LinkSource
{
public:
    qix::Percentage outputValue;
    qix::Boolean outputChannel;
    qix::BoundedPositiveInteger channel;
    AudioSpectrumExtractorMethod method;
    qix::PositiveReal exponent{1.0};
    AudioSpectrumExtractor extractor;

    void update(const FrameInformation& frame) override;
    qix::Class* getValueClass() const override;
    // The band value of the channel's spectrum; none without a channel, when
    // `outputValue` keeps its last value.
    qix::Object* getValue(const FrameInformation& frame) override;
    // Nothing writes into the sound.
    void setValue(const qix::Object& /*value*/) override {}

    QIX_CLASS(AudioSpectrumLinkSource, LinkSource,
              .members = {{QIX_MEMBER(outputValue), .readOnly = true, .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(outputChannel), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(channel), .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(method), .attributes = {{"default", "\"mean\""}}},
                          {QIX_MEMBER(exponent), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(extractor)}})
};
} // namespace kavel
