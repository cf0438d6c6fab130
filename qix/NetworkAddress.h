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
public:
    HostIdentifier() = default;
    explicit HostIdentifier(const juce::String& text) : StringObject(text) {}

    QIX_CLASS(HostIdentifier, StringObject)
};

// A remote host and port.
class NetworkAddress : public Object
{
public:
    HostIdentifier host;
    StrictlyPositiveInteger port;

    // The host, ":" and the port ("10.0.0.2:5186"; ":5186" without a host).
    juce::String toString() const override;

    QIX_CLASS(NetworkAddress, Object,
              .members = {{QIX_MEMBER(host)}, {QIX_MEMBER(port), .attributes = {{"maximum", "65535"}}}})
};

// One of the machine's IPv4 addresses, or "0.0.0.0" for all of them.
class LocalIp : public ConfigurableString
{
public:
    LocalIp() = default;
    explicit LocalIp(const juce::String& text) : ConfigurableString(text) {}

    // "0.0.0.0", then the address of every interface in the system's order.
    void getChoices(juce::StringArray& choices) const override;
    juce::String getChoiceLabel(const juce::String& choice) const override;

    QIX_CLASS(LocalIp, ConfigurableString)
};

// A local address and port to listen on.
class LocalNetworkAddress : public Object
{
public:
    LocalIp localIp;
    StrictlyPositiveInteger localPort;

    // The address, or "Any" for all of them, then ":" and the port.
    juce::String toString() const override;

    QIX_CLASS(LocalNetworkAddress, Object,
              .members = {{QIX_MEMBER(localIp)}, {QIX_MEMBER(localPort), .attributes = {{"maximum", "65535"}}}})
};

// Another machine running the program, as seen over the network.
class NetworkMachine : public Object
{
public:
    NetworkAddress address;
    ActivationState activation;
    StringObject programName;
    SoftwareVersion programSoftwareVersion;
    StringObject machineLabel;
    SuccessStatus connectionStatus;
    Boolean connected;

    QIX_CLASS(NetworkMachine, Object,
              .members = {{QIX_MEMBER(address)},
                          {QIX_MEMBER(activation)},
                          {QIX_MEMBER(programName), .readOnly = true},
                          {QIX_MEMBER(programSoftwareVersion), .readOnly = true},
                          {QIX_MEMBER(machineLabel), .readOnly = true},
                          {QIX_MEMBER(connectionStatus), .readOnly = true},
                          {QIX_MEMBER(connected), .readOnly = true}})
};
} // namespace qix
