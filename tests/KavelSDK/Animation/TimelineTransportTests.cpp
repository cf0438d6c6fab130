#include "KavelSDK/Animation/MarkerTestSupport.h"

#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Animation/TimelineAction.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::AnimationState;
using kavel::TimeMarker;
using markertest::MarkerTestLayer;
using markertest::MarkerTestNote;

// A timeline's transport among its markers: stepping to them, the look-ahead
// through them, the replay of their actions.
class TimelineTransports : public markertest::MarkerTest
{
protected:
    MarkerTestLayer* makeLayer()
    {
        auto* layer = new MarkerTestLayer();
        for (kavel::Cue* cue : {static_cast<kavel::Cue*>(&layer->timeline), static_cast<kavel::Cue*>(&layer->other)})
            cue->transport.length.setValue(10.0, false);
        run(layer);
        return layer;
    }
};

TEST_F(TimelineTransports, PreviousAndNextJumpToTheNeighbouringMarkerAndPauseOnABreakingOne)
{
    struct Case
    {
        const char* what;
        double from;
        int64_t state;
        bool next;
        double position;
        int64_t stateAfter;
    };
    const Case cases[] = {
        {"next onto a breaking marker while playing", 2, AnimationState::playing, true, 3, AnimationState::paused},
        {"next onto a breaking marker while paused", 2, AnimationState::paused, true, 3, AnimationState::paused},
        {"previous onto a breaking marker", 4, AnimationState::playing, false, 3, AnimationState::paused},
        {"previous onto a plain marker", 2, AnimationState::playing, false, 1, AnimationState::playing},
        {"previous before the first marker: no wrap", 0.5, AnimationState::playing, false, 0.5,
         AnimationState::playing},
        {"next after the last marker: no wrap", 6, AnimationState::playing, true, 6, AnimationState::playing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MarkerTestLayer* layer = makeLayer();
        addMarker(layer->timeline.timeMarkers, "one", 1.0);
        addMarker(layer->timeline.timeMarkers, "three", 3.0, true);
        addMarker(layer->timeline.timeMarkers, "five", 5.0);
        kavel::CueTransport& transport = layer->timeline.transport;
        place(transport, c.from, c.state);
        (c.next ? transport.next : transport.previous).trigger();
        EXPECT_DOUBLE_EQ(transport.position.getValue(), c.position);
        EXPECT_EQ(transport.getState(), c.stateAfter);
    }
}

// The buttons need a marker to go to, and only a timeline shows them.
TEST_F(TimelineTransports, PreviousAndNextAreEditableOnlyTowardsAMarkerAndShownOnlyOnATimeline)
{
    MarkerTestLayer* layer = makeLayer();
    kavel::CueTransport& transport = layer->timeline.transport;
    EXPECT_TRUE(transport.hasMarkers()) << "even without markers yet";
    EXPECT_TRUE(transport.previous.isVisible());
    EXPECT_FALSE(transport.next.isEditable()) << "no marker";
    addMarker(layer->timeline.timeMarkers, "one", 1.0);
    addMarker(layer->timeline.timeMarkers, "five", 5.0);
    struct Case
    {
        double at;
        bool previous, next;
    };
    for (const Case& c : {Case{0.5, false, true}, Case{3.0, true, true}, Case{6.0, true, false}})
    {
        place(transport, c.at, AnimationState::paused);
        EXPECT_EQ(transport.previous.isEditable(), c.previous) << c.at;
        EXPECT_EQ(transport.next.isEditable(), c.next) << c.at;
    }

    auto* clip = new animationtest::CueTestClip();
    run(clip);
    EXPECT_FALSE(clip->transport.hasMarkers());
    EXPECT_FALSE(clip->transport.previous.isVisible());
    EXPECT_FALSE(clip->transport.next.isVisible());
}

// The master look-ahead stops at a breaking marker and follows a jump inside
// the timeline, keeping what is left of the step.
TEST_F(TimelineTransports, TheLookAheadStopsAtABreakingMarkerAndFollowsAJumpWithinTheTimeline)
{
    struct Case
    {
        const char* what;
        bool breaking;
        double jumpTo; // negative: no jump
        bool toOtherCue;
        double predicted;
    };
    const Case cases[] = {
        {"no marker on the way", false, -1, false, 2.5},
        {"a breaking marker", true, -1, false, 2.0},
        {"a goto within the timeline", false, 5.0, false, 5.5},
        {"a goto to another cue", false, 5.0, true, 2.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MarkerTestLayer* layer = makeLayer();
        kavel::TimelineAction* action = nullptr;
        if (c.jumpTo >= 0)
        {
            auto* jump = new kavel::GotoTimelineAction();
            auto* time = new kavel::TimeTimelinePosition();
            time->time.setValue(c.jumpTo, false);
            jump->position.set(time, false);
            if (c.toOtherCue)
                jump->cue.set(&layer->other, false);
            action = jump;
        }
        if (c.breaking || action != nullptr)
            addMarker(layer->timeline.timeMarkers, "two", 2.0, c.breaking, action);
        place(layer->timeline.transport, 1.5, AnimationState::playing);
        EXPECT_DOUBLE_EQ(layer->timeline.getMasterLookAhead().predictPosition(1.0), c.predicted);
        EXPECT_DOUBLE_EQ(layer->timeline.transport.position.getValue(), 1.5) << "a prediction changes nothing";
    }
}

// The timeline's own advance runs the markers it crosses and stops at a
// breaking one, without writing the step's target.
TEST_F(TimelineTransports, APlayingTimelineExecutesTheMarkersItsAdvanceCrosses)
{
    MarkerTestLayer* layer = makeLayer();
    addMarker(layer->timeline.timeMarkers, "passed", 1.95, false, new MarkerTestNote());
    addMarker(layer->timeline.timeMarkers, "stop", 2.0, true, new MarkerTestNote());
    addMarker(layer->timeline.timeMarkers, "beyond", 2.05, false, new MarkerTestNote());
    place(layer->timeline.transport, 1.9, AnimationState::playing);
    step(layer->timeline, 0.2);
    EXPECT_EQ(MarkerTestNote::take(), "passed stop");
    EXPECT_DOUBLE_EQ(layer->timeline.transport.position.getValue(), 2.0);
    EXPECT_EQ(layer->timeline.transport.getState(), AnimationState::paused);

    layer->timeline.transport.setState(AnimationState::playing, true);
    step(layer->timeline, 0.2);
    EXPECT_EQ(MarkerTestNote::take(), "beyond") << "a step that starts on a marker does not run it again";
    EXPECT_DOUBLE_EQ(layer->timeline.transport.position.getValue(), 2.2);
}

// Driven from outside, a timeline replays the actions of the markers passed,
// each on a scratch transport: its own transport neither moves nor pauses.
TEST_F(TimelineTransports, TheActionsOfCrossedMarkersReplayOnAScratchTransport)
{
    struct Case
    {
        double from, to, speed;
        const char* executed;
    };
    for (const Case& c :
         {Case{4, 5, 1, "breaking"}, Case{5, 2, 1, ""}, Case{5, 2, -1, "breaking plain"}, Case{4, 7, 0, ""}})
    {
        SCOPED_TRACE(juce::String(c.from) + " to " + juce::String(c.to));
        MarkerTestLayer* layer = makeLayer();
        addMarker(layer->timeline.timeMarkers, "plain", 3.0, false, new MarkerTestNote());
        addMarker(layer->timeline.timeMarkers, "breaking", 4.5, true, new MarkerTestNote());
        addMarker(layer->timeline.timeMarkers, "silent", 4.7, true);
        place(layer->timeline.transport, 2.0, AnimationState::playing);
        layer->timeline.timeMarkers.executeCrossedMarkerActions(c.from, c.to, c.speed);
        for (const kavel::CueTransport* given : MarkerTestNote::transports)
            EXPECT_NE(given, &layer->timeline.transport);
        EXPECT_EQ(MarkerTestNote::take(), c.executed);
        EXPECT_DOUBLE_EQ(layer->timeline.transport.position.getValue(), 2.0);
        EXPECT_EQ(layer->timeline.transport.getState(), AnimationState::playing);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
