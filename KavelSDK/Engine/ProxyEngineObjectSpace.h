#pragma once

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/Device.h>

#include <qix/core/DynamicProxy.h>
#include <qix/state/ObjectSpace.h>

namespace kavel
{
// Devices of another engine, represented but never run: a proxy reports the
// device's class and carries every member that class declares, so that the
// device's state loads, shows, edits, saves and mirrors as the real device's
// would, but it opens nothing and starts no thread. It never initialises.
class DeviceProxy : public qix::DynamicProxy<Device>
{
public:
    ~DeviceProxy() override;
    bool initialize() override { return false; }
    void deinitialize() override {}
};

class ControlDeviceProxy : public qix::DynamicProxy<ControlDevice>
{
public:
    ~ControlDeviceProxy() override;
    bool initialize() override { return false; }
    void deinitialize() override {}
    // The class named by the proxied class's "controllerIdentifier", or none.
    qix::Class* getControllerIdentifierClass() const override;
    bool sendValue(const ControllerIdentifier& /*identifier*/, const qix::Object& /*value*/) override { return false; }
};

class AudioDeviceProxy : public qix::DynamicProxy<AudioDevice>
{
public:
    ~AudioDeviceProxy() override;
    bool initialize() override { return false; }
    void deinitialize() override {}
    void setActiveChannels(const std::vector<int>& /*inputIndices*/, const std::vector<int>& /*outputIndices*/) override
    {
    }
    void addCallback(AudioDeviceCallback* /*callback*/) override {}
    void removeCallback(AudioDeviceCallback* /*callback*/) override {}
};

// A space "engine" in which devices are only represented, never run: audio,
// control and most other devices are made as proxies of their class; video
// outputs, network devices and every class that is not a device are made as
// themselves.
class ProxyEngineObjectSpace : public qix::ObjectSpace
{
public:
    ProxyEngineObjectSpace() : qix::ObjectSpace("engine") {}
    ~ProxyEngineObjectSpace() override { clearRoot(); }

    qix::Object* createInstance(qix::Class* classObject, qix::Object* owner) override;

    QIX_CLASS(ProxyEngineObjectSpace, ObjectSpace, .abstract = false)
};
} // namespace kavel
