#pragma once

// Test classes of the marker and action tests: an action that notes the
// markers it runs for, content with and without a transport, and an
// annotated element that holds them with two timelines.

#include "KavelSDK/Animation/AnimationTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <KavelSDK/Animation/TimeMarker.h>
#include <KavelSDK/Animation/TimelineAction.h>
#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Renderable/Renderable.h>

#include <qix/core/ScopedAssignment.h>

#include <vector>

namespace markertest
{
// Notes the label of each marker it runs for, and the transport it was given.
class MarkerTestNote : public kavel::TimelineAction
{
public:
    static inline std::vector<juce::String> notes;
    static inline std::vector<const kavel::CueTransport*> transports;

    void execute(kavel::TimeMarkerVector& /*markers*/, kavel::TimeMarker& marker,
                 kavel::CueTransport& transport) override
    {
        notes.push_back(marker.label.getValue());
        transports.push_back(&transport);
    }
    static juce::String take()
    {
        juce::StringArray all;
        for (const juce::String& n : notes)
            all.add(n);
        notes.clear();
        transports.clear();
        return all.joinIntoString(" ");
    }

    QIX_CLASS(MarkerTestNote, TimelineAction)
};

// Moves another marker a hair beyond its own, so that a step that has run
// it reaches that marker next: two of them keep a step going.
class MarkerTestLeapfrog : public kavel::TimelineAction
{
public:
    kavel::TimeMarker* ahead = nullptr;

    void execute(kavel::TimeMarkerVector& /*markers*/, kavel::TimeMarker& marker,
                 kavel::CueTransport& /*transport*/) override
    {
        MarkerTestNote::notes.push_back(marker.label.getValue());
        if (ahead != nullptr)
            ahead->position.setValue(marker.position.getValue() + 0.001);
    }

    QIX_CLASS(MarkerTestLeapfrog, TimelineAction)
};

// Keeps the loading and activation written to it: the element's own life
// cycle, which would go on from them, is left out of these tests.
template <class Base>
class KeepsWrittenStates : public Base
{
public:
    void variableChanged(qix::Object* variable, qix::Object* origin) override
    {
        if (variable != &this->loading && variable != &this->activation)
            Base::variableChanged(variable, origin);
    }
};

// Content that plays on a transport of its own.
class MarkerTestClip : public KeepsWrittenStates<kavel::Renderable>
{
public:
    kavel::CueTransport transport;

    QIX_CLASS(MarkerTestClip, Renderable, .members = {{QIX_MEMBER(transport)}})
};

// Content with nothing to play.
class MarkerTestStill : public KeepsWrittenStates<kavel::Renderable>
{
public:
    QIX_CLASS(MarkerTestStill, Renderable)
};

// A layer-like element: a timeline, another cue and two pieces of content.
class MarkerTestLayer : public KeepsWrittenStates<kavel::AnnotatedElement>
{
public:
    kavel::TimelineCue timeline;
    kavel::TimelineCue other;
    MarkerTestClip clip;
    MarkerTestStill still;

    QIX_CLASS(MarkerTestLayer, AnnotatedElement,
              .members = {{QIX_MEMBER(timeline)}, {QIX_MEMBER(other)}, {QIX_MEMBER(clip)}, {QIX_MEMBER(still)}})
};

class MarkerTestLibrary : public animationtest::AnimationTestLibrary
{
public:
    MarkerTestLibrary()
    {
        declare<MarkerTestNote>();
        declare<MarkerTestLeapfrog>();
        declare<MarkerTestClip>();
        declare<MarkerTestStill>();
        declare<MarkerTestLayer>();
    }
};

// Elements stepped frame by frame, with the marker test classes.
class MarkerTest : public animationtest::SteppedTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new MarkerTestLibrary(); }

    void SetUp() override
    {
        SteppedTest::SetUp();
        // Writes inside volatile edits are told from those that form undo steps.
        task->space.enableTransactions(&sink);
    }

    void TearDown() override
    {
        MarkerTestNote::take();
        SteppedTest::TearDown();
    }

    historytest::DiscardingProcessor sink;

    // A marker with a label, at a position, breaking or not, with an action.
    static kavel::TimeMarker* addMarker(kavel::TimeMarkerVector& markers, const juce::String& label, double at,
                                        bool breaking = false, kavel::TimelineAction* action = nullptr)
    {
        auto* marker = new kavel::TimeMarker(label, at, breaking);
        if (action != nullptr)
            marker->action.set(action, false);
        markers.append(marker, true);
        return marker;
    }

    // Places a transport without the reactions of a user's move.
    static void place(kavel::CueTransport& transport, double position, int64_t state)
    {
        const qix::ScopedAssignment quiet(transport);
        transport.setState(state, false);
        transport.position.setValue(position, false);
    }
};
} // namespace markertest
