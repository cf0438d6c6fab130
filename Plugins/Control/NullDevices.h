#pragma once

#include <KavelSDK/Device/AudioDevice.h>
#include <KavelSDK/Device/ControlDevice.h>
#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Device/VideoInputDevice.h>
#include <KavelSDK/Device/VideoOutputDevice.h>

namespace kavel
{
// Devices of every kind connected to nothing: they go through the device
// life cycle like any other and produce no data, so that a configuration
// names a device of each kind on a machine without one.

// One input channel, "Null Input", and one output channel, "Null Output",
// from its construction on; it never calls a callback.
class NullAudioDevice : public AudioDevice
{
public:
    NullAudioDevice();
    explicit NullAudioDevice(const DeviceIdentifier& deviceIdentifier);

    void setActiveChannels(const std::vector<int>& /*inputIndices*/, const std::vector<int>& /*outputIndices*/) override
    {
    }
    void addCallback(AudioDeviceCallback* /*callback*/) override {}
    void removeCallback(AudioDeviceCallback* /*callback*/) override {}

    QIX_CLASS(NullAudioDevice, AudioDevice)
};

// It never has a picture.
class NullVideoInputDevice : public VideoInputDevice
{
public:
    NullVideoInputDevice() = default;
    explicit NullVideoInputDevice(const DeviceIdentifier& deviceIdentifier) : VideoInputDevice(deviceIdentifier) {}

    Texture* getTexture() override { return nullptr; }

    QIX_CLASS(NullVideoInputDevice, VideoInputDevice)
};

// It shows nothing anywhere.
class NullVideoOutputDevice : public VideoOutputDevice
{
public:
    NullVideoOutputDevice() = default;
    explicit NullVideoOutputDevice(const DeviceIdentifier& deviceIdentifier) : VideoOutputDevice(deviceIdentifier) {}

    void present(GraphicsRenderer& /*renderer*/, Texture& /*texture*/) override {}

    QIX_CLASS(NullVideoOutputDevice, VideoOutputDevice)
};

// Nothing ever queues a message, so it delivers no event; values sent back
// are refused, as by the base.
class NullControlDevice : public ControlDevice
{
public:
    NullControlDevice() = default;
    explicit NullControlDevice(const DeviceIdentifier& deviceIdentifier) : ControlDevice(deviceIdentifier) {}

    QIX_CLASS(NullControlDevice, ControlDevice)
};

class NullAudioDeviceFactory : public SingleDeviceFactory
{
    QIX_CLASS(NullAudioDeviceFactory, SingleDeviceFactory,
              .attributes = {{"deviceBaseClass", "AudioDevice"},
                             {"deviceClass", "NullAudioDevice"},
                             {"deviceInformation", "'AudioDeviceInformation {inputChannels = {=> 'String \"Null "
                                                   "Input\"}, outputChannels = {=> 'String \"Null Output\"}}"}})
};

class NullVideoInputDeviceFactory : public SingleDeviceFactory
{
    QIX_CLASS(NullVideoInputDeviceFactory, SingleDeviceFactory,
              .attributes = {{"deviceBaseClass", "VideoInputDevice"}, {"deviceClass", "NullVideoInputDevice"}})
};

class NullVideoOutputDeviceFactory : public SingleDeviceFactory
{
    QIX_CLASS(NullVideoOutputDeviceFactory, SingleDeviceFactory,
              .attributes = {{"deviceBaseClass", "VideoOutputDevice"}, {"deviceClass", "NullVideoOutputDevice"}})
};

class NullControlDeviceFactory : public SingleDeviceFactory
{
    QIX_CLASS(NullControlDeviceFactory, SingleDeviceFactory,
              .attributes = {{"deviceBaseClass", "ControlDevice"}, {"deviceClass", "NullControlDevice"}})
};
} // namespace kavel
