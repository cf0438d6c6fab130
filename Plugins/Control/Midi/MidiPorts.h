#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace kavel
{
// An open MIDI input; closed when deleted.
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// An open MIDI output; closed when deleted.
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void sendNow(const juce::MidiMessage& message) = 0;
};

// The system's MIDI ports: the program's are the framework's; tests give
// ports of their own. Each call lists anew.
class MidiPortProvider
{
public:
    virtual ~MidiPortProvider() = default;
    // The names in the framework's order.
    virtual juce::StringArray getInputNames() = 0;
    virtual juce::StringArray getOutputNames() = 0;
    // None when the port at that index cannot be opened, or is gone.
    virtual std::unique_ptr<MidiInputPort> openInput(int index, juce::MidiInputCallback& callback) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput(int index) = 0;
};

// Replaces the provider for the whole process (none brings back the
// framework's); answers the one it replaced.
std::shared_ptr<MidiPortProvider> setMidiPortProvider(std::shared_ptr<MidiPortProvider> provider);
// The provider now; a caller keeps it for as long as it uses it.
std::shared_ptr<MidiPortProvider> getMidiPortProvider();
} // namespace kavel
