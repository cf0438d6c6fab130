#pragma once

#include <KavelSDK/Device/Device.h>

#include <qix/values/Rational.h>
#include <qix/values/Real.h>

namespace kavel
{
// An outside time base the composition can follow (the wall clock, a
// manually driven player, a received time code). The concrete clock writes
// its values in its update.
class ClockDevice : public Device
{
public:
    ClockDevice() = default;
    explicit ClockDevice(const DeviceIdentifier& deviceIdentifier) : Device(deviceIdentifier) {}

    qix::Seconds time;
    qix::Boolean playing;
    qix::Rational timeBase{25, 1};

    QIX_CLASS(ClockDevice, Device, .abstract = true,
              .members = {{QIX_MEMBER(time), .readOnly = true, .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(playing), .readOnly = true, .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(timeBase), .readOnly = true, .attributes = {{"default", "{p=25,q=1}"}}}})
};
} // namespace kavel
