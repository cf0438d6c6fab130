#include <KavelSDK/Device/MidiControlDevice.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

namespace kavel
{
void MidiControlDevice::addMidiInputCallback(juce::MidiInputCallback* callback)
{
    if (callback == nullptr)
        return;
    const juce::ScopedLock sl(callbackLock);
    callbacks.insert(callback);
}

void MidiControlDevice::removeMidiInputCallback(juce::MidiInputCallback* callback)
{
    const juce::ScopedLock sl(callbackLock);
    callbacks.erase(callback);
}

void MidiControlDevice::processMidiMessage(const juce::MidiMessage& message, juce::MidiInput* source)
{
    const juce::ScopedLock sl(callbackLock);
    for (juce::MidiInputCallback* callback : callbacks)
        callback->handleIncomingMidiMessage(source, message);

    // A channel message cut short carries no value to read.
    if (message.getRawDataSize() < 3 || message.isSysEx())
        return;
    const auto queueLast = [this](const MidiControllerIdentifier& identifier, const qix::Object& value) {
        setStatusFromDeviceThread(
            qix::SuccessStatus(int64_t{qix::SuccessState::success}, identifier.toString() + " = " + value.toString()));
        receiveControllerValue(identifier, value);
    };
    const int channel = message.getChannel();
    if (message.isNoteOnOrOff())
    {
        const bool pressed = message.isNoteOn(false);
        const int number = message.getNoteNumber();
        receiveControllerValue(MidiControllerIdentifier(MidiMessageKind::note, channel, number), qix::Boolean(pressed));
        queueLast(
            MidiControllerIdentifier(pressed ? MidiMessageKind::noteOn : MidiMessageKind::noteOff, channel, number),
            qix::PositiveInteger7Bits(message.getVelocity()));
    }
    else if (message.isController())
        queueLast(MidiControllerIdentifier(MidiMessageKind::controlChange, channel, message.getControllerNumber()),
                  qix::PositiveInteger7Bits(message.getControllerValue()));
    else if (message.isPitchWheel())
        queueLast(MidiControllerIdentifier(MidiMessageKind::pitchBend, channel, 0),
                  qix::PositiveInteger14Bits(message.getPitchWheelValue()));
}
} // namespace kavel
