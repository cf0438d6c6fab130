#pragma once

#include <KavelSDK/Device/Device.h>

#include <qix/values/Rational.h>
#include <qix/values/Real.h>

namespace kavel
{
class CueTransportLookAhead;

// An outside time base the composition can follow (the wall clock, a
// manually driven player, a received time code). The concrete clock writes
// its values in its update; a clock that reports a date gives `time` in
// seconds since 1970-01-01 00:00 UTC.
class ClockDevice : public Device
{
public:
    ClockDevice() = default;
    explicit ClockDevice(const DeviceIdentifier& deviceIdentifier) : Device(deviceIdentifier) {}

    qix::Seconds time;
    qix::Boolean playing;
    qix::Rational timeBase{25, 1};

    // The time itself below 25 hours; from there on the time is a date, in
    // seconds since 1970-01-01 00:00 UTC, and the answer is its local time
    // of day in seconds, to the millisecond.
    double getTimeOfDay() const;

    // A clock that stops leaves `playing` false.
    void deinitialize() override;

    // What predicts the clock's position: its position is the clock's time,
    // its speed and running state those of the clock. None in the base, and
    // none while a clock has nothing that predicts it.
    virtual CueTransportLookAhead* getTransport() const { return nullptr; }

    QIX_CLASS(ClockDevice, Device, .abstract = true,
              .members = {{QIX_MEMBER(time), .readOnly = true, .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(playing), .readOnly = true, .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(timeBase), .readOnly = true, .attributes = {{"default", "{p=25,q=1}"}}}})
};
} // namespace kavel
