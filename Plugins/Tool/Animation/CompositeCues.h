#pragma once

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Integer.h>

#include <vector>

namespace kavel
{
// How long a repeat cue plays its inner cue: a number of times, or for a
// time the user gives.
class CueLoopMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        repetitions = 0,
        totalTime = 1
    };

    QIX_ENUMERATION(CueLoopMode, .elements = {{"repetitions", repetitions}, {"totalTime", totalTime}})
};

// The time of one cue of a sequence, which starts at `start` of the
// sequence and lasts `length`: the sequence's prediction less the start,
// held within [0, length].
class SequenceCueTransportLookAhead : public DecoratorCueTransportLookAhead
{
public:
    double start = 0.0;
    double length = 0.0;

    double predictPosition(double dt) const override;

    QIX_CLASS(SequenceCueTransportLookAhead, DecoratorCueTransportLookAhead)
};

class Cue;

// The time within the current repetition of a repeat cue's inner cue: the
// repeat's prediction less whole inner lengths, with the prediction's sign.
// An inner cue without length has no repetitions: its time is 0.
class RepeatCueTransportLookAhead : public DecoratorCueTransportLookAhead
{
public:
    qix::WeakPointer<Cue> cue;

    double predictPosition(double dt) const override;

    QIX_CLASS(RepeatCueTransportLookAhead, DecoratorCueTransportLookAhead)
};

// Plays its cues one after the other, inactive ones taking no time;
// `currentCue` is the index of the one playing (0 when none is).
class SequenceCue : public CompositeCue
{
public:
    qix::PositiveInteger currentCue;

    // The look-ahead the cue of that index is driven with, or none.
    const SequenceCueTransportLookAhead* getEntryLookAhead(int index) const;

    void update(const FrameInformation& frame) override;
    void applyTransport(int64_t state, double position, int frameNumber) override;

    QIX_CLASS(SequenceCue, CompositeCue, .members = {{QIX_MEMBER(currentCue), .readOnly = true}})

private:
    // Run-time only: one per entry of `cues`, rebuilt at every update.
    std::vector<qix::Ref<SequenceCueTransportLookAhead>> entries;
};

// Plays its cues together from the same start; it lasts as long as the
// longest active one.
class SimultaneousCue : public CompositeCue
{
public:
    void update(const FrameInformation& frame) override;
    void applyTransport(int64_t state, double position, int frameNumber) override;
    // The first answer of its cues, in order.
    qix::Object* getAnimationFunction(const qix::Object* element) const override;

    QIX_CLASS(SimultaneousCue, CompositeCue)
};

// Plays one inner cue again and again: `repetitions` times, or, in
// "totalTime", for the length the user sets.
class RepeatCue : public Cue
{
public:
    RepeatCue();

    CueLoopMode loopMode;
    qix::StrictlyPositiveInteger repetitions;
    qix::OwnedPointer<Cue> cue;

    const RepeatCueTransportLookAhead& getInnerLookAhead() const noexcept { return innerLookAhead; }

    void getAnimatedElements(qix::ObjectSelection& selection) const override;
    bool animates(const qix::Object* object, bool deep, qix::VariableDependenciesDeclarator& declarator) const override;
    bool hasEditableLength(qix::VariableDependenciesDeclarator& declarator) const override;
    bool hasFiniteLength(qix::VariableDependenciesDeclarator& /*declarator*/) const override { return false; }
    void applyTransport(int64_t state, double position, int frameNumber) override;
    void update(const FrameInformation& frame) override;
    // "Missing inner cue to loop.", else the inner cue's status.
    bool checkValidity(qix::SuccessStatus& result) override;
    // "Repeat (" + the inner cue's name + ")".
    juce::String getDefaultFriendlyName() const override;
    void declareFriendlyNameDependencies(qix::VariableDependenciesDeclarator& declarator) const override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    // Older documents could hold the mode "infinite", which is skipped.
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(RepeatCue, Cue,
              .members = {{QIX_MEMBER(loopMode), .attributes = {{"default", "\"repetitions\""}}},
                          {QIX_MEMBER(repetitions), .attributes = {{"default", "1"}}},
                          {QIX_MEMBER(cue), .attributes = {{"displayInElementTree", "True"}}}})

private:
    // Run-time only.
    RepeatCueTransportLookAhead innerLookAhead;
    qix::WeakPointer<Cue> lastSeenCue;
};
} // namespace kavel
