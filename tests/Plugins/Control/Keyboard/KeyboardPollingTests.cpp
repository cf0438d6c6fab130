#include "Plugins/Control/Keyboard/FakeKeyboard.h"
#include "Plugins/Control/Keyboard/KeyboardTestSupport.h"
#include "qix/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
namespace KAVEL_TEST_UNIT
{
using servicetest::eventually;

// The keyboard device on a server whose keyboard the tests drive through
// XTEST. Keys still held at the end are let go.
class KeyboardPolling : public keyboardtest::KeyboardPluginTest
{
protected:
    void SetUp() override
    {
        KeyboardPluginTest::SetUp();
        keys = std::make_unique<keyboardtest::FakeKeyboard>();
        if (!keys->isAvailable())
            GTEST_SKIP() << "no display with XTEST";
    }

    void TearDown() override
    {
        keys.reset();
        KeyboardPluginTest::TearDown();
    }

    void press(const std::string& key) { ASSERT_TRUE(keys->press(key)) << key; }
    void release(const std::string& key) { keys->release(key); }

    void start()
    {
        makeDevice();
        device->callInitialize();
        ASSERT_TRUE(device->isInitialized());
    }

    // Frames until the views have been told `count` events in all.
    bool framesUntilEvents(size_t count)
    {
        return eventually([&] {
            nextFrame();
            return recorder.events.size() >= count;
        });
    }

    // Waits until the key's latest queued value is the one given.
    bool pendingUntil(int keyCode, bool value)
    {
        return eventually([&] {
            for (const auto& pending : device->describePendingMessages())
                if (pending.identifier == keyText(keyCode))
                    return pending.value == heldText(value);
            return false;
        });
    }

    void expectEvents(std::initializer_list<std::pair<int, bool>> expected)
    {
        const auto events = received();
        ASSERT_EQ(events.size(), expected.size());
        size_t i = 0;
        for (const auto& [keyCode, value] : expected)
        {
            EXPECT_EQ(events[i].identifier, keyText(keyCode)) << i;
            EXPECT_EQ(events[i].value, heldText(value)) << i;
            ++i;
        }
    }

    std::unique_ptr<keyboardtest::FakeKeyboard> keys;
};

TEST_F(KeyboardPolling, APressedKeyIsDeliveredHeldAtTheNextFrames)
{
    start();
    press("a");
    ASSERT_TRUE(framesUntilEvents(1));
    expectEvents({{0, true}});
    EXPECT_EQ(device->lastReceivedMessage.getValue(), keyText(0) + " = " + heldText(true));
    release("a");
    ASSERT_TRUE(framesUntilEvents(2));
    expectEvents({{0, true}, {0, false}});
}

TEST_F(KeyboardPolling, AKeyHeldAtTheStartIsReportedHeld)
{
    press("a");
    start();
    ASSERT_TRUE(framesUntilEvents(1));
    expectEvents({{0, true}});
}

TEST_F(KeyboardPolling, AKeyHeldWithShiftCountsAsReleasedUntilShiftGoes)
{
    start();
    press("a");
    ASSERT_TRUE(framesUntilEvents(1));
    press("Shift_L");
    ASSERT_TRUE(framesUntilEvents(2));
    release("Shift_L");
    ASSERT_TRUE(framesUntilEvents(3));
    expectEvents({{0, true}, {0, false}, {0, true}});
    // Control and Alt, either of the pair, act alike.
    for (const char* modifier : {"Control_R", "Alt_L"})
    {
        SCOPED_TRACE(modifier);
        const size_t before = recorder.events.size();
        press(modifier);
        ASSERT_TRUE(framesUntilEvents(before + 1));
        release(modifier);
        ASSERT_TRUE(framesUntilEvents(before + 2));
        EXPECT_EQ(received()[before].value, heldText(false));
        EXPECT_EQ(received()[before + 1].value, heldText(true));
    }
}

// Both keys are held before the thread's first sweep, which sees them
// together.
TEST_F(KeyboardPolling, KeysChangedInOneSweepQueueInKeyCodeOrder)
{
    press("b");
    press("a");
    start();
    ASSERT_TRUE(eventually([&] { return device->describePendingMessages().size() == 2; }));
    const auto pending = device->describePendingMessages();
    EXPECT_EQ(pending[0].identifier, keyText(0));
    EXPECT_EQ(pending[1].identifier, keyText(1));
    for (const auto& p : pending)
        EXPECT_EQ(p.value, heldText(true));
}

TEST_F(KeyboardPolling, APressAndReleaseWithinOneFrameGiveOneReleasedMessage)
{
    start();
    press("a");
    ASSERT_TRUE(pendingUntil(0, true));
    release("a");
    ASSERT_TRUE(pendingUntil(0, false));
    nextFrame();
    expectEvents({{0, false}});
}

TEST_F(KeyboardPolling, CursorFunctionAndNumberPadKeysMapToTheirCodes)
{
    struct Case
    {
        const char* key;
        int keyCode;
    };
    const Case cases[] = {{"F1", 51}, {"Up", 43}, {"KP_5", 68}, {"0", 26}, {"space", 36}, {"F12", 62}};
    start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        press(c.key);
        ASSERT_TRUE(pendingUntil(c.keyCode, true));
        release(c.key);
        ASSERT_TRUE(pendingUntil(c.keyCode, false));
        nextFrame();
        expectEvents({{c.keyCode, false}});
        recorder.events.clear();
    }
}

// The key states follow the keyboard while muted: nothing is reported once
// the mute is cleared. A second key shows that the thread has swept since.
TEST_F(KeyboardPolling, MutedKeysAreDroppedAndNotReportedAgain)
{
    start();
    device->mute.setValue(true, true);
    press("a");
    ASSERT_TRUE(pendingUntil(0, true));
    nextFrame();
    EXPECT_TRUE(received().empty());
    device->mute.setValue(false, true);
    nextFrame();
    press("c");
    ASSERT_TRUE(framesUntilEvents(1));
    expectEvents({{2, true}});
}

TEST_F(KeyboardPolling, DeinitializeEndsTheThreadAndNothingIsQueuedAfter)
{
    start();
    press("a");
    ASSERT_TRUE(pendingUntil(0, true));
    // A second start keeps the running thread.
    EXPECT_TRUE(device->initialize());
    EXPECT_TRUE(device->isPolling());

    nextFrame();
    ASSERT_TRUE(device->describePendingMessages().empty());

    device->callDeinitialize();
    EXPECT_FALSE(device->isPolling());
    EXPECT_EQ(device->status.message.getValue(), "Deinitialized");
    release("a");
    press("b");
    EXPECT_TRUE(device->describePendingMessages().empty());

    // A new start reports only what changed since the last sweep.
    device->callInitialize();
    ASSERT_TRUE(eventually([&] { return device->describePendingMessages().size() == 2; }));
    const auto pending = device->describePendingMessages();
    EXPECT_EQ(pending[0].identifier, keyText(0));
    EXPECT_EQ(pending[0].value, heldText(false));
    EXPECT_EQ(pending[1].identifier, keyText(1));
    EXPECT_EQ(pending[1].value, heldText(true));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
