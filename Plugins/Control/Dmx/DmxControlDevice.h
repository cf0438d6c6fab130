#pragma once

#include <KavelSDK/Device/ControlDevice.h>

namespace kavel
{
// The base of DMX control devices, for the identifiers that name their
// channels. No device of it exists: nothing reads or writes DMX.
class DmxControlDevice : public ControlDevice
{
public:
    DmxControlDevice() = default;
    explicit DmxControlDevice(const DeviceIdentifier& deviceIdentifier) : ControlDevice(deviceIdentifier) {}

    QIX_CLASS(DmxControlDevice, ControlDevice, .abstract = true,
              .attributes = {{"controllerIdentifier", "DmxControllerIdentifier"}})
};
} // namespace kavel
