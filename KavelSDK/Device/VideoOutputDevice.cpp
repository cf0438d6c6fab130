#include <KavelSDK/Device/VideoOutputDevice.h>

namespace kavel
{
VideoOutputDevice::VideoOutputDevice()
{
    fitPosition.setPoint({0.5f, 0.5f}, false);
}

VideoOutputDevice::VideoOutputDevice(const DeviceIdentifier& deviceIdentifier) : Device(deviceIdentifier)
{
    fitPosition.setPoint({0.5f, 0.5f}, false);
}

glm::vec2 VideoOutputDevice::getResolution() const
{
    return {static_cast<float>(resolution.width.getValue()), static_cast<float>(resolution.height.getValue())};
}
} // namespace kavel
