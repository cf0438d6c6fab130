#include <KavelSDK/Device/ControllerIdentifier.h>

#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/DeviceConfiguration.h>
#include <KavelSDK/Engine/Engine.h>

#include <qix/core/ObjectImporter.h>
#include <qix/values/SuccessStatus.h>

namespace kavel
{
namespace
{
// " [Network n]" for any network but the first, empty for the first.
juce::String artNetNetworkSuffix(const qix::PositiveInteger8Bits& network)
{
    if (network.getValue() == 0)
        return {};
    return " [Network " + network.toString() + "]";
}

// The class of identifiers the choice is asked for: that of the nearest
// controller identifier among its owners, none outside one.
const qix::Class* controlInputChoiceFilterClass(const ControlInputChoice& choice)
{
    int depth = 0;
    for (const qix::Object* owner = choice.getOwner(); owner != nullptr && depth < maxOwnerDepth;
         owner = owner->getOwner(), ++depth)
        if (dynamic_cast<const ControllerIdentifier*>(owner) != nullptr)
            return owner->getClass();
    return nullptr;
}

// The control device the engine runs for the configuration, none when it
// runs none or another kind of device.
ControlDevice* controlInputChoiceDeviceOf(const Engine& engine, const DeviceConfiguration& configuration)
{
    return dynamic_cast<ControlDevice*>(engine.findDevice(configuration.getIdentifier()));
}
} // namespace

void ControlInputChoice::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    const Engine* engine = getEngine();
    if (engine == nullptr)
        return;
    choices.add(engine->midiFilesControlDevice.getFriendlyName());
    const qix::Class* filter = controlInputChoiceFilterClass(*this);
    for (qix::Object* element : engine->configuration.controlInputs.getElements())
    {
        const auto* input = dynamic_cast<const DeviceConfiguration*>(element);
        if (input == nullptr)
            continue;
        if (filter != nullptr)
        {
            const ControlDevice* device = controlInputChoiceDeviceOf(*engine, *input);
            const qix::Class* accepted = device != nullptr ? device->getControllerIdentifierClass() : nullptr;
            if (accepted == nullptr || !filter->inheritsFrom(accepted))
                continue;
        }
        choices.add(input->getName());
    }
}

Engine* ControlInputChoice::getEngine() const
{
    return findEngine(this);
}

ControlDevice* ControlInputChoice::getControlDevice() const
{
    Engine* engine = getEngine();
    if (engine == nullptr)
        return nullptr;
    if (getValue() == engine->midiFilesControlDevice.getFriendlyName())
        return &engine->midiFilesControlDevice;
    const DeviceConfiguration* input = engine->configuration.controlInputs.findByName(getValue());
    return input != nullptr ? controlInputChoiceDeviceOf(*engine, *input) : nullptr;
}

bool ControlInputChoice::check(qix::SuccessStatus& status) const
{
    if (getValue().isEmpty())
    {
        status.setError("Control Input not set");
        return false;
    }
    const Engine* engine = getEngine();
    if (engine == nullptr)
    {
        status.setError("No Engine");
        return false;
    }
    if (getValue() == engine->midiFilesControlDevice.getFriendlyName()
        || engine->configuration.controlInputs.findByName(getValue()) != nullptr)
        return true;
    status.setError("Unknown Control Input " + getValue());
    return false;
}

ControlDevice* ControllerIdentifier::getDevice()
{
    if (resolved)
        if (auto* live = dynamic_cast<ControlDevice*>(resolvedDevice.get()))
            return live;
    ControlDevice* found = deviceChoice.getControlDevice();
    resolvedDevice.set(found, true);
    resolved = true;
    return found;
}

void ControllerIdentifier::resetDevice()
{
    resolved = false;
    resolvedDevice.set(nullptr, true);
}

bool ControllerIdentifier::isCompatibleWithDevice()
{
    const ControlDevice* device = getDevice();
    if (device == nullptr)
        return true;
    const qix::Class* accepted = device->getControllerIdentifierClass();
    if (accepted == nullptr)
        return true;
    const qix::Class* mine = getClass();
    return mine != nullptr && mine->inheritsFrom(accepted);
}

bool ControllerIdentifier::checkValidity(qix::SuccessStatus& status)
{
    if (!deviceChoice.check(status))
        return false;
    if (!isCompatibleWithDevice())
    {
        status.setError("Device is not compatible with specified controller");
        return false;
    }
    return true;
}

void ControllerIdentifier::variableChanged(qix::Object* variable, qix::Object* origin)
{
    qix::Object::variableChanged(variable, origin);
    if (variable != &deviceChoice)
        return;
    resetDevice();
}

bool ControllerIdentifier::matches(const ControllerIdentifier& a, const ControllerIdentifier& b)
{
    if (&a == &b)
        return true;
    if (a.getClass() != b.getClass())
        return false;
    const int n = a.getNumVariables();
    for (int i = 0; i < n; ++i)
    {
        const qix::Object* va = a.getVariable(i);
        if (va == &a.deviceChoice)
            continue;
        if (!qix::Object::areEqual(va, b.getVariable(i)))
            return false;
    }
    return true;
}

MidiControllerIdentifier::MidiControllerIdentifier(int64_t kindValue, int channelNumber, int controllerNumber)
{
    kind.setValue(kindValue);
    channel.setValue(channelNumber);
    controller.setValue(controllerNumber);
}

qix::Class* MidiControllerIdentifier::getValueClass() const
{
    if (kind.getValue() == MidiMessageKind::pitchBend)
        return qix::PositiveInteger14Bits::getStaticClass();
    return qix::PositiveInteger7Bits::getStaticClass();
}

juce::String MidiControllerIdentifier::toString() const
{
    return "Channel " + channel.toString() + " - " + kind.getDisplayText() + " " + controller.toString();
}

DmxControllerIdentifier::DmxControllerIdentifier(int channelNumber)
{
    channel.setValue(channelNumber);
}

qix::Class* DmxControllerIdentifier::getValueClass() const
{
    return qix::PositiveInteger8Bits::getStaticClass();
}

bool DmxControllerIdentifier::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "controller")
        return importer.importVariable(name, channel);
    return ControllerIdentifier::loadVariable(importer, name);
}

ArtNetControllerIdentifier::ArtNetControllerIdentifier(int networkNumber, int universeNumber, int channelNumber)
    : DmxControllerIdentifier(channelNumber)
{
    network.setValue(networkNumber);
    universe.setValue(universeNumber);
}

juce::String ArtNetControllerIdentifier::toString() const
{
    const juce::String shownChannel = channel.toString();
    const int shown = shownChannel.getIntValue();
    const char* zeros = shown < 10 ? "00" : (shown < 100 ? "0" : "");
    return universe.toString() + "." + zeros + shownChannel + artNetNetworkSuffix(network);
}

bool ArtNetControllerIdentifier::loadVariable(qix::ObjectImporter& importer, const juce::String& name)
{
    if (name == "subNet")
        return importer.importVariable(name, network);
    return DmxControllerIdentifier::loadVariable(importer, name);
}

ArtNetUniverseIdentifier::ArtNetUniverseIdentifier(int networkNumber, int universeNumber)
{
    network.setValue(networkNumber);
    universe.setValue(universeNumber);
}

qix::Class* ArtNetUniverseIdentifier::getValueClass() const
{
    return qix::findClass("UInt8Buffer");
}

juce::String ArtNetUniverseIdentifier::toString() const
{
    return "Universe: " + universe.toString() + artNetNetworkSuffix(network);
}
} // namespace kavel
