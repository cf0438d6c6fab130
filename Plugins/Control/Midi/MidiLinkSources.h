#pragma once

#include <KavelSDK/Device/ADSREnvelope.h>
#include <KavelSDK/Device/ControllerIdentifier.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/containers/ObjectMap.h>
#include <qix/containers/ObjectOption.h>
#include <qix/core/ClassDeclaration.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>

namespace kavel
{
// One step of an envelope driven by frames: `time` advances by `delta`;
// the attack ends into the decay, then the decay into the sustain, or the
// release into silence (answered true). Each change of phase starts the
// time at 0 again, so a phase of length 0 ends at the next step.
// The lengths are compared in their own precision (the members', seconds).
template <typename Time>
bool advanceEnvelopePhase(const ADSREnvelope& envelope, int& state, Time& time, Time delta)
{
    if (state == ADSRState::noteOff)
        return false;
    time += delta;
    if (state == ADSRState::attack && time >= envelope.attack.getValue())
    {
        time = 0;
        state = ADSRState::decay;
    }
    if (state == ADSRState::decay && time >= envelope.decay.getValue())
    {
        time = 0;
        state = ADSRState::sustain;
    }
    else if (state == ADSRState::release && time >= envelope.release.getValue())
    {
        time = 0;
        state = ADSRState::noteOff;
        return true;
    }
    return false;
}

// Where a note's envelope stands, besides the members of its source.
struct MidiEnvelopeRun
{
    int state = ADSRState::noteOff;
    float releaseLevel = 0.0f;
};

// What the note sources share: the envelope's members and its run.
struct MidiEnvelopeMembers
{
    qix::Percentage& value;
    qix::Seconds& position;
    qix::Percentage& velocity;
    const ADSREnvelope& envelope;
    MidiEnvelopeRun& run;

    // A note-on (velocity 0 to 127) or a note-off taken by the source.
    void receiveNote(bool noteOn, int noteVelocity);
    // One frame: the phase advances and `value` follows.
    void step(double deltaTime);
    void reset();
};

// The envelope of one note, on every channel or on one.
class MidiNoteASDRDeviceLinkSource : public DeviceLinkSource
{
public:
    MidiNoteASDRDeviceLinkSource() : note("C0") {}

    qix::Percentage value;
    qix::Seconds position;
    qix::Percentage velocity;
    MidiNote note;
    qix::Option<qix::PositiveInteger> midiChannel;
    ADSREnvelope noteEnvelope;

    qix::Class* getValueClass() const override;
    qix::Object* getValue(const FrameInformation& /*frame*/) override { return &value; }
    void setValue(const qix::Object& /*value*/) override {}
    void refreshDevice() override {}
    // A note-on or a note-off of the note, on its channel when one is set.
    bool isSourceOfEvent(const ControlEvent& event) const override;
    void onControlEvent(const ControlEvent& event) override;
    // The envelope's step, then its link runs.
    void update(const FrameInformation& frame) override;
    void onDeactivate() override;
    bool isVariableVisible(const qix::Object* variable) const override;

    int getEnvelopeState() const noexcept { return run.state; }

private:
    MidiEnvelopeMembers members() { return {value, position, velocity, noteEnvelope, run}; }

    MidiEnvelopeRun run;

    QIX_CLASS(MidiNoteASDRDeviceLinkSource, DeviceLinkSource,
              .attributes = {{"friendlyName", "\"MIDI note - Attack Decay Sustain Release\""},
                             {"deprecated", "True"},
                             {"deprecationMessage",
                              "\"This is still experimental, only use if you know what you do\""}},
              .members = {{QIX_MEMBER(value), .readOnly = true, .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(position), .readOnly = true, .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(velocity), .readOnly = true, .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(note), .attributes = {{"default", "\"C0\""}}},
                          {QIX_MEMBER(midiChannel)},
                          {QIX_MEMBER(noteEnvelope)}})
};

// The envelope played by any note of one channel; only the note-off of the
// last note played releases it.
class MidiRythmADSRDeviceLinkSource : public DeviceLinkSource
{
public:
    qix::Percentage value;
    qix::Seconds position;
    qix::Percentage velocity;
    qix::StrictlyPositiveInteger channel{1};
    ADSREnvelope enveloppe;

    qix::Class* getValueClass() const override;
    qix::Object* getValue(const FrameInformation& /*frame*/) override { return &value; }
    void setValue(const qix::Object& /*value*/) override {}
    void refreshDevice() override {}
    // Any note-on of the channel; the note-off of the last note played.
    bool isSourceOfEvent(const ControlEvent& event) const override;
    void onControlEvent(const ControlEvent& event) override;
    void update(const FrameInformation& frame) override;
    void onDeactivate() override;

    int getEnvelopeState() const noexcept { return run.state; }
    // -1 before the first note-on taken.
    int getLastNoteNumber() const noexcept { return lastNoteNumber; }

private:
    MidiEnvelopeMembers members() { return {value, position, velocity, enveloppe, run}; }

    MidiEnvelopeRun run;
    int lastNoteNumber = -1;

    QIX_CLASS(MidiRythmADSRDeviceLinkSource, DeviceLinkSource,
              .attributes = {{"friendlyName", "\"MIDI Rythm - Attack Decay Sustain Release\""},
                             {"deprecationMessage",
                              "\"This is still experimental, only use if you know what you doing\""},
                             {"deprecated", "True"}},
              .members = {{QIX_MEMBER(value), .readOnly = true, .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(position), .readOnly = true, .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(velocity), .readOnly = true, .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(channel), .attributes = {{"default", "1"}, {"maximum", "16"}}},
                          {QIX_MEMBER(enveloppe)}})
};

// The mean position of the held notes within a range of notes, each note
// weighted by its velocity or all alike.
class MidiNoteRangeDeviceLinkSource : public DeviceLinkSource
{
public:
    qix::Percentage value;
    qix::Boolean hold;
    qix::Boolean useNoteVelocity;
    qix::Boolean includeNotesOutOfRange;
    qix::Boolean notesAboveRangeEqualZero;
    qix::PositiveInteger lowerController;
    qix::PositiveInteger higherController;
    qix::Option<qix::PositiveInteger> midiChannel;

    qix::Class* getValueClass() const override;
    qix::Object* getValue(const FrameInformation& /*frame*/) override { return &value; }
    void setValue(const qix::Object& /*value*/) override {}
    void refreshDevice() override {}
    bool isSourceOfEvent(const ControlEvent& event) const override;
    // Holds or lets go of the note, then computes the value again.
    void onControlEvent(const ControlEvent& event) override;

    void onDeactivate() override;
    bool isVariableVisible(const qix::Object* variable) const override;
    // The range stays ordered: the other end follows the one moved past it.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    const qix::Map<qix::PositiveInteger, qix::PositiveInteger7Bits>& getHeldNotes() const noexcept { return heldNotes; }

private:
    void computeValue();

    qix::Map<qix::PositiveInteger, qix::PositiveInteger7Bits> heldNotes;

    QIX_CLASS(MidiNoteRangeDeviceLinkSource, DeviceLinkSource,
              .attributes = {{"deprecated", "True"},
                             {"deprecationMessage",
                              "\"This is still experimental, only use if you know what you do\""}},
              .members = {{QIX_MEMBER(value), .readOnly = true, .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(hold), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(useNoteVelocity), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(includeNotesOutOfRange), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(notesAboveRangeEqualZero), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(lowerController), .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(higherController), .attributes = {{"default", "0"}}},
                          {QIX_MEMBER(midiChannel)}})
};

// The note source and the range source are declared on the plain link
// source, as documents know them.
class MidiNoteASDRDeviceLinkSourceClass : public qix::DeclaredClass<MidiNoteASDRDeviceLinkSource>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("LinkSource"); }
};

class MidiNoteRangeDeviceLinkSourceClass : public qix::DeclaredClass<MidiNoteRangeDeviceLinkSource>
{
public:
    qix::Class* getBaseClass() override { return resolveClassExpression("LinkSource"); }
};
} // namespace kavel
