#include <KavelSDK/Device/ControllerIdentifier.h>

#include <qix/core/ObjectImporter.h>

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
} // namespace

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
