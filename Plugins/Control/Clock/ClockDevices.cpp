#include <Plugins/Control/Clock/ClockDevices.h>

#include <KavelSDK/Animation/AnimationTransport.h>
#include <KavelSDK/Engine/Engine.h>

#include <juce_core/juce_core.h>

namespace kavel
{
CurrentTimeClockDevice::CurrentTimeClockDevice() = default;

CurrentTimeClockDevice::CurrentTimeClockDevice(const DeviceIdentifier& deviceIdentifier) : ClockDevice(deviceIdentifier)
{
}

void CurrentTimeClockDevice::update(const FrameInformation& frame)
{
    ClockDevice::update(frame);
    if (isMuted())
        return;
    // The wall clock gives 50 steps a second, not the base's 25.
    timeBase.p.setValue(50, true);
    timeBase.q.setValue(1, true);
    time.setValue(static_cast<double>(juce::Time::currentTimeMillis()) / 1000.0, true);
    playing.setValue(true, true);
}

CueTransportLookAhead* CurrentTimeClockDevice::getTransport() const
{
    lookAhead.position.setValue(time.getValue(), true);
    lookAhead.speed.setValue(1.0, true);
    lookAhead.running.setValue(!isMuted(), true);
    return &lookAhead;
}

ClockDeviceWithPlayableTransport::ClockDeviceWithPlayableTransport()
{
    transport.length.setValue(CueTransport::endless, false);
}

ClockDeviceWithPlayableTransport::ClockDeviceWithPlayableTransport(const DeviceIdentifier& deviceIdentifier)
    : ClockDevice(deviceIdentifier)
{
    transport.length.setValue(CueTransport::endless, false);
}

bool ClockDeviceWithPlayableTransport::initialize()
{
    if (!ClockDevice::initialize())
        return false;
    if (transport.getPlayer() == nullptr)
        transport.player.set(new StandalonePlayer(), true);
    StandalonePlayer* player = transport.getPlayer();
    // A player loaded with the device's state has not met its transport yet.
    if (player != nullptr && player->getTargetTransport() != &transport)
        player->setTargetTransport(&transport, true);
    // The clock updates the player itself, once per frame of its own update.
    if (Engine* engine = findEngine(this); engine != nullptr && player != nullptr)
        player->preloadAndActivate(engine, false);
    return true;
}

void ClockDeviceWithPlayableTransport::deinitialize()
{
    if (StandalonePlayer* player = transport.getPlayer())
        player->deactivateAndUnload();
    ClockDevice::deinitialize();
}

void ManualClockDevice::update(const FrameInformation& frame)
{
    ClockDeviceWithPlayableTransport::update(frame);
    if (StandalonePlayer* player = transport.getPlayer(); player != nullptr && !isMuted())
        player->update(frame);
    // Muted, the clock still shows where its transport stands.
    playing.setValue(transport.getState() == AnimationState::playing, true);
    timeBase.p.setValue(transport.timeBase.p.getValue(), true);
    timeBase.q.setValue(transport.timeBase.q.getValue(), true);
    time.setValue(transport.position.getValue(), true);
}
} // namespace kavel
