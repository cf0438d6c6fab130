#include <KavelSDK/Engine/EngineDevices.h>

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/Device.h>
#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Engine/EngineConfiguration.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/core/ExecutionContext.h>

#include <set>
#include <vector>

namespace kavel
{
namespace
{
// The indices of the names among the channels; names the device lacks are
// left out.
std::vector<int> engineDevicesChannelIndices(const qix::ObjectOwnedVector& deviceChannels,
                                             const std::vector<juce::String>& names)
{
    std::set<int> indices;
    for (const juce::String& name : names)
        for (int i = 0; i < deviceChannels.size(); ++i)
            if (const auto* channel = dynamic_cast<const AudioDeviceChannel*>(deviceChannels.getElement(i)))
                if (channel->getName() == name)
                {
                    indices.insert(i);
                    break;
                }
    return {indices.begin(), indices.end()};
}
} // namespace

Device* EngineDevices::findDevice(const DeviceIdentifier& identifier) const
{
    for (qix::Object* element : devices.getElements())
        if (auto* device = dynamic_cast<Device*>(element))
            if (qix::Object::areEqual(device->getIdentifier(), &identifier))
                return device;
    return nullptr;
}

void EngineDevices::selectAudioChannels(Device& device, const DeviceConfiguration& deviceConfiguration)
{
    auto* audioDevice = dynamic_cast<AudioDevice*>(&device);
    if (audioDevice == nullptr)
        return;
    // A configuration of another kind that names an audio device (a clock
    // input of an audio clock) selects no channel.
    std::vector<int> inputs;
    std::vector<int> outputs;
    if (const auto* audioConfiguration = dynamic_cast<const AudioDeviceConfiguration*>(&deviceConfiguration))
    {
        const std::vector<juce::String> names = audioConfiguration->channels.getStrings();
        if (dynamic_cast<const AudioInputConfiguration*>(audioConfiguration) != nullptr)
            inputs = engineDevicesChannelIndices(audioDevice->inputChannels, names);
        else
            outputs = engineDevicesChannelIndices(audioDevice->outputChannels, names);
    }
    audioDevice->setActiveChannels(inputs, outputs);
}

Device* EngineDevices::createDevice(qix::ExecutionContext& context, const DeviceIdentifier& identifier,
                                    DeviceConfiguration* deviceConfiguration)
{
    const qix::ExecutionContextScope scope(context, "Creating device " + identifier.toString());
    DeviceFactory* factory = DeviceFactories::getInstance().findByName(identifier.getFactoryName());
    if (factory == nullptr)
    {
        context.error("Devices of type " + identifier.getFactoryName() + " are unavailable");
        return nullptr;
    }
    const qix::Ref<Device> created = factory->createDevice(identifier);
    if (!created)
    {
        context.error("Could not create device " + factory->getFriendlyName());
        return nullptr;
    }
    Device* device = created.get();
    devices.append(device, false);

    if (deviceConfiguration != nullptr)
    {
        deviceConfiguration->resolveDevice();
        if (deviceConfiguration->needsDefaultDeviceVariables(*device))
            deviceConfiguration->storeDefaultDeviceVariables(*device);
        selectAudioChannels(*device, *deviceConfiguration);
        deviceConfiguration->applyDeviceVariables(*device, context);
    }
    device->callInitialize();
    return device;
}

void EngineDevices::applyConfiguration(qix::ExecutionContext& context)
{
    const std::vector<DeviceConfiguration*> configurations = configuration.collectDeviceConfigurations();
    const auto isConfigured = [&configurations](const Device& device) {
        const DeviceIdentifier* identifier = device.getIdentifier();
        if (identifier == nullptr)
            return false;
        for (const DeviceConfiguration* candidate : configurations)
            if (qix::Object::areEqual(identifier, &candidate->getIdentifier()))
                return true;
        return false;
    };

    bool devicesChanged = false;
    // A copy: removing walks the list being changed otherwise.
    const std::vector<qix::Object*> current = devices.getElements();
    for (qix::Object* element : current)
    {
        auto* device = dynamic_cast<Device*>(element);
        if (device != nullptr && isConfigured(*device))
            continue;
        const qix::ExecutionContextScope scope(
            context, "Deleting device " + (element != nullptr ? element->getFriendlyName() : juce::String()));
        // Held until it is out of the list and de-initialised.
        const qix::Ref<qix::Object> keep(element);
        if (device != nullptr)
            device->callDeinitialize();
        devices.remove(element, false);
        devicesChanged = true;
    }

    for (DeviceConfiguration* candidate : configurations)
    {
        if (findDevice(candidate->getIdentifier()) != nullptr)
            continue;
        if (createDevice(context, candidate->getIdentifier(), candidate) != nullptr)
            devicesChanged = true;
    }

    if (devicesChanged)
        devices.changed();
    // Settled now: what the application itself changed in the configurations
    // asks for nothing more.
    devicesNeedApplying = false;
}

void EngineDevices::deinitializeAll()
{
    for (qix::Object* element : std::vector<qix::Object*>(devices.getElements()))
        if (auto* device = dynamic_cast<Device*>(element))
            device->callDeinitialize();
    devices.clear(true);
    DeviceFactories& factories = DeviceFactories::getInstance();
    for (int i = 0; i < factories.getSize(); ++i)
        if (DeviceFactory* factory = factories.get(i))
            factory->deinitialize();
}
} // namespace kavel
