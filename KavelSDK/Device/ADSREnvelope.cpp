#include <KavelSDK/Device/ADSREnvelope.h>

#include <algorithm>

namespace kavel
{
ADSREnvelope::Times ADSREnvelope::getTimes() const
{
    return {static_cast<float>(attack.getValue()), static_cast<float>(decay.getValue()),
            static_cast<float>(sustainLevel.getValue()), release.getValue()};
}

float ADSREnvelope::computeLevel(int state, float time, float releaseLevel) const
{
    return computeLevel(getTimes(), state, time, releaseLevel);
}

float ADSREnvelope::computeLevel(const Times& times, int state, float time, float releaseLevel)
{
    switch (state)
    {
        case ADSRState::attack: return times.attack > 0.0f ? time / times.attack : 1.0f;
        case ADSRState::decay:
            return times.decay > 0.0f ? time / times.decay * (times.sustainLevel - 1.0f) + 1.0f : times.sustainLevel;
        case ADSRState::sustain: return times.sustainLevel;
        case ADSRState::release: {
            if (!(times.release > 0.0))
                return 0.0f;
            const double start = releaseLevel;
            return static_cast<float>(static_cast<double>(time) / times.release * (0.0 - start) + start);
        }
        default: return 0.0f;
    }
}

const juce::StringArray& getMidiNoteNames()
{
    static const juce::StringArray names = [] {
        static const char* const inOctave[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
        juce::StringArray made;
        for (int note = 0; note < 128; ++note)
            made.add(juce::String(inOctave[note % 12]) + juce::String(note / 12 - 2));
        return made;
    }();
    return names;
}

int findMidiNoteNumber(const juce::String& name)
{
    return getMidiNoteNames().indexOf(name);
}

namespace
{
juce::StringArray noteNamesBetween(int first, int last)
{
    const juce::StringArray& names = getMidiNoteNames();
    juce::StringArray range;
    for (int note = std::max(0, first); note <= std::min(127, last); ++note)
        range.add(names[note]);
    return range;
}
} // namespace

MidiNote::MidiNote()
{
    setChoices(getMidiNoteNames());
}

MidiNote::MidiNote(const juce::String& name) : StringWithChoices(name)
{
    setChoices(getMidiNoteNames());
}

int MidiNote::getNoteNumber() const
{
    return findMidiNoteNumber(getValue());
}

void MidiNote::getChoices(juce::StringArray& choices) const
{
    choices = getMidiNoteNames();
}

MidiNoteRange::MidiNoteRange()
{
    from.setChoices(noteNamesBetween(0, 108));
    to.setChoices(noteNamesBetween(21, 127));
}

int MidiNoteRange::getFirstNote() const
{
    const int index = from.indexOfValue();
    if (index >= 0)
        return index;
    return std::max(0, findMidiNoteNumber(from.getValue()));
}

void MidiNoteRange::getRange(int& first, int& last) const
{
    first = getFirstNote();
    const int index = to.indexOfValue();
    if (index >= 0)
        last = first + index;
    else
    {
        const int named = findMidiNoteNumber(to.getValue());
        last = named >= 0 ? named : 127;
    }
    last = std::clamp(last, first, 127);
}

int MidiNoteRange::getNoteCount() const
{
    int first = 0;
    int last = 0;
    getRange(first, last);
    return last - first + 1;
}

void MidiNoteRange::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &from)
        to.setChoices(noteNamesBetween(getFirstNote(), 127));
    else if (variable == &to)
    {
        int first = 0;
        int last = 0;
        getRange(first, last);
        from.setChoices(noteNamesBetween(0, last));
    }
    Object::variableChanged(variable, origin);
}

bool MidiNoteRange::load(qix::ObjectImporter& importer)
{
    const bool loaded = Object::load(importer);
    // By the names, as the choices loaded with the ends may not match them.
    const int first = std::max(0, findMidiNoteNumber(from.getValue()));
    const int named = findMidiNoteNumber(to.getValue());
    const int last = named >= first ? named : 127;
    from.setChoices(noteNamesBetween(0, last));
    to.setChoices(noteNamesBetween(first, 127));
    return loaded;
}
} // namespace kavel
