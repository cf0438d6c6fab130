#include "KavelSDK/Animation/MarkerTestSupport.h"

#include <KavelSDK/Animation/TimeMarker.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::AnimationState;
using kavel::CueTransport;
using kavel::TimeMarker;
using kavel::TimeMarkerVector;
using markertest::MarkerTestNote;

class Markers : public markertest::MarkerTest
{
protected:
    // A vector of noting markers named after their positions.
    static qix::Ref<TimeMarkerVector> vectorAt(const std::vector<double>& positions)
    {
        qix::Ref<TimeMarkerVector> markers(new TimeMarkerVector());
        for (double p : positions)
            addMarker(*markers, juce::String(p, 1), p, false, new MarkerTestNote());
        return markers;
    }

    static juce::String positionOf(const TimeMarker* marker)
    {
        return marker != nullptr ? juce::String(marker->position.getValue(), 1) : juce::String("none");
    }

    static juce::String sortedLabels(const TimeMarkerVector& markers)
    {
        juce::StringArray labels;
        for (int i = 0; i < markers.size(); ++i)
            labels.add(markers.getSortedMarker(i)->label.getValue());
        return labels.joinIntoString(" ");
    }
};

// Which marker a step reaches, and which markers the step then executes on a
// transport that plays from the step's start.
TEST_F(Markers, AStepReachesTheMarkersItEndsOnOrPassesButNotTheOneItStartsOn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<double> positions;
        double from, speed;
        bool wrap;
        double to;
        const char* crossed;
        const char* executed;
    };
    const Case cases[] = {
        {"forward onto a marker, from another", {1, 2, 3}, 1.0, 1, false, 2.0, "2.0", "2.0"},
        {"the forward threshold of 2.0", {1, 2, 3}, 1.5, 1, false, 1.9999999999999978, "2.0", "2.0"},
        {"just short of the threshold", {1, 2, 3}, 1.5, 1, false, 1.9999999999999976, "none", ""},
        {"over two markers", {1, 2, 3}, 1.5, 1, false, 3.5, "2.0", "2.0 3.0"},
        {"backward onto a marker", {1, 2, 3}, 2.5, -1, false, 2.0, "2.0", "2.0"},
        {"backward from a marker", {1, 2, 3}, 2.0, -1, false, 1.5, "none", ""},
        {"speed 0", {1, 2, 3}, 1.0, 0, false, 2.0, "none", ""},
        {"speed NaN", {1, 2, 3}, 1.0, nan, false, 2.0, "none", ""},
        {"a marker at 0, forward without wrap", {0, 5}, 0.0, 1, false, 0.2, "none", ""},
        {"a marker at 0, by a looping step that wraps", {0, 5}, 9.5, 1, true, 0.2, "0.0", "0.0"},
        {"a marker at 0, backward", {0, 5}, 0.3, -1, false, 0.0, "0.0", "0.0"},
        {"wrapping past the end to before the next", {1, 2, 3}, 3.5, 1, true, 0.5, "none", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto markers = vectorAt(c.positions);
        EXPECT_EQ(positionOf(markers->findCrossedMarker(c.from, c.speed, c.wrap, c.to)), c.crossed);

        qix::Ref<CueTransport> transport(new CueTransport());
        transport->length.setValue(10.0, false);
        place(*transport, c.from, AnimationState::playing);
        double target = c.to;
        EXPECT_FALSE(markers->processCrossedMarkers(*transport, c.speed, c.wrap, target));
        EXPECT_EQ(MarkerTestNote::take(), c.executed);
        EXPECT_EQ(target, c.to) << "the step's target is the caller's to write";
        EXPECT_EQ(transport->getState(), AnimationState::playing);
    }
}

TEST_F(Markers, ABreakingMarkerOrAJumpEndsTheStepWhereTheyLeaveTheTransport)
{
    struct Case
    {
        const char* what;
        bool breaking;
        double from, to;
        double position;
        int64_t state;
        const char* executed;
    };
    const Case cases[] = {
        {"a breaking marker at 2.0", true, 1.9, 2.1, 2.0, AnimationState::paused, "2.0"},
        {"a goto at 5.0 back to 0", false, 4.5, 6.5, 0.0, AnimationState::playing, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto markers = vectorAt({1, 3, 6});
        addMarker(*markers, "2.0", 2.0, c.breaking, new MarkerTestNote());
        addMarker(*markers, "5.0", 5.0, false, new kavel::GotoTimelineAction());
        qix::Ref<CueTransport> transport(new CueTransport());
        transport->length.setValue(10.0, false);
        place(*transport, c.from, AnimationState::playing);
        double target = c.to;
        EXPECT_TRUE(markers->processCrossedMarkers(*transport, 1.0, false, target));
        EXPECT_DOUBLE_EQ(transport->position.getValue(), c.position);
        EXPECT_EQ(transport->getState(), c.state);
        EXPECT_EQ(MarkerTestNote::take(), c.executed) << "no marker after the one that ended the step";
    }
}

// However many markers a step crosses, and however their actions keep it
// going, at most a hundred run in it.
TEST_F(Markers, AtMostAHundredMarkersRunInOneStep)
{
    std::vector<double> positions;
    for (int i = 1; i <= 150; ++i)
        positions.push_back(i * 0.01);
    struct Case
    {
        const char* what;
        qix::Ref<TimeMarkerVector> markers;
        double lastReached;
    };
    Case cases[] = {
        {"150 markers on the way", vectorAt(positions), 1.0},
        {"two markers that move each other ahead", qix::Ref<TimeMarkerVector>(new TimeMarkerVector()), 1.099}};
    auto* first = new markertest::MarkerTestLeapfrog();
    auto* second = new markertest::MarkerTestLeapfrog();
    first->ahead = addMarker(*cases[1].markers, "b", 1.5, false, second);
    second->ahead = addMarker(*cases[1].markers, "a", 1.0, false, first);
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qix::Ref<CueTransport> transport(new CueTransport());
        transport->length.setValue(10.0, false);
        place(*transport, 0.0, AnimationState::playing);
        double target = 2.0;
        EXPECT_FALSE(c.markers->processCrossedMarkers(*transport, 1.0, false, target));
        EXPECT_EQ(MarkerTestNote::notes.size(), 100u);
        EXPECT_NEAR(transport->position.getValue(), c.lastReached, 1e-9);
        MarkerTestNote::take();
    }
}

TEST_F(Markers, TheNextMarkerComesInPositionOrderAndWrapsOnlyWhenAsked)
{
    const auto markers = vectorAt({3.0, 1.0});
    struct Case
    {
        double time;
        bool wrap, backward;
        const char* found;
    };
    const Case cases[] = {
        {4.0, true, false, "1.0"},  {4.0, false, false, "none"}, {0.5, true, true, "3.0"},   {0.5, false, true, "none"},
        {2.0, false, false, "3.0"}, {2.0, false, true, "1.0"},   {1.0, false, false, "3.0"}, {3.0, false, true, "1.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(positionOf(markers->findNextMarker(c.time, c.wrap, c.backward)), c.found)
            << c.time << (c.wrap ? " wrap" : "") << (c.backward ? " backward" : "");
    EXPECT_EQ(positionOf(markers->findMarkerAt(1.0)), "1.0");
    EXPECT_EQ(markers->findMarkerAt(1.5), nullptr);
    const qix::Ref<TimeMarkerVector> empty(new TimeMarkerVector());
    EXPECT_EQ(empty->findNextMarker(1.0, true, false), nullptr);
    EXPECT_EQ(empty->findCrossedMarker(0.0, 1.0, true, 5.0), nullptr);
}

// The index follows the markers: ties keep the storage order, a moved marker
// and a marker added or removed are seen at the next look-up.
TEST_F(Markers, TheSortedIndexFollowsEveryChangeOfTheMarkers)
{
    qix::Ref<TimeMarkerVector> markers(new TimeMarkerVector());
    addMarker(*markers, "c", 3.0);
    TimeMarker* a = addMarker(*markers, "a", 2.0);
    addMarker(*markers, "b", 2.0);
    EXPECT_EQ(sortedLabels(*markers), "a b c");

    a->position.setValue(4.0);
    EXPECT_TRUE(markers->getSortedIndex().empty()) << "a marker's change empties the index";
    EXPECT_EQ(sortedLabels(*markers), "b c a");
    EXPECT_EQ(positionOf(markers->findNextMarker(3.5, false, false)), "4.0");

    addMarker(*markers, "d", 1.0);
    EXPECT_EQ(sortedLabels(*markers), "d b c a");
    markers->removeAt(0, true);
    EXPECT_EQ(sortedLabels(*markers), "d b a");
    // An element added without notification changes the count alone.
    markers->append(new TimeMarker("e", 0.5, false), false);
    EXPECT_EQ(sortedLabels(*markers), "e d b a");
}

// Keys whose position is not finite follow every finite key, by storage order.
TEST_F(Markers, PositionsThatAreNotFiniteSortAfterEveryFiniteOne)
{
    qix::Ref<TimeMarkerVector> markers(new TimeMarkerVector());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const auto& [label, at] : std::vector<std::pair<const char*, double>>{
             {"nan", nan}, {"two", 2.0}, {"infinite", infinity}, {"one", 1.0}, {"alsoTwo", 2.0}})
    {
        TimeMarker* marker = addMarker(*markers, label, 0.0);
        marker->position.setValue(at);
    }
    ASSERT_TRUE(std::isnan(markers->getElement(0)->position.getValue()));
    EXPECT_EQ(sortedLabels(*markers), "one two alsoTwo nan infinite");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
