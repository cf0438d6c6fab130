#include <Plugins/Control/Clock/ControlClockLibrary.h>

#include <Plugins/Control/Clock/ClockDevices.h>

namespace kavel
{
ControlClockLibrary::ControlClockLibrary()
{
    declare<CurrentTimeClockDevice>();
    declare<CurrentTimeClockDeviceFactory>();
    declare<ClockDeviceWithPlayableTransport>();
    declare<ManualClockDevice>();
    declare<ManualClockDeviceFactory>();
    declare<StreamClockDevice>();
}

ControlClockLibrary::~ControlClockLibrary()
{
    // Last declared, first undeclared.
    removeEverything();
}

qix::Library* createControlClockLibrary()
{
    return new ControlClockLibrary();
}
} // namespace kavel
