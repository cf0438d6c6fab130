#include <Plugins/Audio/AudioFunctionShapes.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Engine/Engine.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
void copySamples(const qix::Float32Buffer& from, qix::Float32Buffer& to)
{
    const uint64_t count = from.getNumElements();
    to.resize(count, false);
    if (count > 0)
        std::copy_n(from.getData(), static_cast<size_t>(count), to.getData());
}
} // namespace

AudioDeviceChannel* findEngineAudioChannel(const Element& element, bool output, qix::BoundedPositiveInteger& channel)
{
    Engine* engine = element.getEngine();
    if (engine == nullptr)
        return nullptr;
    DeviceConfiguration& configuration = output ? static_cast<DeviceConfiguration&>(engine->configuration.audioOutput)
                                                : static_cast<DeviceConfiguration&>(engine->configuration.audioInput);
    auto* device = qix::Object::castTo<AudioDevice>(configuration.getDevice());
    if (device == nullptr)
        return nullptr;
    qix::OwnedVector<AudioDeviceChannel>& channels = output ? device->outputChannels : device->inputChannels;
    const int count = channels.size();
    if (count == 0)
        return nullptr;
    channel.setBound(static_cast<uint64_t>(count));
    return channels.getElement(channel.getValue());
}

uint64_t AudioFunctionShape::getChangeCount() const
{
    return static_cast<uint64_t>(std::max(0, getCurrentFrameNumber()));
}

void AudioFunctionShape::update(const FrameInformation& frame)
{
    BufferFunctionShape::update(frame);
    invalidateBuffer();
}

void AudioFunctionShape::fillBuffer(qix::Float32Buffer& buffer) const
{
    // The lookup keeps `channel` within the device's channels, which the
    // filling of the samples may change.
    auto& self = const_cast<AudioFunctionShape&>(*this);
    if (const AudioDeviceChannel* found = findEngineAudioChannel(*this, outputChannel.getValue(), self.channel))
        fillBufferFromChannel(*found, buffer);
    else
        buffer.resize(0, true);
}

void WaveformAudioFunctionShape::fillBufferFromChannel(const AudioDeviceChannel& audioChannel,
                                                       qix::Float32Buffer& buffer) const
{
    copySamples(audioChannel.waveform.values, buffer);
}

void SpectrumAudioFunctionShape::fillBufferFromChannel(const AudioDeviceChannel& audioChannel,
                                                       qix::Float32Buffer& buffer) const
{
    copySamples(audioChannel.spectrum.values, buffer);
}

void AudioSpectrumLinkSource::update(const FrameInformation& frame)
{
    requestLinkHostUpdate(*this);
    LinkSource::update(frame);
}

qix::Class* AudioSpectrumLinkSource::getValueClass() const
{
    return qix::Percentage::getStaticClass();
}

qix::Object* AudioSpectrumLinkSource::getValue(const FrameInformation& /*frame*/)
{
    AudioDeviceChannel* found = findEngineAudioChannel(*this, outputChannel.getValue(), channel);
    if (found == nullptr)
        return nullptr;
    if (extractor.audioChannel.get() != found)
        extractor.audioChannel.set(found, true);
    double band = 0.0;
    if (const AudioDeviceChannel* read = extractor.audioChannel.get())
    {
        const qix::Float32Buffer& spectrum = read->spectrum.values;
        band = extractor.getBandValue(spectrum.getData(), static_cast<int>(spectrum.getNumElements()),
                                      static_cast<int>(method.getValue()));
    }
    outputValue.setValue(std::clamp(std::pow(band, exponent.getValue()), 0.0, 1.0), true);
    return &outputValue;
}
} // namespace kavel
