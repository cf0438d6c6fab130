#pragma once

#include <KavelSDK/Animation/TimelineAction.h>
#include <KavelSDK/Tool/Function/PositionedKey.h>

#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/StringObject.h>

namespace kavel
{
// A named point of a timeline: playback that reaches it runs its action and,
// when it is breaking, pauses there.
class TimeMarker : public PositionedKey
{
public:
    TimeMarker() = default;
    TimeMarker(const juce::String& labelText, double at, bool breaks);

    qix::Seconds position;
    qix::OwnedPointer<TimelineAction> action;
    qix::Boolean breaking;
    qix::MultiLineString information;

    qix::Number* getPosition() const override { return const_cast<qix::Seconds*>(&position); }
    qix::Number* getLength() const override { return nullptr; }

    // What happens when playback reaches the marker: the transport moves to
    // it, the action runs, and a breaking marker pauses the transport.
    void execute(TimeMarkerVector& markers, CueTransport& transport);

    QIX_CLASS(TimeMarker, PositionedKey, .attributes = {{"learnable", "False"}, {"canHavePresets", "False"}},
              .members = {{QIX_MEMBER(position)},
                          {QIX_MEMBER(action), .attributes = {{"textWhenEmpty", "\"None\""}}},
                          {QIX_MEMBER(breaking)},
                          {QIX_MEMBER(information)}})
};

// The markers of a timeline, in the order they were added, with an index in
// position order. A change of any marker notifies the vector, which drops
// the index until the next look-up.
class TimeMarkerVector : public qix::OwnedVector<TimeMarker>, public PositionedKeyContainer
{
public:
    // At most this many markers run in one step, so that actions that keep
    // moving the transport back cannot loop without end.
    static constexpr int maxMarkersPerStep = 100;

    TimeMarkerVector();

    const qix::ObjectOwnedVector& getKeys() const override { return *this; }

    // The marker at entry i of the position order.
    TimeMarker* getSortedMarker(int i) const;
    // The first marker in storage order exactly at the time.
    TimeMarker* findMarkerAt(double time) const;
    // The first marker after the time in position order (before it when
    // backward); with wrap, the first (last) one when none lies beyond.
    TimeMarker* findNextMarker(double time, bool wrap, bool backward) const;
    // The next marker that a step from `from` to `to`, in the direction of
    // the speed, reaches: a step that ends on a marker reaches it, one that
    // starts on it does not.
    TimeMarker* findCrossedMarker(double from, double speed, bool wrap, double to) const;
    // Executes the markers a playback step crosses; true when the step must
    // not move the transport to the target, as a marker paused or moved it.
    bool processCrossedMarkers(CueTransport& transport, double speed, bool wrap, double& target);
    // Corrects a look-ahead's prediction for a marker that pauses or jumps
    // within this timeline.
    void adjustPrediction(const CueTransport& transport, const CuePlayParameters& parameters, double& predicted) const;
    // Runs the actions of the markers crossed between two times, each on a
    // scratch transport of its own: the markers' own moves and pauses are
    // not applied.
    void executeCrossedMarkerActions(double from, double to, double speed);

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    void onChanged() override;

    QIX_CLASS(TimeMarkerVector, OwnedVector<TimeMarker>)
};

// A time named by a marker: without marker, where the transport stands.
class MarkerTimelinePosition : public TimelinePosition
{
public:
    qix::WeakPointer<TimeMarker> marker;

    double getTime(const CueTransport& transport) const override;

    QIX_CLASS(MarkerTimelinePosition, TimelinePosition,
              .members = {{QIX_MEMBER(marker), .attributes = {{"textWhenEmpty", "\"< No Selected Marker >\""}}}})
};
} // namespace kavel
