#include <Plugins/Control/ArtNet/ArtNetDeviceIdentifier.h>

#include <qix/core/VariableDependencies.h>

namespace kavel
{
bool ArtNetDeviceIdentifier::declareVariableDependencies(const qix::Object* variable,
                                                         qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &localInput || variable == &reuseLocalPort)
    {
        declarator.declare(const_cast<qix::Boolean*>(&receive));
        if (!receive.getValue())
            return false;
    }
    else if (variable == &remoteOutput || variable == &broadcast)
    {
        declarator.declare(const_cast<qix::Boolean*>(&send));
        if (!send.getValue())
            return false;
    }
    return DeviceIdentifier::declareVariableDependencies(variable, declarator);
}

juce::String ArtNetDeviceIdentifier::toString() const
{
    const juce::String sendPart = remoteOutput.host.getValue() == "255.255.255.255"
                                      ? "*:" + remoteOutput.port.toString()
                                      : remoteOutput.toString();
    const bool receiving = receive.getValue();
    const bool sending = send.getValue();
    if (receiving && sending)
        return localInput.toString() + "<->" + sendPart;
    if (receiving)
        return localInput.toString();
    if (sending)
        return sendPart;
    return "No sender/receiver";
}
} // namespace kavel
