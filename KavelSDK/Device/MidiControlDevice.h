#pragma once

#include <KavelSDK/Device/ControlDevice.h>

namespace juce
{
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
    // The callback receives every raw message the device gets.
    virtual void addMidiInputCallback(juce::MidiInputCallback* callback) = 0;
    virtual void removeMidiInputCallback(juce::MidiInputCallback* callback) = 0;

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

    // Nothing is played out, nor handed on yet.
    void sendMidiMessage(const juce::MidiMessage& /*message*/) override {}
    void addMidiInputCallback(juce::MidiInputCallback* /*callback*/) override {}
    void removeMidiInputCallback(juce::MidiInputCallback* /*callback*/) override {}

    QIX_CLASS(MidiFilesControlDevice, MidiControlDevice)
};
} // namespace kavel
