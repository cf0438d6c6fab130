#include <Plugins/Control/NullDevices.h>

namespace kavel
{
NullAudioDevice::NullAudioDevice()
{
    inputChannels.append(new AudioDeviceChannel("Null Input"), false);
    outputChannels.append(new AudioDeviceChannel("Null Output"), false);
}

NullAudioDevice::NullAudioDevice(const DeviceIdentifier& deviceIdentifier) : AudioDevice(deviceIdentifier)
{
    inputChannels.append(new AudioDeviceChannel("Null Input"), false);
    outputChannels.append(new AudioDeviceChannel("Null Output"), false);
}
} // namespace kavel
