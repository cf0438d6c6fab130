#include <KavelSDK/Device/AudioDevice.h>

#include <qix/core/ObjectImporter.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
const AudioDevice* owningAudioDevice(const qix::Object& value)
{
    return dynamic_cast<const AudioDevice*>(value.getOwner());
}

// The offered value nearest to v, the first of equally near ones; v itself
// when nothing is offered or the nearest is 0.
template <class Vector>
double nearestOfferedAudioValue(const Vector* offered, double v)
{
    if (offered == nullptr || offered->getNumElements() == 0)
        return v;
    bool found = false;
    double best = 0.0;
    double bestDistance = 0.0;
    for (int i = 0; i < static_cast<int>(offered->getNumElements()); ++i)
    {
        const auto* element = offered->getElement(i);
        if (element == nullptr)
            continue;
        const double candidate = element->getNumericValue();
        const double distance = std::abs(candidate - v);
        if (!found || distance < bestDistance)
        {
            found = true;
            best = candidate;
            bestDistance = distance;
        }
    }
    return found && best != 0.0 ? best : v;
}

// Whole rates are written without decimals, as the configurations write them.
juce::String audioRateText(double rate)
{
    if (std::isfinite(rate) && rate == std::floor(rate) && std::abs(rate) < 1.0e15)
        return juce::String(static_cast<juce::int64>(rate));
    return juce::String(rate);
}
} // namespace

int AudioDeviceBufferSize::getNumber() const
{
    return getValue().getIntValue();
}

void AudioDeviceBufferSize::setNumber(int size, bool notify)
{
    setValue(juce::String(size), notify);
}

int AudioDeviceBufferSize::getEffectiveValue() const
{
    const AudioDevice* device = owningAudioDevice(*this);
    const int v = getNumber();
    const double nearest =
        nearestOfferedAudioValue(device != nullptr ? &device->availableBufferSizes : nullptr, static_cast<double>(v));
    return static_cast<int>(nearest);
}

void AudioDeviceBufferSize::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    if (const AudioDevice* device = owningAudioDevice(*this))
        for (int i = 0; i < static_cast<int>(device->availableBufferSizes.getNumElements()); ++i)
            if (const auto* size = device->availableBufferSizes.getElement(i))
                choices.add(juce::String(size->getValue()));
}

bool AudioDeviceBufferSize::load(qix::ObjectImporter& importer)
{
    const qix::State& state = importer.getCurrentState();
    if (state.getKind() != qix::State::Kind::Integer)
        return ConfigurableString::load(importer);
    setValue(juce::String(state.getInteger()), true);
    return true;
}

double AudioDeviceSampleRate::getNumber() const
{
    return getValue().getDoubleValue();
}

void AudioDeviceSampleRate::setNumber(double rate, bool notify)
{
    setValue(audioRateText(rate), notify);
}

double AudioDeviceSampleRate::getEffectiveValue() const
{
    const AudioDevice* device = owningAudioDevice(*this);
    return nearestOfferedAudioValue(device != nullptr ? &device->availableSampleRates : nullptr, getNumber());
}

void AudioDeviceSampleRate::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    if (const AudioDevice* device = owningAudioDevice(*this))
        for (int i = 0; i < static_cast<int>(device->availableSampleRates.getNumElements()); ++i)
            if (const auto* rate = device->availableSampleRates.getElement(i))
                choices.add(audioRateText(rate->getValue()));
}

bool AudioDeviceSampleRate::load(qix::ObjectImporter& importer)
{
    const qix::State& state = importer.getCurrentState();
    if (state.getKind() != qix::State::Kind::Real)
        return ConfigurableString::load(importer);
    setValue(audioRateText(state.getReal()), true);
    return true;
}

void AudioDevice::addToCallbackList(AudioDeviceCallback* callback)
{
    if (callback == nullptr)
        return;
    const juce::ScopedLock sl(callbackLock);
    callbacks.push_back(callback);
}

void AudioDevice::removeFromCallbackList(AudioDeviceCallback* callback)
{
    const juce::ScopedLock sl(callbackLock);
    const auto found = std::find(callbacks.begin(), callbacks.end(), callback);
    if (found != callbacks.end())
        callbacks.erase(found);
}

bool AudioDeviceClient::setAudioDevice(AudioDevice* device)
{
    AudioDevice* current = audioDevice.get();
    if (device != current)
    {
        if (current != nullptr)
            current->removeCallback(this);
        audioDevice.set(nullptr, false);
        if (device != nullptr)
        {
            device->addCallback(this);
            audioDevice.set(device, false);
        }
    }
    return audioDevice.get() != nullptr;
}

void AudioDeviceClient::detachFromAudioDevice()
{
    if (AudioDevice* current = audioDevice.get())
    {
        current->removeCallback(this);
        audioDevice.set(nullptr, false);
    }
}
} // namespace kavel
