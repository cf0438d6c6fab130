#pragma once

#include <KavelSDK/Animation/AnimationTransport.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Rational.h>
#include <qix/values/Real.h>

#include <limits>

namespace kavel
{
class CuePlayParameters;
class CueTransportLookAhead;
class TimeMarkerVector;

// A transport with time: a position in seconds within a length, and the
// look-ahead of whoever drives it, which tells where the position will be.
// A transport does not advance itself: its cue, a player or a parent places it.
class CueTransport : public AnimationTransport
{
public:
    // The length of content without a known end.
    static constexpr double endless = std::numeric_limits<double>::max();

    qix::Seconds position;
    qix::Seconds length;
    qix::Rational timeBase{50, 1};

    // Rewinding and finalizing also place the position at the range's bounds.
    void setState(int64_t newState, bool fireTrigger) override;
    // Whether the transport belongs to a timeline, whose markers `previous`
    // and `next` jump between.
    bool hasMarkers() const override { return getTimeMarkers() != nullptr; }
    // The play parameters that shape the range and the speed: the owning cue's.
    virtual CuePlayParameters* getCuePlayParameters() const;

    // Places the transport as a driver does, without rewinding or finalizing
    // the position on the way, and notes the frame it was driven in.
    void drive(int64_t newState, double newPosition, CueTransportLookAhead* newLookAhead, int frameNumber);
    // Moves the position as a user would, clamped to [0, length].
    void seek(double x);
    // The advance of a cue or a player over one frame of dt seconds: the
    // parameters' step from the position, clamped to their range. The
    // markers the step crosses run first; when one of them paused or moved
    // the transport, the position stays where it put it. Answers whether the
    // transport has come to its end (or is empty) and is to be finalized.
    bool advanceAlong(CuePlayParameters& parameters, double dt, TimeMarkerVector* markers = nullptr);
    // From where to where the position runs: (out, in) while playing backwards.
    void getPlayRange(double& start, double& end) const;
    // Places the position at the start of the range for ready, at its end for
    // finalized; other states leave it.
    void onStateEntered(int64_t enteredState);
    // The markers of the timeline that owns the transport; none for any other owner.
    TimeMarkerVector* getTimeMarkers() const;
    // Where the position stands within the length, from 0 to 1.
    double getProgress() const;

    CueTransportLookAhead* getLookAhead() const;
    // Sets the look-ahead of an advance that is no drive: the frame stays.
    void installLookAhead(CueTransportLookAhead* newLookAhead);
    int getLastDrivenFrame() const noexcept { return lastDrivenFrame; }

    bool canAssignTo(const qix::Object& target) const override;
    void assignTo(qix::Object& target) const override;
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    qix::Object* getVariableByName(const juce::String& name) const override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isVariableVisible(const qix::Object* variable) const override;

    QIX_CLASS(CueTransport, AnimationTransport, .attributes = {{"friendlyName", "\"Cue Transport\""}},
              .members = {{QIX_MEMBER(position)},
                          {QIX_MEMBER(length)},
                          {QIX_MEMBER(timeBase), .readOnly = true,
                           .attributes = {{"default", "{p=50,q=1}"}, {"advanced", "True"}}}})

private:
    // Untyped, so that this header needs no look-ahead class, whose
    // header needs this one: only ever set to a look-ahead.
    qix::ObjectWeakPointer lookAhead;
    int lastDrivenFrame = -1;

    bool isShownWithPlayButtons() const;
    // Seeks the marker before (backward) or after the position, and pauses a
    // playing transport on a breaking one.
    void jumpToMarker(bool backward);
};
} // namespace kavel
