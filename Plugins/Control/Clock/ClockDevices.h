#pragma once

#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Device/ClockDevice.h>
#include <KavelSDK/Device/DeviceFactory.h>

#include <qix/values/Number.h>
#include <qix/values/Real.h>
#include <qix/values/Trigger.h>

namespace kavel
{
// The computer's wall clock: while not muted, every frame gives `time` in
// seconds since 1970-01-01 00:00 UTC (to the millisecond), `timeBase` 50/1
// and `playing` true. Muted, it keeps its last values.
class CurrentTimeClockDevice : public ClockDevice
{
public:
    CurrentTimeClockDevice();
    explicit CurrentTimeClockDevice(const DeviceIdentifier& deviceIdentifier);

    void update(const FrameInformation& frame) override;
    // Its one look-ahead, set to the clock's time, speed 1 and running
    // unless muted each time it is asked for.
    CueTransportLookAhead* getTransport() const override;

private:
    // Run-time only: never declared, saved or copied.
    mutable SimpleCueTransportLookAhead lookAhead;

    QIX_CLASS(CurrentTimeClockDevice, ClockDevice)
};

class CurrentTimeClockDeviceFactory : public SingleDeviceFactory
{
    QIX_CLASS(CurrentTimeClockDeviceFactory, SingleDeviceFactory,
              .attributes = {{"deviceBaseClass", "ClockDevice"}, {"deviceClass", "CurrentTimeClockDevice"}})
};

// A clock that follows a transport of its own, played by the transport's
// player, which the clock runs itself. The transport's content has no end.
class ClockDeviceWithPlayableTransport : public ClockDevice
{
public:
    ClockDeviceWithPlayableTransport();
    explicit ClockDeviceWithPlayableTransport(const DeviceIdentifier& deviceIdentifier);

    StandalonePlayableCueTransport transport;

    // Gives the transport a player when it has none, and preloads and
    // activates it for the device's engine when there is one, without
    // registering it for the engine's updates: the clock runs it.
    bool initialize() override;
    // Takes the player down; `playing` ends false.
    void deinitialize() override;
    // What the transport is driven with, or none.
    CueTransportLookAhead* getTransport() const override { return transport.getLookAhead(); }

    QIX_CLASS(ClockDeviceWithPlayableTransport, ClockDevice, .abstract = true,
              .members = {{QIX_MEMBER(transport), .attributes = {{"default", "{length = +oo}"}}}})
};

// A clock played by hand: its transport's player moves it while it plays,
// unless the clock is muted; `time`, `playing` and `timeBase` follow the
// transport every frame, muted or not.
class ManualClockDevice : public ClockDeviceWithPlayableTransport
{
public:
    ManualClockDevice() = default;
    explicit ManualClockDevice(const DeviceIdentifier& deviceIdentifier)
        : ClockDeviceWithPlayableTransport(deviceIdentifier)
    {
    }

    void update(const FrameInformation& frame) override;

    QIX_CLASS(ManualClockDevice, ClockDeviceWithPlayableTransport)
};

class ManualClockDeviceFactory : public SingleDeviceFactory
{
    QIX_CLASS(ManualClockDeviceFactory, SingleDeviceFactory,
              .attributes = {{"deviceBaseClass", "ClockDevice"}, {"deviceClass", "ManualClockDevice"}})
};

// A clock fed by a time stream received from elsewhere. Only its settings
// exist, so that documents naming them load; nothing makes one and nothing
// acts on them.
class StreamClockDevice : public ClockDeviceWithPlayableTransport
{
public:
    qix::Real transmissionDelay;
    qix::Real globalOffset;
    qix::PositiveReal noSignalThreshold{100.0};
    qix::Trigger resyncNow;
    qix::PositiveReal receptionWarnings;
    qix::Boolean manualOverride;

    QIX_CLASS(StreamClockDevice, ClockDeviceWithPlayableTransport, .abstract = true,
              .members = {{QIX_MEMBER(transmissionDelay), .attributes = {{"unit", "\"ms\""}}},
                          {QIX_MEMBER(globalOffset), .attributes = {{"unit", "\"ms\""}}},
                          {QIX_MEMBER(noSignalThreshold), .attributes = {{"default", "100.0"}, {"unit", "\"ms\""}}},
                          {QIX_MEMBER(resyncNow)},
                          {QIX_MEMBER(receptionWarnings), .readOnly = true},
                          {QIX_MEMBER(manualOverride)}})
};
} // namespace kavel
