#include "KavelSDK/Engine/EngineDevicesTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Control/Clock/ClockDevices.h>
#include <Plugins/Control/ControlLibrary.h>
#include <Plugins/Tool/Link/Source/LinkSources.h>

#include <KavelSDK/Animation/AnimationTransport.h>
#include <KavelSDK/Animation/CueTransportLookAhead.h>
#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/core/ScopedAssignment.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
// The engine of the shared rendering service runs a current-time clock for
// the clock input "Wall" and a manual clock for "Hand".
class EngineClocks : public enginedevicestest::EngineDevicesTest
{
protected:
    void addSuiteLibraries(qix::TopLevelLibrary& top) override
    {
        ASSERT_NE(plugintest::addPlugin(top, &kavel::createControlLibrary), nullptr);
        ASSERT_NE(toolplugintest::addToolPlugin(top), nullptr);
    }

    void SetUp() override
    {
        EngineDevicesTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        wallInput = addConfiguration(configuration().clockInputs, "Wall",
                                     identifier("Current Time Clock", "Current Time Clock"));
        handInput = addConfiguration(configuration().clockInputs, "Hand", identifier("Manual Clock", "Manual Clock"));
        apply();
        wall = dynamic_cast<kavel::CurrentTimeClockDevice*>(wallInput->getDevice());
        ASSERT_NE(wall, nullptr);
        hand = dynamic_cast<kavel::ManualClockDevice*>(handInput->getDevice());
        ASSERT_NE(hand, nullptr);
    }

    // The next frame, of 40 ms.
    const kavel::FrameInformation& nextFrame()
    {
        frame.number.setValue(frame.number.getValue() + 1, false);
        frame.deltaTime.setValue(0.04, false);
        return frame;
    }

    static double wallSeconds() { return static_cast<double>(juce::Time::currentTimeMillis()) / 1000.0; }

    kavel::ClockInputConfiguration* wallInput = nullptr;
    kavel::ClockInputConfiguration* handInput = nullptr;
    kavel::CurrentTimeClockDevice* wall = nullptr;
    kavel::ManualClockDevice* hand = nullptr;
    kavel::FrameInformation frame;
};

TEST_F(EngineClocks, TheCurrentTimeClockReadsTheWallClockUnlessMuted)
{
    ASSERT_TRUE(wall->isInitialized());
    // Whatever the stored state says of the read-only values.
    {
        const qix::ScopedAssignment stored(*wall);
        wall->time.setValue(12.0, false);
        wall->timeBase.setValue(30, 1);
        wall->playing.setValue(false, false);
    }
    const double before = wallSeconds();
    wall->update(nextFrame());
    const double after = wallSeconds();
    EXPECT_GE(wall->time.getValue(), before);
    EXPECT_LE(wall->time.getValue(), after);
    EXPECT_EQ(wall->timeBase.toString(), "50/1");
    EXPECT_TRUE(wall->playing.getValue());

    auto* lookAhead = dynamic_cast<kavel::SimpleCueTransportLookAhead*>(wall->getTransport());
    ASSERT_NE(lookAhead, nullptr);
    EXPECT_TRUE(lookAhead->isRunning());
    EXPECT_DOUBLE_EQ(lookAhead->predictPosition(0.0), wall->time.getValue());
    EXPECT_DOUBLE_EQ(lookAhead->predictPosition(2.0), wall->time.getValue() + 2.0);

    wall->mute.setValue(true, true);
    const double kept = wall->time.getValue();
    juce::Thread::sleep(5);
    wall->update(nextFrame());
    EXPECT_EQ(wall->time.getValue(), kept);
    EXPECT_TRUE(wall->playing.getValue());
    EXPECT_EQ(wall->getTransport(), lookAhead);
    EXPECT_FALSE(lookAhead->running.getValue());
    EXPECT_EQ(lookAhead->position.getValue(), kept);
    EXPECT_EQ(lookAhead->speed.getValue(), 1.0);
}

TEST_F(EngineClocks, TheManualClockFollowsItsTransportAndRunsItsPlayerItself)
{
    ASSERT_TRUE(hand->isInitialized());
    kavel::StandalonePlayer* player = hand->transport.getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isLoaded());
    EXPECT_TRUE(player->isActive());

    // Paused: constant time, not playing.
    hand->transport.seek(1.5);
    hand->transport.setState(kavel::AnimationState::paused, true);
    for (int i = 0; i < 3; ++i)
    {
        hand->update(nextFrame());
        EXPECT_FALSE(hand->playing.getValue());
        EXPECT_DOUBLE_EQ(hand->time.getValue(), 1.5);
    }
    EXPECT_EQ(hand->timeBase.toString(), "50/1");

    // Playing: the time follows the transport's position every frame.
    hand->transport.setState(kavel::AnimationState::playing, true);
    for (int i = 1; i <= 3; ++i)
    {
        hand->update(nextFrame());
        EXPECT_TRUE(hand->playing.getValue());
        EXPECT_NEAR(hand->transport.position.getValue(), 1.5 + 0.04 * i, 1e-9);
        EXPECT_EQ(hand->time.getValue(), hand->transport.position.getValue());
    }
    EXPECT_EQ(hand->getTransport(), hand->transport.getLookAhead());
    ASSERT_NE(hand->getTransport(), nullptr);
    EXPECT_TRUE(hand->getTransport()->isRunning());

    // Muted: the transport stands, the clock still mirrors its state.
    hand->mute.setValue(true, true);
    const double stood = hand->transport.position.getValue();
    hand->update(nextFrame());
    EXPECT_EQ(hand->transport.position.getValue(), stood);
    EXPECT_TRUE(hand->playing.getValue());
    hand->transport.setState(kavel::AnimationState::paused, true);
    hand->update(nextFrame());
    EXPECT_FALSE(hand->playing.getValue());
    hand->mute.setValue(false, true);

    // Taken down: the player unloaded, not playing.
    hand->transport.setState(kavel::AnimationState::playing, true);
    hand->update(nextFrame());
    EXPECT_TRUE(hand->playing.getValue());
    hand->callDeinitialize();
    EXPECT_FALSE(hand->playing.getValue());
    EXPECT_FALSE(player->isLoaded());
    EXPECT_FALSE(player->isActive());
}

TEST_F(EngineClocks, TheClockSourceReadsTheCurrentTimeOfDay)
{
    const qix::Ref<kavel::Link> link(new kavel::Link());
    auto* source = new kavel::ClockLinkSource();
    link->source.set(source, false);
    source->clockChoice.setValue("Wall", false);
    wall->update(nextFrame());
    const qix::Object* value = source->getValue(frame);
    ASSERT_EQ(value, &source->outputValue);
    const double ofDay = wall->getTimeOfDay();
    EXPECT_DOUBLE_EQ(source->outputValue.getValue(), ofDay);
    EXPECT_GE(ofDay, 0.0);
    EXPECT_LT(ofDay, 86400.0);
    // The local time of day of the moment the clock read.
    const juce::Time now(static_cast<int64_t>(wall->time.getValue() * 1000.0));
    EXPECT_DOUBLE_EQ(ofDay, now.getHours() * 3600.0 + now.getMinutes() * 60.0 + now.getSeconds()
                                + now.getMilliseconds() / 1000.0);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
