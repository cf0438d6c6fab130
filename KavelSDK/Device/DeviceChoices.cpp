#include <KavelSDK/Device/DeviceChoices.h>

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/ClockDevice.h>
#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Device/VideoInputDevice.h>
#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Engine/Engine.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
namespace
{
EngineConfiguration* choiceEngineConfiguration(const qix::Object& choice)
{
    Engine* engine = findEngine(&choice);
    return engine != nullptr ? &engine->configuration : nullptr;
}

// The object at the path of member names from the object, none where a
// name is missing.
qix::Object* choiceVariableAtPath(qix::Object* object, std::initializer_list<const char*> path)
{
    for (const char* name : path)
    {
        if (object == nullptr)
            return nullptr;
        object = object->getVariableByName(name);
    }
    return object;
}
} // namespace

void AudioInputChannelChoice::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    EngineConfiguration* configuration = choiceEngineConfiguration(*this);
    const auto* device =
        configuration != nullptr ? dynamic_cast<const AudioDevice*>(configuration->audioInput.getDevice()) : nullptr;
    if (device == nullptr)
        return;
    for (qix::Object* element : device->inputChannels.getElements())
        if (const auto* channel = dynamic_cast<const AudioDeviceChannel*>(element))
            choices.add(channel->getName());
}

int AudioInputChannelChoice::getChannelIndex() const
{
    juce::StringArray channels;
    getChoices(channels);
    return channels.indexOf(getValue());
}

void ClockInputChoice::getChoices(juce::StringArray& choices) const
{
    const EngineConfiguration* configuration = choiceEngineConfiguration(*this);
    choices = configuration != nullptr ? configuration->clockInputs.getNames() : juce::StringArray();
}

juce::String ClockInputChoice::getChoiceLabel(const juce::String& choice) const
{
    if (choice.isEmpty())
        return "None";
    EngineConfiguration* configuration = choiceEngineConfiguration(*this);
    ClockInputConfiguration* chosen =
        configuration != nullptr ? configuration->clockInputs.findByName(choice) : nullptr;
    const Device* device = chosen != nullptr ? chosen->getDevice() : nullptr;
    return device != nullptr ? device->getFriendlyName() : juce::String();
}

ClockInputConfiguration* ClockInputChoice::getConfiguration() const
{
    const EngineConfiguration* configuration = choiceEngineConfiguration(*this);
    return configuration != nullptr ? configuration->clockInputs.findByName(getValue()) : nullptr;
}

ClockDevice* ClockInputChoice::getClockDevice() const
{
    ClockInputConfiguration* chosen = getConfiguration();
    return chosen != nullptr ? dynamic_cast<ClockDevice*>(chosen->getDevice()) : nullptr;
}

bool checkClockDeviceChoice(const ClockInputChoice& choice, bool required, qix::SuccessStatus& status)
{
    if (choice.getClockDevice() != nullptr)
        return true;
    if (choice.getValue().isNotEmpty())
    {
        status.setError("Could not find clock device " + choice.getValue());
        return false;
    }
    if (required)
    {
        status.setError("No configured clock");
        return false;
    }
    return true;
}

void GraphicsWindowChoice::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    choices.add(noOutput);
    if (const EngineConfiguration* configuration = choiceEngineConfiguration(*this))
        for (qix::Object* window : configuration->graphicsWindows.getElements())
            if (window != nullptr)
                choices.add(window->getFriendlyName());
}

bool GraphicsWindowChoice::isNoOutput() const
{
    return getValue().isEmpty() || getValue() == noOutput;
}

void VideoInputDeviceChoice::getChoices(juce::StringArray& choices) const
{
    const EngineConfiguration* configuration = choiceEngineConfiguration(*this);
    choices = configuration != nullptr ? getDeviceConfigurationNames(configuration->videoInputs) : juce::StringArray();
}

VideoInputDevice* VideoInputDeviceChoice::getVideoInputDevice() const
{
    const EngineConfiguration* configuration = choiceEngineConfiguration(*this);
    DeviceConfiguration* chosen =
        configuration != nullptr ? findDeviceConfigurationByName(configuration->videoInputs, getValue()) : nullptr;
    return chosen != nullptr ? dynamic_cast<VideoInputDevice*>(chosen->getDevice()) : nullptr;
}

void VideoOutputDeviceChoice::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    if (const EngineConfiguration* configuration = choiceEngineConfiguration(*this))
    {
        choices.addArray(getDeviceConfigurationNames(configuration->builtinVideoOutputs));
        choices.addArray(getDeviceConfigurationNames(configuration->additionalVideoOutputs));
    }
    collectRemoteOutputs(choices);
}

VideoOutputDeviceConfiguration* VideoOutputDeviceChoice::getConfiguration() const
{
    const EngineConfiguration* configuration = choiceEngineConfiguration(*this);
    if (configuration == nullptr)
        return nullptr;
    DeviceConfiguration* found = findDeviceConfigurationByName(configuration->builtinVideoOutputs, getValue());
    if (found == nullptr)
        found = findDeviceConfigurationByName(configuration->additionalVideoOutputs, getValue());
    return dynamic_cast<VideoOutputDeviceConfiguration*>(found);
}

VideoOutputDevice* VideoOutputDeviceChoice::getVideoOutputDevice() const
{
    VideoOutputDeviceConfiguration* chosen = getConfiguration();
    return chosen != nullptr ? dynamic_cast<VideoOutputDevice*>(chosen->getDevice()) : nullptr;
}

bool VideoOutputDeviceChoice::isRemoteOutput() const
{
    juce::StringArray remote;
    collectRemoteOutputs(remote);
    return remote.contains(getValue());
}

void VideoOutputDeviceChoice::collectRemoteOutputs(juce::StringArray& outputs) const
{
    const EngineConfiguration* configuration = choiceEngineConfiguration(*this);
    if (configuration == nullptr)
        return;
    for (qix::Object* element : configuration->network.getElements())
    {
        auto* networkConfiguration = dynamic_cast<DeviceConfiguration*>(element);
        Device* device = networkConfiguration != nullptr ? networkConfiguration->getDevice() : nullptr;
        qix::Object* description = choiceVariableAtPath(device, {"distantState", "description"});
        if (description == nullptr)
            continue;
        const qix::Object* machine = description->getVariableByName("machineName");
        const juce::String machineName = machine != nullptr ? machine->toString() : juce::String();
        outputs.add(machineName);
        const auto* remoteOutputs =
            dynamic_cast<const qix::ObjectOwnedVector*>(description->getVariableByName("videoOutputs"));
        if (remoteOutputs == nullptr)
            continue;
        for (qix::Object* remoteOutput : remoteOutputs->getElements())
        {
            const qix::Object* name = remoteOutput != nullptr ? remoteOutput->getVariableByName("name") : nullptr;
            outputs.add(machineName + " - " + (name != nullptr ? name->toString() : juce::String()));
        }
    }
}
} // namespace kavel
