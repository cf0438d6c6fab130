#include "KavelSDK/Engine/EngineDevicesTestSupport.h"

#include <KavelSDK/Animation/TimelineCue.h>
#include <KavelSDK/Device/ClockDevice.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ScopedAssignment.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using kavel::AnimationState;
using kavel::TimelineCue;

// The engine of the shared rendering service runs a test clock for the
// clock input "Wall"; a minute-long timeline follows it from clock time 10.
class TimelineTimeCodes : public enginedevicestest::EngineDevicesTest
{
protected:
    void SetUp() override
    {
        EngineDevicesTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        wall = addConfiguration(configuration().clockInputs, "Wall", identifier("Devices Test Clock", "Wall Clock"));
        apply();
        clock = dynamic_cast<kavel::ClockDevice*>(wall->getDevice());
        ASSERT_NE(clock, nullptr);
        timeline = static_cast<TimelineCue*>(TimelineCue::getStaticClass()->createObject());
        timeline->timeCode.enabled.setValue(true, false);
        timeline->timeCode.clock.setValue("Wall", false);
        timeline->timeCode.startTime.setValue(10.0, true);
    }

    void TearDown() override
    {
        timeline = {};
        EngineDevicesTest::TearDown();
    }

    // The transport left standing, not driven.
    void standAt(int64_t state, double position)
    {
        const qix::ScopedAssignment quiet(timeline->transport);
        timeline->transport.setState(state, false);
        timeline->transport.position.setValue(position, false);
    }

    void updateAt(double time, bool clockPlaying)
    {
        clock->time.setValue(time, false);
        clock->playing.setValue(clockPlaying, false);
        timeline->update(frame);
    }

    juce::String validity()
    {
        qix::SuccessStatus status;
        return timeline->checkValidity(status) ? juce::String("valid") : status.getMessage();
    }

    kavel::ClockInputConfiguration* wall = nullptr;
    kavel::ClockDevice* clock = nullptr;
    qix::Ref<TimelineCue> timeline;
    kavel::FrameInformation frame;
};

TEST_F(TimelineTimeCodes, TheClockPlacesTheTransportWithinItsWindow)
{
    const struct
    {
        double time;
        bool playing;
        int64_t state;
        double position;
    } rows[] = {
        {5.0, true, AnimationState::ready, 0.0},       {30.0, true, AnimationState::playing, 20.0},
        {30.0, false, AnimationState::paused, 20.0},   {70.0, true, AnimationState::finalized, 60.0},
        {90.0, true, AnimationState::finalized, 60.0}, {10.0, false, AnimationState::paused, 0.0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.time) + (row.playing ? " playing" : " stopped"));
        standAt(AnimationState::paused, 33.0);
        updateAt(row.time, row.playing);
        EXPECT_EQ(timeline->transport.getState(), row.state);
        EXPECT_DOUBLE_EQ(timeline->transport.position.getValue(), row.position);
        EXPECT_EQ(timeline->transport.getLookAhead(), &timeline->timeCode.getLookAhead()) << "driven by the binding";
        EXPECT_EQ(timeline->transport.getLastDrivenFrame(), frame.number.getValue());
    }
    EXPECT_DOUBLE_EQ(timeline->timeCode.getLookAhead().startTime.getValue(), 10.0);
    EXPECT_DOUBLE_EQ(timeline->timeCode.getLookAhead().endTime.getValue(), 70.0);
}

// A new timeline's binding holds its declared end until the timeline first
// follows the clock, which spans the whole transport.
TEST_F(TimelineTimeCodes, TheWindowOfANewTimelineSpansItsTransport)
{
    timeline = static_cast<TimelineCue*>(TimelineCue::getStaticClass()->createObject());
    timeline->timeCode.enabled.setValue(true, false);
    timeline->timeCode.clock.setValue("Wall", false);
    updateAt(45.0, true);
    EXPECT_DOUBLE_EQ(timeline->timeCode.endTime.getValue(), 60.0);
    EXPECT_DOUBLE_EQ(timeline->timeCode.getLookAhead().endTime.getValue(), 60.0);
    EXPECT_EQ(timeline->transport.getState(), AnimationState::playing);
    EXPECT_DOUBLE_EQ(timeline->transport.position.getValue(), 45.0);
}

TEST_F(TimelineTimeCodes, WithoutALiveClockTheTimelinePlaysByItself)
{
    const struct
    {
        const char* what;
        bool enabled;
        bool muted;
        const char* choice;
    } rows[] = {
        {"a muted clock", true, true, "Wall"},
        {"an unresolved choice", true, false, "Nowhere"},
        {"no choice", true, false, ""},
        {"the time code off", false, false, "Wall"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        timeline = static_cast<TimelineCue*>(TimelineCue::getStaticClass()->createObject());
        timeline->timeCode.enabled.setValue(row.enabled, false);
        timeline->timeCode.clock.setValue(row.choice, false);
        timeline->timeCode.startTime.setValue(10.0, true);
        clock->mute.setValue(row.muted, false);
        standAt(AnimationState::paused, 3.0);
        const int before = timeline->transport.getLastDrivenFrame();
        updateAt(30.0, true);
        EXPECT_EQ(timeline->transport.getState(), AnimationState::paused);
        EXPECT_DOUBLE_EQ(timeline->transport.position.getValue(), 3.0);
        EXPECT_EQ(timeline->transport.getLastDrivenFrame(), before) << "not driven";
        EXPECT_NE(timeline->transport.getLookAhead(), &timeline->timeCode.getLookAhead());
    }
    clock->mute.setValue(false, false);
}

TEST_F(TimelineTimeCodes, AnEnabledTimeCodeNeedsAClockThatResolves)
{
    const struct
    {
        bool enabled;
        const char* choice;
        const char* expected;
    } rows[] = {
        {true, "", "No configured clock"}, {true, "Nowhere", "Could not find clock device Nowhere"},
        {true, "Wall", "valid"},           {false, "", "valid"},
        {false, "Nowhere", "valid"},
    };
    for (const auto& row : rows)
    {
        timeline->timeCode.enabled.setValue(row.enabled, false);
        timeline->timeCode.clock.setValue(row.choice, false);
        EXPECT_EQ(validity(), row.expected) << row.enabled << " '" << row.choice << "'";
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
