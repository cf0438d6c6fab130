#pragma once

#include <qix/Integer.h>
#include <qix/Number.h>
#include <qix/Program.h>
#include <qix/StringObject.h>
#include <qix/SuccessStatus.h>

namespace qix
{
// A host name or address text.
class HostIdentifier : public StringObject
{
    QIX_OBJECT(HostIdentifier)

public:
    HostIdentifier() = default;
    explicit HostIdentifier(const juce::String& text) : StringObject(text) {}
};

// A remote host and port.
class NetworkAddress : public Object
{
    QIX_OBJECT(NetworkAddress)

public:
    NetworkAddress();

    HostIdentifier host;
    StrictlyPositiveInteger port;

    // The host, ":" and the port ("10.0.0.2:5186"; ":5186" without a host).
    juce::String toString() const override;
};

// One of the machine's IPv4 addresses, or "0.0.0.0" for all of them.
class LocalIp : public ConfigurableString
{
    QIX_OBJECT(LocalIp)

public:
    LocalIp() = default;
    explicit LocalIp(const juce::String& text) : ConfigurableString(text) {}

    // "0.0.0.0", then the address of every interface in the system's order.
    void getChoices(juce::StringArray& choices) const override;
    juce::String getChoiceLabel(const juce::String& choice) const override;
};

// A local address and port to listen on.
class LocalNetworkAddress : public Object
{
    QIX_OBJECT(LocalNetworkAddress)

public:
    LocalNetworkAddress();

    LocalIp localIp;
    StrictlyPositiveInteger localPort;

    // The address, or "Any" for all of them, then ":" and the port.
    juce::String toString() const override;
};

// Another machine running the program, as seen over the network.
class NetworkMachine : public Object
{
    QIX_OBJECT(NetworkMachine)

public:
    NetworkMachine();

    NetworkAddress address;
    ActivationState activation;
    StringObject programName;
    SoftwareVersion programSoftwareVersion;
    StringObject machineLabel;
    SuccessStatus connectionStatus;
    Boolean connected;
};
} // namespace qix
