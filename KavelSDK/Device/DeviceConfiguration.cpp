#include <KavelSDK/Device/DeviceConfiguration.h>

#include <KavelSDK/Device/AudioDeviceInformation.h>
#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Engine/Engine.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/ObjectExporter.h>
#include <qix/core/ObjectImporter.h>
#include <qix/core/VariableDependencies.h>

#include <algorithm>

namespace kavel
{
namespace
{
// The number of variables every device has: the device's own start after them.
int numBaseDeviceVariables()
{
    const qix::Class* deviceClass = Device::getStaticClass();
    return deviceClass != nullptr ? deviceClass->getNumVariables() : 0;
}

bool hasOwnDeviceVariables(const Device& device)
{
    return device.getNumVariables() > numBaseDeviceVariables();
}

bool holdsRecordedState(const qix::StateObject& recorded)
{
    const qix::StatePtr& state = recorded.getState();
    return state != nullptr && state->getKind() != qix::State::Kind::Void;
}

// The variable of the device through which a change of `origin` reached it,
// none when the device itself changed or the origin lies elsewhere.
int deviceVariableIndexOfChange(const Device& device, const qix::Object* origin)
{
    const qix::Object* child = origin;
    for (int depth = 0; child != nullptr && depth < maxOwnerDepth; ++depth)
    {
        const qix::Object* owner = child->getOwner();
        if (owner == &device)
            return device.getVariableIndex(child);
        child = owner;
    }
    return -1;
}
} // namespace

DeviceConfiguration::DeviceConfiguration(const juce::String& initialName, const juce::String& defaultIdentifierText)
    : NameableObject(initialName), defaultIdentifier(defaultIdentifierText, defaultIdentifierText)
{
    deviceIdentifier.setFlag(PropagateChildrenChanges);
}

DeviceConfiguration::~DeviceConfiguration()
{
    unobserveAll();
}

const DeviceIdentifier& DeviceConfiguration::getIdentifier() const
{
    if (const DeviceIdentifier* chosen = deviceIdentifier.get())
        return *chosen;
    return getDefaultIdentifier();
}

qix::ObjectOwnedVector* DeviceConfiguration::findEngineDevices() const
{
    Engine* engine = findEngine(this);
    return engine != nullptr ? &engine->devices : nullptr;
}

Device* DeviceConfiguration::resolveDevice()
{
    Engine* engine = findEngine(this);
    Device* device = engine != nullptr ? engine->findDevice(getIdentifier()) : nullptr;
    devicePointer.set(device, true);
    return device;
}

Device* DeviceConfiguration::getDevice()
{
    if (Device* device = devicePointer.get())
        return device;
    return resolveDevice();
}

bool DeviceConfiguration::needsDefaultDeviceVariables(const Device& device) const
{
    return hasOwnDeviceVariables(device) && !holdsRecordedState(deviceVariables);
}

void DeviceConfiguration::storeDefaultDeviceVariables(const Device& device)
{
    storeVariables(device, true);
}

void DeviceConfiguration::storeDeviceVariables(const Device& device)
{
    storeVariables(device, false);
}

void DeviceConfiguration::storeVariables(const Device& device, bool defaults)
{
    const qix::Class* deviceClass = device.getClass();
    if (deviceClass == nullptr)
        return;
    qix::Object* prototype = defaults ? const_cast<qix::Class*>(deviceClass)->getPrototype() : nullptr;
    const auto valueOf = [&](int index) -> const qix::Object* {
        if (prototype != nullptr)
            if (const qix::Object* value = prototype->getVariable(index))
                return value;
        return device.getVariable(index);
    };

    // Stored values are not objects of a space: they carry no uids.
    qix::StateObjectExporter exporter(qix::ExportNoUids);
    const int muteIndex = device.getVariableIndex(&device.mute);
    if (const qix::VariableSignature* declaration = deviceClass->getVariableDeclaration(muteIndex))
        if (const qix::Object* value = valueOf(muteIndex))
            exporter.exportDeclaredVariable(*declaration, *value);
    for (int i = numBaseDeviceVariables(); i < deviceClass->getNumVariables(); ++i)
    {
        const qix::VariableSignature* declaration = deviceClass->getVariableDeclaration(i);
        const qix::Object* value = valueOf(i);
        if (declaration == nullptr || value == nullptr || (declaration->readOnly && !defaults))
            continue;
        exporter.exportVariable(declaration->name, *value);
    }
    deviceVariables.setState(exporter.getRootState(), true);
}

bool DeviceConfiguration::applyDeviceVariables(Device& device)
{
    return applyDeviceVariables(device, qix::getCurrentExecutionContext());
}

bool DeviceConfiguration::applyDeviceVariables(Device& device, qix::ExecutionContext& context)
{
    if (!hasOwnDeviceVariables(device) || !holdsRecordedState(deviceVariables))
        return true;
    // Held here: storing the device's edits replaces the recorded state while
    // it is read.
    const qix::StatePtr recorded = deviceVariables.getState();
    if (recorded->getKind() != qix::State::Kind::Variables)
        return false;
    qix::ObjectImporter importer(context, recorded, device.getSpace());
    bool everyEntryImported = true;
    for (int i = 0; i < recorded->getNumVariables(); ++i)
    {
        const juce::String& name = recorded->getVariableEntry(i).name;
        const int index = device.findVariableIndex(name);
        qix::Object* variable = index >= 0 ? device.getVariable(index) : nullptr;
        if (variable == nullptr)
        {
            importer.sendUnknownVariableWarning(getClassName(), name);
            everyEntryImported = false;
            continue;
        }
        const qix::VariableSignature* declaration = device.getVariableDeclaration(index);
        if (declaration == nullptr || declaration->readOnly)
            continue;
        if (!importer.importVariableAt(i, *variable))
            everyEntryImported = false;
    }
    return everyEntryImported;
}

void DeviceConfiguration::variableChanged(qix::Object* variable, qix::Object* origin)
{
    NameableObject::variableChanged(variable, origin);
    if (variable == &deviceIdentifier)
    {
        const Device* live = devicePointer.get();
        if (live == nullptr || !qix::Object::areEqual(live->getIdentifier(), deviceIdentifier.get()))
            resolveDevice();
        return;
    }
    if (variable == &devicePointer)
    {
        qix::ObjectOwnedVector* devices = findEngineDevices();
        if (devices != nullptr)
        {
            unobserveAllExcept(devices);
            if (!isObserving(devices))
                observe(devices);
        }
        else
            unobserveAll();
        Device* device = devicePointer.get();
        if (device != nullptr)
            observe(device);
        onDeviceChanged(device, true);
    }
}

void DeviceConfiguration::attachVariables()
{
    NameableObject::attachVariables();
    if (qix::ObjectOwnedVector* devices = findEngineDevices())
        observe(devices);
    if (Device* device = devicePointer.get())
        observe(device);
    else
        resolveDevice();
}

void DeviceConfiguration::detachVariables()
{
    // The list may already be gone with its engine: then nothing observes it.
    if (qix::ObjectOwnedVector* devices = findEngineDevices())
        unobserve(devices);
    NameableObject::detachVariables();
}

bool DeviceConfiguration::declareVariableDependencies(const qix::Object* variable,
                                                      qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &deviceVariables)
        return true;
    return NameableObject::declareVariableDependencies(variable, declarator);
}

void DeviceConfiguration::objectChanged(qix::Object* observed, qix::Object* origin)
{
    if (Device* device = devicePointer.get(); device != nullptr && observed == device)
    {
        const qix::VariableSignature* declaration =
            device->getVariableDeclaration(deviceVariableIndexOfChange(*device, origin));
        if (declaration != nullptr && !declaration->readOnly)
            storeDeviceVariables(*device);
        return;
    }
    if (observed != nullptr && observed == findEngineDevices())
        resolveDevice();
}

AudioDeviceConfiguration::AudioDeviceConfiguration(const juce::String& initialName)
    : DeviceConfiguration(initialName, "Null Audio")
{
    channels.setFlag(PropagateChildrenChanges);
}

void AudioDeviceConfiguration::variableChanged(qix::Object* variable, qix::Object* origin)
{
    DeviceConfiguration::variableChanged(variable, origin);
    if (variable == &deviceIdentifier)
        updateChannels();
}

void AudioDeviceConfiguration::updateChannels()
{
    const auto* information = deviceIdentifier.get() != nullptr ? dynamic_cast<const AudioDeviceInformation*>(
                                  DeviceFactories::getInstance().getDeviceInformation(*deviceIdentifier.get()))
                                                                : nullptr;
    if (information == nullptr)
    {
        if (!channels.isEmpty())
            channels.clear(true);
        return;
    }
    const qix::StringVector& offered = listsInputChannels() ? information->inputChannels : information->outputChannels;
    channels.setStrings(offered.getStrings(), true);
}

bool VideoOutputDeviceConfiguration::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    qix::Object* variable = getVariableByName(name);
    return variable == nullptr || importer.importVariable(name, *variable);
}

DeviceConfiguration* findDeviceConfigurationByName(const qix::ObjectOwnedVector& configurations,
                                                   const juce::String& name)
{
    for (qix::Object* element : configurations.getElements())
        if (auto* configuration = dynamic_cast<DeviceConfiguration*>(element))
            if (configuration->getName() == name)
                return configuration;
    return nullptr;
}

juce::StringArray getDeviceConfigurationNames(const qix::ObjectOwnedVector& configurations)
{
    juce::StringArray names;
    for (qix::Object* element : configurations.getElements())
        if (const auto* configuration = dynamic_cast<const DeviceConfiguration*>(element))
            names.add(configuration->getName());
    return names;
}

ControlInputConfiguration* ControlInputsConfiguration::findByDeviceUid(uint64_t uid) const
{
    const Engine* engine = findEngine(this);
    if (engine == nullptr)
        return nullptr;
    for (qix::Object* element : getElements())
        if (auto* input = dynamic_cast<ControlInputConfiguration*>(element))
            if (const Device* device = engine->findDevice(input->getIdentifier());
                device != nullptr && device->getUid() == uid)
                return input;
    return nullptr;
}

std::vector<ControlDevice*> ControlInputsConfiguration::collectControlDevices(const Engine& engine,
                                                                              const juce::String& name) const
{
    std::vector<ControlDevice*> devices;
    for (qix::Object* element : getElements())
    {
        const auto* input = dynamic_cast<const DeviceConfiguration*>(element);
        if (input == nullptr || (name.isNotEmpty() && input->getName() != name))
            continue;
        auto* device = dynamic_cast<ControlDevice*>(engine.findDevice(input->getIdentifier()));
        if (device != nullptr && std::find(devices.begin(), devices.end(), device) == devices.end())
            devices.push_back(device);
        // A name picks the first input of that name only.
        if (name.isNotEmpty())
            break;
    }
    return devices;
}
} // namespace kavel
