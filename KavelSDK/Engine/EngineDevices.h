#pragma once

#include <qix/core/Object.h>

namespace qix
{
class ExecutionContext;
class ObjectOwnedVector;
} // namespace qix

namespace kavel
{
class Device;
class DeviceConfiguration;
class DeviceIdentifier;
class EngineConfiguration;

// Keeps the engine's devices in line with the device configurations of its
// configuration: devices no configuration names any more go, missing ones
// are made through the registered factories. Used on the rendering thread
// only.
class EngineDevices
{
public:
    EngineDevices(EngineConfiguration& engineConfiguration, qix::ObjectOwnedVector& engineDevices)
        : configuration(engineConfiguration), devices(engineDevices)
    {
    }

    // A new device for the identifier, appended to the devices and, for a
    // configuration, given its recorded settings before it is initialised;
    // none after an error told to the context.
    Device* createDevice(qix::ExecutionContext& context, const DeviceIdentifier& identifier,
                         DeviceConfiguration* deviceConfiguration);
    // Deletes the devices no configuration names and creates the missing
    // ones; a creation that failed is tried again at the next call.
    void applyConfiguration(qix::ExecutionContext& context);
    // At stop: every device de-initialised and dropped, then every factory
    // de-initialised.
    void deinitializeAll();

    // Set by edits of the device configurations; the next update applies
    // them.
    bool devicesNeedApplying = false;

private:
    EngineConfiguration& configuration;
    qix::ObjectOwnedVector& devices;

    Device* findDevice(const DeviceIdentifier& identifier) const;
    static void selectAudioChannels(Device& device, const DeviceConfiguration& deviceConfiguration);
};
} // namespace kavel
