#pragma once

#include <KavelSDK/Device/ADSREnvelope.h>
#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Device/MidiControlDevice.h>
#include <KavelSDK/Tool/Function/BufferFunctionShape.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>
#include <qix/values/Trigger.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace kavel
{
// The keys of a range of notes as a shape: one sample per key, the level of
// the envelope each key plays, lowest key first. The notes come as raw
// messages from a MIDI device, on its thread; the frame advances the
// envelopes. A lock of the shape, held for one message and for one pass of
// the frame, keeps each from seeing the other's half-written notes.
class MidiKeyboardFunctionShape : public BufferFunctionShape, public juce::MidiInputCallback
{
public:
    MidiKeyboardFunctionShape() : device("Midi Files") {}
    ~MidiKeyboardFunctionShape() override;

    ControlInputChoice device;
    qix::StrictlyPositiveInteger channel{1};
    ADSREnvelope noteEnvelope;
    qix::Trigger reset;
    MidiNoteRange noteRange;

    // One key of the table.
    struct Note
    {
        int32_t state = ADSRState::noteOff;
        float time = 0.0f;
        float velocity = 0.0f;
        float releaseLevel = 0.0f;
    };

    // The base's update, with the samples out of date every frame.
    void update(const FrameInformation& frame) override;
    // While active: advances every playing key by the frame's time, and
    // hands the keys of the range to the buffer.
    void fillBuffer(qix::Float32Buffer& buffer) const override;
    bool checkValidity(qix::SuccessStatus& result) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // The table and the samples are made before the shape listens.
    bool onPreload() override;
    // The shape stops listening before they go.
    void onUnload() override;

    // The device's thread: note-ons and note-offs of the channel, or of no
    // channel, start and release keys.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;

    MidiControlDevice* getMidiDevice() const { return midiDevice.get(); }
    // Copies, taken under the lock.
    std::vector<Note> getNotes() const;
    std::vector<float> getSamples() const;

private:
    // The control device `device` names, none when it names none.
    ControlDevice* findNamedDevice() const;
    // Listens to the device the choice names, when it is a MIDI device.
    void connectToDevice();
    void disconnectFromDevice();
    // 128 idle keys and one 0 per key of the range.
    void makeTable();

    qix::WeakPointer<MidiControlDevice> midiDevice;
    mutable std::mutex lock;
    mutable std::vector<Note> notes;
    mutable std::vector<float> samples;
    // What the device's thread reads in place of the members.
    mutable std::atomic<int> listenedChannel{1};
    mutable ADSREnvelope::Times envelopeTimes;

    QIX_CLASS(MidiKeyboardFunctionShape, BufferFunctionShape,
              .members = {{QIX_MEMBER(device), .attributes = {{"default", "\"Midi Files\""}}},
                          {QIX_MEMBER(channel), .attributes = {{"default", "1"}, {"maximum", "16"}}},
                          {QIX_MEMBER(noteEnvelope)},
                          {QIX_MEMBER(reset)},
                          {QIX_MEMBER(noteRange)}})
};
} // namespace kavel
