#pragma once

#include <KavelSDK/Device/DeviceIdentifier.h>

#include <qix/values/NetworkAddress.h>

namespace kavel
{
// Where an Art-Net device receives from and where it sends to. Only
// declared: nothing reads or writes Art-Net.
class ArtNetDeviceIdentifier : public DeviceIdentifier
{
public:
    ArtNetDeviceIdentifier() = default;

    qix::Boolean receive{true};
    qix::LocalNetworkAddress localInput;
    qix::Boolean reuseLocalPort{false};
    qix::Boolean send{true};
    qix::NetworkAddress remoteOutput;
    qix::Boolean broadcast{true};

    // The receiving side's settings are editable only while it receives,
    // the sending side's only while it sends.
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    // "<local input><-><remote output>" for both ways, one side alone
    // otherwise, "No sender/receiver" for neither; a remote host of
    // "255.255.255.255" reads "*:" and the port.
    juce::String toString() const override;

    QIX_CLASS(ArtNetDeviceIdentifier, DeviceIdentifier,
              .members = {{QIX_MEMBER(receive), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(localInput)},
                          {QIX_MEMBER(reuseLocalPort), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(send), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(remoteOutput)},
                          {QIX_MEMBER(broadcast), .attributes = {{"default", "True"}}}})
};
} // namespace kavel
