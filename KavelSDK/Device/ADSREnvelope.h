#pragma once

#include <qix/values/Enumeration.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

namespace kavel
{
// The stage of an envelope's note.
class ADSRState : public qix::Enumeration
{
public:
    enum : int32_t
    {
        noteOff = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    QIX_ENUMERATION(ADSRState, .elements = {{"noteOff", noteOff},
                                            {"attack", attack},
                                            {"decay", decay},
                                            {"sustain", sustain},
                                            {"release", release}})
};

// Attack, decay, sustain and release of a note's level. A new envelope holds
// the declared values, whether made by its class or by its constructor.
class ADSREnvelope : public qix::Object
{
public:
    qix::Seconds attack{0.05};
    qix::Seconds decay{0.2};
    qix::PositiveReal sustainLevel{0.6};
    qix::Seconds release{0.3};

    // The members as the level is computed from them, for a thread that
    // must not read the members themselves.
    struct Times
    {
        float attack = 0.0f;
        float decay = 0.0f;
        float sustainLevel = 0.0f;
        double release = 0.0;
    };
    Times getTimes() const;

    // The level of a note `time` seconds into `state` (an ADSRState value),
    // its release starting from `releaseLevel`. A phase of length 0 is at
    // its end level at once: 1 for the attack, the sustain level for the
    // decay, 0 for the release.
    float computeLevel(int state, float time, float releaseLevel) const;
    static float computeLevel(const Times& times, int state, float time, float releaseLevel);

    QIX_CLASS(ADSREnvelope, Object,
              .members = {{QIX_MEMBER(attack), .attributes = {{"default", "0.05"}}},
                          {QIX_MEMBER(decay), .attributes = {{"default", "0.2"}}},
                          {QIX_MEMBER(sustainLevel), .attributes = {{"default", "0.6"}, {"maximum", "1.0"}}},
                          {QIX_MEMBER(release), .attributes = {{"default", "0.3"}}}})
};

// The names of the 128 MIDI notes, in note order: the note within its
// octave (sharps as "#") and the octave, middle C (60) being "C3".
const juce::StringArray& getMidiNoteNames();
// The number of the note of that name; -1 for any other text.
int findMidiNoteNumber(const juce::String& name);

// A MIDI note chosen by its name.
class MidiNote : public qix::StringWithChoices
{
public:
    MidiNote();
    explicit MidiNote(const juce::String& name);

    // The index of the text among the 128 names; -1 when it is none of them.
    int getNoteNumber() const;
    void getChoices(juce::StringArray& choices) const override;

    QIX_CLASS(MidiNote, StringWithChoices)
};

// A range of MIDI notes, by default the 88 keys of a piano.
class MidiNoteRange : public qix::Object
{
public:
    qix::StringWithChoices from{"A-1"};
    qix::StringWithChoices to{"C7"};

    MidiNoteRange();

    // The number of the note of `from`: its index among its choices, which
    // start at note 0.
    int getFirstNote() const;
    // The first and the last note: the last is the first plus the index of
    // `to` among its choices, which start at the first note. A text that is
    // none of its choices counts by its note name, and an unknown name as
    // the end of the keyboard.
    void getRange(int& first, int& last) const;
    int getNoteCount() const;

    // Each end offers only the notes on its side of the other.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    // A loaded range offers the choices of its loaded ends.
    bool load(qix::ObjectImporter& importer) override;

    QIX_CLASS(MidiNoteRange, Object,
              .members = {{QIX_MEMBER(from), .attributes = {{"default", "\"A-1\""}}},
                          {QIX_MEMBER(to), .attributes = {{"default", "\"C7\""}}}})
};
} // namespace kavel
