#pragma once

#include <KavelSDK/Device/ControlDevice.h>

#include <set>

namespace juce
{
class MidiInput;
class MidiInputCallback;
class MidiMessage;
} // namespace juce

namespace kavel
{
// The base of MIDI control devices: the system's MIDI ports and the
// engine's MIDI-files device. Their controllers are MIDI controller
// identifiers; besides the control events they hand every raw message to
// the registered MIDI input callbacks, and they can send MIDI.
class MidiControlDevice : public ControlDevice
{
public:
    MidiControlDevice() = default;
    explicit MidiControlDevice(const DeviceIdentifier& deviceIdentifier) : ControlDevice(deviceIdentifier) {}

    virtual void sendMidiMessage(const juce::MidiMessage& message) = 0;
    // The callback receives every raw message the device gets; one added
    // twice is called once. A callback must not add or remove callbacks of
    // the same device from inside its call: it runs under the callback lock.
    virtual void addMidiInputCallback(juce::MidiInputCallback* callback);
    virtual void removeMidiInputCallback(juce::MidiInputCallback* callback);

    // One incoming message, on whichever thread brings it: every callback
    // gets it, in address order, then notes, controllers and the pitch wheel
    // are queued as control values, and the last one of the message becomes
    // the pending status. Other messages reach the callbacks only.
    void processMidiMessage(const juce::MidiMessage& message, juce::MidiInput* source = nullptr);

private:
    // Guards the callbacks and makes the handling of one message whole.
    juce::CriticalSection callbackLock;
    std::set<juce::MidiInputCallback*> callbacks;

    QIX_CLASS(MidiControlDevice, ControlDevice, .abstract = true,
              .attributes = {{"controllerIdentifier", "MidiControllerIdentifier"}})
};

// The device through which the MIDI files a composition plays act as an
// outside keyboard. Made by class name: the engine holds one.
class MidiFilesControlDevice : public MidiControlDevice
{
public:
    MidiFilesControlDevice() = default;
    explicit MidiFilesControlDevice(const DeviceIdentifier& deviceIdentifier) : MidiControlDevice(deviceIdentifier) {}

    // Nothing is played out.
    void sendMidiMessage(const juce::MidiMessage& /*message*/) override {}
    // For the MIDI-file players, on the thread that plays.
    void handleMidiMessage(const juce::MidiMessage& message) { processMidiMessage(message); }

    QIX_CLASS(MidiFilesControlDevice, MidiControlDevice)
};
} // namespace kavel
