#include <qix/NetworkAddress.h>

#include <platform/Network.h>

namespace qix
{
juce::String NetworkAddress::toString() const
{
    return host.getValue() + ":" + port.toString();
}

void LocalIp::getChoices(juce::StringArray& choices) const
{
    choices.clear();
    choices.add("0.0.0.0");
    for (const auto& address : platform::getIPv4Addresses())
        choices.add(juce::String(address));
}

juce::String LocalIp::getChoiceLabel(const juce::String& choice) const
{
    if (choice == "0.0.0.0")
        return "(Any)";
    if (choice == "127.0.0.1")
        return "(Local Host)";
    return {};
}

juce::String LocalNetworkAddress::toString() const
{
    const juce::String& ip = localIp.getValue();
    return (ip == "0.0.0.0" ? juce::String("Any") : ip) + ":" + localPort.toString();
}
} // namespace qix
