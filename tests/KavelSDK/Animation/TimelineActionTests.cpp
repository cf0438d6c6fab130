#include "KavelSDK/Animation/MarkerTestSupport.h"

#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Animation/TimelineAction.h>

#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::AnimationState;
using kavel::ContentAction;
using kavel::TransportAction;
using markertest::MarkerTestLayer;
using qix::ActivationState;

kavel::TimeTimelinePosition* timeAt(double t)
{
    auto* position = new kavel::TimeTimelinePosition();
    position->time.setValue(t, false);
    return position;
}

// Actions run by a timeline of a layer-like element as its playback reaches
// a marker at 10.0, from 9.9 by a step of 0.2.
class TimelineActions : public markertest::MarkerTest
{
protected:
    MarkerTestLayer* makeLayer()
    {
        auto* layer = new MarkerTestLayer();
        for (kavel::CueTransport* transport :
             {&layer->timeline.transport, &layer->other.transport, &layer->clip.transport})
            transport->length.setValue(20.0, false);
        run(layer);
        return layer;
    }
};

TEST_F(TimelineActions, EachActionActsOnItsTargetInAVolatileEdit)
{
    struct Case
    {
        const char* what;
        std::function<kavel::TimelineAction*(MarkerTestLayer&)> make;
        // Where the action writes, inside a volatile edit.
        std::function<qix::Object&(MarkerTestLayer&)> written;
        std::function<void(MarkerTestLayer&)> check;
    };
    const auto timelinePosition = [](MarkerTestLayer& l) -> qix::Object& { return l.timeline.transport.position; };
    const auto otherPosition = [](MarkerTestLayer& l) -> qix::Object& { return l.other.transport.position; };
    const auto otherState = [](MarkerTestLayer& l) -> qix::Object& { return l.other.transport.state; };
    const auto clipActivation = [](MarkerTestLayer& l) -> qix::Object& { return l.clip.activation; };
    const Case cases[] = {
        {"a goto to a time of this timeline",
         [](MarkerTestLayer&) {
             auto* jump = new kavel::GotoTimelineAction();
             jump->position.set(timeAt(2.0), false);
             return jump;
         },
         timelinePosition,
         [](MarkerTestLayer& l) {
             EXPECT_DOUBLE_EQ(l.timeline.transport.position.getValue(), 2.0);
             EXPECT_EQ(l.timeline.transport.getState(), AnimationState::playing);
         }},
        {"a goto whose marker was deleted stays on its way",
         [](MarkerTestLayer& l) {
             kavel::TimeMarker* gone = addMarker(l.timeline.timeMarkers, "gone", 15.0);
             auto* position = new kavel::MarkerTimelinePosition();
             position->marker.set(gone, false);
             l.timeline.timeMarkers.remove(gone, true);
             EXPECT_EQ(position->marker.get(), nullptr);
             auto* jump = new kavel::GotoTimelineAction();
             jump->position.set(position, false);
             return jump;
         },
         timelinePosition,
         [](MarkerTestLayer& l) { EXPECT_DOUBLE_EQ(l.timeline.transport.position.getValue(), 10.1); }},
        {"a goto to another cue moves that cue only",
         [](MarkerTestLayer& l) {
             auto* jump = new kavel::GotoTimelineAction();
             jump->cue.set(&l.other, false);
             jump->position.set(timeAt(3.0), false);
             return jump;
         },
         otherPosition,
         [](MarkerTestLayer& l) {
             EXPECT_DOUBLE_EQ(l.other.transport.position.getValue(), 3.0);
             EXPECT_DOUBLE_EQ(l.timeline.transport.position.getValue(), 10.1);
         }},
        {"a cue action previous steps the other timeline to its previous marker",
         [](MarkerTestLayer& l) {
             addMarker(l.other.timeMarkers, "one", 1.0);
             addMarker(l.other.timeMarkers, "four", 4.0);
             place(l.other.transport, 3.0, AnimationState::paused);
             auto* action = new kavel::CueTimelineAction();
             action->cue.set(&l.other, false);
             action->transport.setValue(TransportAction::previous);
             return action;
         },
         otherPosition, [](MarkerTestLayer& l) { EXPECT_DOUBLE_EQ(l.other.transport.position.getValue(), 1.0); }},
        {"a cue action rewindAndPlay rewinds, then plays",
         [](MarkerTestLayer& l) {
             place(l.other.transport, 3.0, AnimationState::paused);
             auto* action = new kavel::CueTimelineAction();
             action->cue.set(&l.other, false);
             return action;
         },
         otherState,
         [](MarkerTestLayer& l) {
             EXPECT_EQ(l.other.transport.getState(), AnimationState::playing);
             EXPECT_DOUBLE_EQ(l.other.transport.position.getValue(), 0.0);
         }},
        {"a content action stop deactivates and leaves the transport",
         [](MarkerTestLayer& l) {
             place(l.clip.transport, 5.0, AnimationState::playing);
             auto* action = new kavel::ContentTimelineAction();
             action->content.set(&l.clip, false);
             action->action.setValue(ContentAction::stop);
             return action;
         },
         clipActivation,
         [](MarkerTestLayer& l) {
             EXPECT_EQ(l.clip.activation.getValue(), ActivationState::inactive);
             EXPECT_EQ(l.clip.transport.getState(), AnimationState::playing);
             EXPECT_DOUBLE_EQ(l.clip.transport.position.getValue(), 5.0);
         }},
        {"a content action launch activates, rewinds and plays",
         [](MarkerTestLayer& l) {
             l.clip.activation.setValue(ActivationState::inactive);
             place(l.clip.transport, 5.0, AnimationState::paused);
             auto* action = new kavel::ContentTimelineAction();
             action->content.set(&l.clip, false);
             return action;
         },
         clipActivation,
         [](MarkerTestLayer& l) {
             EXPECT_EQ(l.clip.activation.getValue(), ActivationState::active);
             EXPECT_EQ(l.clip.transport.getState(), AnimationState::playing);
             EXPECT_DOUBLE_EQ(l.clip.transport.position.getValue(), 0.0);
         }},
        {"content without transport receives the activation only",
         [](MarkerTestLayer& l) {
             l.still.activation.setValue(ActivationState::inactive);
             auto* action = new kavel::ContentTimelineAction();
             action->content.set(&l.still, false);
             return action;
         },
         [](MarkerTestLayer& l) -> qix::Object& { return l.still.activation; },
         [](MarkerTestLayer& l) { EXPECT_EQ(l.still.activation.getValue(), ActivationState::active); }},
        {"a finalize with unload switches the layer off",
         [](MarkerTestLayer&) { return new kavel::FinalizeTimelineAction(); },
         [](MarkerTestLayer& l) -> qix::Object& { return l.loading; },
         [](MarkerTestLayer& l) {
             EXPECT_EQ(l.timeline.transport.getState(), AnimationState::finalized);
             EXPECT_EQ(l.activation.getValue(), ActivationState::inactive);
             EXPECT_EQ(l.loading.getValue(), ActivationState::inactive);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MarkerTestLayer* layer = makeLayer();
        addMarker(layer->timeline.timeMarkers, "ten", 10.0, false, c.make(*layer));
        place(layer->timeline.transport, 9.9, AnimationState::playing);
        animationtest::VolatileWriteLog log(c.written(*layer));
        animationtest::TriggerLog fired(layer->other.transport);
        step(layer->timeline, 0.2);
        c.check(*layer);
        ASSERT_FALSE(log.writes.empty());
        EXPECT_EQ(std::count(log.writes.begin(), log.writes.end(), false), 0) << "no write forms an undo step";
        if (juce::String(c.what).contains("rewindAndPlay"))
            EXPECT_EQ(fired.take(), "reset play");
    }
}

// An action whose target is gone does nothing; a finalize whose climb ends
// on nothing switches no element off.
TEST_F(TimelineActions, AnActionWithoutItsTargetDoesNothing)
{
    MarkerTestLayer* layer = makeLayer();
    qix::Ref<kavel::TimeMarkerVector> loose(new kavel::TimeMarkerVector());
    kavel::TimeMarker* marker = addMarker(*loose, "loose", 1.0);
    kavel::CueTransport& transport = layer->other.transport;
    place(transport, 4.0, AnimationState::playing);
    const int64_t activation = layer->activation.getValue();
    const int64_t loading = layer->loading.getValue();

    kavel::GotoTimelineAction emptyJump;
    emptyJump.position.set(nullptr, false);
    kavel::CueTimelineAction noCue;
    kavel::ContentTimelineAction noContent;
    for (kavel::TimelineAction* action : std::initializer_list<kavel::TimelineAction*>{&emptyJump, &noCue, &noContent})
    {
        action->execute(*loose, *marker, transport);
        EXPECT_DOUBLE_EQ(transport.position.getValue(), 4.0);
        EXPECT_EQ(transport.getState(), AnimationState::playing);
    }
    kavel::FinalizeTimelineAction finalize;
    finalize.execute(*loose, *marker, transport);
    EXPECT_EQ(transport.getState(), AnimationState::finalized) << "the transport is finalized all the same";
    EXPECT_EQ(layer->activation.getValue(), activation);
    EXPECT_EQ(layer->loading.getValue(), loading);
}

// The options of a content action follow its preset and are the user's only
// while it is custom.
TEST_F(TimelineActions, AContentActionsOptionsFollowItsPreset)
{
    const auto action = animationtest::make<kavel::ContentTimelineAction>();
    struct Case
    {
        int64_t preset;
        bool activationOn;
        int64_t activation;
        bool transportOn;
        int64_t transport;
        bool editable;
    };
    const Case cases[] = {
        // As it is made.
        {ContentAction::launch, true, kavel::ActivationAction::activate, true, TransportAction::rewindAndPlay, false},
        {ContentAction::pause, false, kavel::ActivationAction::activate, true, TransportAction::pause, false},
        {ContentAction::custom, false, kavel::ActivationAction::activate, true, TransportAction::pause, true},
        {ContentAction::preload, true, kavel::ActivationAction::preload, true, TransportAction::rewind, false},
        {ContentAction::play, false, kavel::ActivationAction::preload, true, TransportAction::play, false},
        {ContentAction::stop, true, kavel::ActivationAction::deactivate, false, TransportAction::play, false},
        {ContentAction::unload, true, kavel::ActivationAction::unload, false, TransportAction::play, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preset);
        if (c.preset != ContentAction::launch)
            action->action.setValue(c.preset);
        EXPECT_EQ(action->action.getValue(), c.preset);
        EXPECT_EQ(action->activation.isEnabled(), c.activationOn);
        EXPECT_EQ(action->activation.getValue()->getValue(), c.activation);
        EXPECT_EQ(action->transport.isEnabled(), c.transportOn);
        EXPECT_EQ(action->transport.getValue()->getValue(), c.transport);
        EXPECT_EQ(action->activation.isEditable(), c.editable);
        EXPECT_EQ(action->transport.isEditable(), c.editable);
    }
    EXPECT_TRUE(action->isTransactionUnit());
}

TEST_F(TimelineActions, TransportActionsMoveATransportThroughItsTriggers)
{
    const int64_t playing = AnimationState::playing;
    const int64_t paused = AnimationState::paused;
    struct Case
    {
        int64_t action;
        int64_t initial;
        double position;
        int64_t state;
        const char* fired;
    };
    const Case cases[] = {
        {TransportAction::rewind, playing, 0.0, AnimationState::ready, "reset"},
        {TransportAction::rewindAndPlay, paused, 0.0, playing, "reset play"},
        {TransportAction::play, paused, 3.0, playing, "play"},
        {TransportAction::pause, playing, 3.0, paused, "pause"},
        {TransportAction::finalize, playing, 20.0, AnimationState::finalized, "finalize"},
        {TransportAction::previous, paused, 1.0, paused, "previous"},
        {TransportAction::next, paused, 4.0, paused, "next"},
        {99, paused, 3.0, paused, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        MarkerTestLayer* layer = makeLayer();
        addMarker(layer->other.timeMarkers, "one", 1.0);
        addMarker(layer->other.timeMarkers, "four", 4.0);
        place(layer->other.transport, 3.0, c.initial);
        animationtest::TriggerLog fired(layer->other.transport);
        kavel::applyTransportAction(c.action, layer->other.transport);
        EXPECT_EQ(fired.take(), c.fired);
        EXPECT_EQ(layer->other.transport.getState(), c.state);
        EXPECT_DOUBLE_EQ(layer->other.transport.position.getValue(), c.position);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
