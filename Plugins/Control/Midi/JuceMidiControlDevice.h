#pragma once

#include <Plugins/Control/Midi/MidiPorts.h>

#include <KavelSDK/Device/DeviceFactory.h>
#include <KavelSDK/Device/MidiControlDevice.h>

#include <qix/values/Enumeration.h>

#include <memory>
#include <mutex>
#include <vector>

namespace kavel
{
// One MIDI device of the system: an input and an output port whose names
// agree once the direction words are taken out; either may be missing.
class JuceMidiControlDeviceIdentifier : public DeviceIdentifier
{
public:
    JuceMidiControlDeviceIdentifier() = default;
    JuceMidiControlDeviceIdentifier(const juce::String& inputName, const juce::String& outputName,
                                    const juce::String& deviceName);

    qix::StringObject inName;
    qix::StringObject outName;
    qix::StringObject name;

    juce::String toString() const override { return name.getValue(); }

    QIX_CLASS(JuceMidiControlDeviceIdentifier, DeviceIdentifier,
              .members = {{QIX_MEMBER(inName)}, {QIX_MEMBER(outName)}, {QIX_MEMBER(name)}})
};

// A MIDI device of the system: its input's messages become control values
// and reach the MIDI input callbacks; messages sent go out on its output.
class JuceMidiControlDevice : public MidiControlDevice, private juce::MidiInputCallback
{
public:
    JuceMidiControlDevice() = default;
    explicit JuceMidiControlDevice(const DeviceIdentifier& deviceIdentifier) : MidiControlDevice(deviceIdentifier) {}
    // Closes what is still open, so that no port calls a freed device.
    ~JuceMidiControlDevice() override;

    // Opens the ports of the identifier that are still closed and starts the
    // input; false when none is open.
    bool initialize() override;
    void deinitialize() override;
    // Nothing without an open output. Safe beside deinitialize on another
    // thread.
    void sendMidiMessage(const juce::MidiMessage& message) override;

    // The input's messages, on the framework's MIDI thread.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    void closePorts();

    std::unique_ptr<MidiInputPort> input;
    // Guards the output against a send from another thread while it closes.
    std::mutex outputLock;
    std::unique_ptr<MidiOutputPort> output;

    QIX_CLASS(JuceMidiControlDevice, MidiControlDevice)
};

// Lists one device per MIDI port name, an input and an output of the same
// name paired; every call lists anew.
class JuceMidiControlDeviceFactory : public DeviceFactory
{
public:
    qix::Ref<Device> createDevice(const DeviceIdentifier& deviceIdentifier) override;
    bool hasDeviceList() const override { return true; }
    int getNumDevices() const override;
    qix::Ref<DeviceIdentifier> getDeviceIdentifier(int index) const override;

    QIX_CLASS(JuceMidiControlDeviceFactory, DeviceFactory, .attributes = {{"deviceBaseClass", "MidiControlDevice"}})
};

// The frame rates of MIDI time code; nothing decodes time code yet.
class MidiTimeCodeTimeBase : public qix::Enumeration
{
public:
    enum : int32_t
    {
        twentyFourFps = 0,
        twentyFiveFps = 1,
        thirtyFpsFrop = 2,
        thirtyFps = 3
    };

    QIX_ENUMERATION(MidiTimeCodeTimeBase, .elements = {{"twentyFourFps", twentyFourFps, "24 fps"},
                                                       {"twentyFiveFps", twentyFiveFps, "25 fps"},
                                                       {"thirtyFpsFrop", thirtyFpsFrop, "30 drop"},
                                                       {"thirtyFps", thirtyFps, "30 fps"}})
};

// The port name without its direction words (" in ", " output ", "MIDIIN"
// and the like, in any case); the words need a space on both sides.
juce::String normalizeMidiPortName(const juce::String& portName);
// One identifier per device name, inputs first, each in the framework's order.
std::vector<qix::Ref<JuceMidiControlDeviceIdentifier>> listMidiDevices(const juce::StringArray& inputNames,
                                                                       const juce::StringArray& outputNames);
std::vector<qix::Ref<JuceMidiControlDeviceIdentifier>> listMidiDevices();
} // namespace kavel
