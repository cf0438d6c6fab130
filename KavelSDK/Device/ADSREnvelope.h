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

    QIX_CLASS(ADSREnvelope, Object,
              .members = {{QIX_MEMBER(attack), .attributes = {{"default", "0.05"}}},
                          {QIX_MEMBER(decay), .attributes = {{"default", "0.2"}}},
                          {QIX_MEMBER(sustainLevel), .attributes = {{"default", "0.6"}, {"maximum", "1.0"}}},
                          {QIX_MEMBER(release), .attributes = {{"default", "0.3"}}}})
};

// A MIDI note chosen by its name.
class MidiNote : public qix::StringWithChoices
{
public:
    MidiNote() = default;

    QIX_CLASS(MidiNote, StringWithChoices)
};

// A range of MIDI notes, by default the 88 keys of a piano.
class MidiNoteRange : public qix::Object
{
public:
    qix::StringWithChoices from{"A-1"};
    qix::StringWithChoices to{"C7"};

    QIX_CLASS(MidiNoteRange, Object,
              .members = {{QIX_MEMBER(from), .attributes = {{"default", "\"A-1\""}}},
                          {QIX_MEMBER(to), .attributes = {{"default", "\"C7\""}}}})
};
} // namespace kavel
