#include <platform/GlxGraphics.h>

#include "XServerSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace glx = platform::glx;

namespace
{
// Stands for the server: records what it is asked, per connection, and has
// display power management whose setting the test chooses.
class RecordingBlankingControl : public glx::ScreenBlankingControl
{
public:
    std::vector<const glx::Display*> connections;
    std::vector<std::string> requests;
    bool powerSaving = true;

    void suspendScreenSaver(const glx::Display& display, bool suspend) override
    {
        record(display, suspend ? "suspend" : "resume");
    }

    bool isPowerSavingEnabled(const glx::Display& display) override
    {
        record(display, "ask power");
        return powerSaving;
    }

    void setPowerSavingEnabled(const glx::Display& display, bool enabled) override
    {
        record(display, enabled ? "power on" : "power off");
        powerSaving = enabled;
    }

private:
    std::mutex mutex;

    void record(const glx::Display& display, const std::string& request)
    {
        std::lock_guard lock(mutex);
        const auto at = std::find(connections.begin(), connections.end(), &display);
        const std::string name = at == connections.end() ? "?" : std::to_string(at - connections.begin());
        requests.push_back(request + " " + name);
    }
};

class BlankingTest : public ::testing::Test
{
protected:
    static constexpr int connectionCount = 2;
    static constexpr int windowsPerConnection = 2;

    void SetUp() override
    {
        if (!glx::keepServerUp().isOpen())
            GTEST_SKIP() << "no X display";
        for (int connection = 0; connection < connectionCount; ++connection)
        {
            displays[connection] = std::make_unique<glx::Display>();
            ASSERT_TRUE(displays[connection]->isOpen());
            control.connections.push_back(displays[connection].get());
            const glx::FramebufferConfigHandle config = glx::chooseFramebufferConfig(*displays[connection], {});
            ASSERT_NE(config, nullptr);
            for (auto& window : windows[connection])
            {
                window = glx::createWindow(*displays[connection], config, {});
                ASSERT_NE(window, 0u);
            }
        }
        glx::useScreenBlankingControl(&control);
    }

    void TearDown() override
    {
        for (int connection = 0; connection < connectionCount; ++connection)
            for (auto window : windows[connection])
                if (displays[connection] && window != 0)
                    glx::destroyWindow(*displays[connection], window);
        for (auto& display : displays)
            display.reset();
        glx::useScreenBlankingControl(nullptr);
    }

    RecordingBlankingControl control;
    std::array<std::unique_ptr<glx::Display>, connectionCount> displays;
    std::array<std::array<glx::DrawableHandle, windowsPerConnection>, connectionCount> windows{};
};

enum class Action
{
    show,
    hide,
    destroy,
    closeConnection
};

struct Step
{
    Action action;
    int connection;
    int window;
    // Whether each connection holds a suspension afterwards.
    bool heldAfter[2];
};

struct BlankingCase
{
    const char* name;
    bool powerSavingBefore;
    std::vector<Step> steps;
    std::vector<std::string> requests;
};

void PrintTo(const BlankingCase& sequence, std::ostream* out)
{
    *out << sequence.name;
}

class BlankingSequenceTest : public BlankingTest, public ::testing::WithParamInterface<BlankingCase>
{
};

TEST_P(BlankingSequenceTest, SuspendsWhileAnyWindowIsShownAndPutsBackWhatWasFound)
{
    const BlankingCase& sequence = GetParam();
    control.powerSaving = sequence.powerSavingBefore;
    for (size_t index = 0; index < sequence.steps.size(); ++index)
    {
        const Step& step = sequence.steps[index];
        auto& display = displays[step.connection];
        auto& window = windows[step.connection][step.window];
        switch (step.action)
        {
            case Action::show: glx::showWindow(*display, window); break;
            case Action::hide: glx::hideWindow(*display, window); break;
            case Action::destroy:
                glx::destroyWindow(*display, window);
                window = 0;
                break;
            case Action::closeConnection:
                display.reset();
                windows[step.connection] = {};
                break;
        }
        for (int connection = 0; connection < connectionCount; ++connection)
        {
            if (displays[connection])
            {
                EXPECT_EQ(displays[connection]->isScreenSaverSuspended(), step.heldAfter[connection])
                    << "connection " << connection << " after step " << index;
            }
        }
    }
    EXPECT_EQ(control.requests, sequence.requests);
    EXPECT_EQ(control.powerSaving, sequence.powerSavingBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, BlankingSequenceTest,
    ::testing::Values(
        BlankingCase{"ShowThenHide",
                     true,
                     {{Action::show, 0, 0, {true, false}}, {Action::hide, 0, 0, {false, false}}},
                     {"suspend 0", "ask power 0", "power off 0", "resume 0", "power on 0"}},
        BlankingCase{"PowerSavingFoundOffStaysOff",
                     false,
                     {{Action::show, 0, 0, {true, false}}, {Action::hide, 0, 0, {false, false}}},
                     {"suspend 0", "ask power 0", "resume 0"}},
        BlankingCase{"ShowingTwiceCountsOnce",
                     true,
                     {{Action::show, 0, 0, {true, false}},
                      {Action::show, 0, 0, {true, false}},
                      {Action::hide, 0, 0, {false, false}},
                      {Action::hide, 0, 0, {false, false}}},
                     {"suspend 0", "ask power 0", "power off 0", "resume 0", "power on 0"}},
        BlankingCase{"TwoShownOneHiddenStaysSuspended",
                     true,
                     {{Action::show, 0, 0, {true, false}},
                      {Action::show, 0, 1, {true, false}},
                      {Action::hide, 0, 0, {true, false}},
                      {Action::show, 0, 0, {true, false}},
                      {Action::hide, 0, 1, {true, false}},
                      {Action::hide, 0, 0, {false, false}}},
                     {"suspend 0", "ask power 0", "power off 0", "resume 0", "power on 0"}},
        BlankingCase{"HidingAWindowNeverShownChangesNothing",
                     true,
                     {{Action::hide, 0, 0, {false, false}},
                      {Action::show, 0, 1, {true, false}},
                      {Action::hide, 0, 0, {true, false}},
                      {Action::destroy, 0, 0, {true, false}},
                      {Action::hide, 0, 1, {false, false}}},
                     {"suspend 0", "ask power 0", "power off 0", "resume 0", "power on 0"}},
        BlankingCase{"DestroyingTheLastShownWindowResumes",
                     true,
                     {{Action::show, 0, 0, {true, false}},
                      {Action::show, 0, 1, {true, false}},
                      {Action::destroy, 0, 1, {true, false}},
                      {Action::destroy, 0, 0, {false, false}}},
                     {"suspend 0", "ask power 0", "power off 0", "resume 0", "power on 0"}},
        BlankingCase{"ClosingTheConnectionResumes",
                     true,
                     {{Action::show, 0, 0, {true, false}}, {Action::closeConnection, 0, 0, {false, false}}},
                     {"suspend 0", "ask power 0", "power off 0", "resume 0", "power on 0"}},
        // Each connection's suspension is its own on the server; the power
        // setting is the server's, put back only when no connection shows
        // anything, whichever one switched it off.
        BlankingCase{"TwoConnectionsPowerSavingBackAfterTheLast",
                     true,
                     {{Action::show, 0, 0, {true, false}},
                      {Action::show, 1, 0, {true, true}},
                      {Action::hide, 0, 0, {false, true}},
                      {Action::show, 1, 1, {false, true}},
                      {Action::destroy, 1, 0, {false, true}},
                      {Action::hide, 1, 1, {false, false}}},
                     {"suspend 0", "ask power 0", "power off 0", "suspend 1", "resume 0", "resume 1", "power on 1"}},
        BlankingCase{"TwoConnectionsFirstClosedWhileTheOtherShows",
                     true,
                     {{Action::show, 0, 0, {true, false}},
                      {Action::show, 1, 0, {true, true}},
                      {Action::closeConnection, 0, 0, {false, true}},
                      {Action::hide, 1, 0, {false, false}},
                      {Action::show, 1, 0, {false, true}},
                      {Action::hide, 1, 0, {false, false}}},
                     {"suspend 0", "ask power 0", "power off 0", "suspend 1", "resume 0", "resume 1", "power on 1",
                      "suspend 1", "ask power 1", "power off 1", "resume 1", "power on 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows of one connection shown and hidden on two threads at once: the
// count stays whole, so the screen is released exactly once at the end.
TEST_F(BlankingTest, TwoThreadsShowingAndHidingKeepTheCountWhole)
{
    auto toggle = [this](glx::DrawableHandle window) {
        for (int round = 0; round < 200; ++round)
        {
            glx::showWindow(*displays[0], window);
            glx::hideWindow(*displays[0], window);
        }
        glx::showWindow(*displays[0], window);
    };
    std::thread first(toggle, windows[0][0]);
    std::thread second(toggle, windows[0][1]);
    first.join();
    second.join();
    EXPECT_TRUE(displays[0]->isScreenSaverSuspended());

    glx::hideWindow(*displays[0], windows[0][0]);
    EXPECT_TRUE(displays[0]->isScreenSaverSuspended());
    glx::hideWindow(*displays[0], windows[0][1]);
    EXPECT_FALSE(displays[0]->isScreenSaverSuspended());

    const auto count = [&](const std::string& request) {
        return std::count(control.requests.begin(), control.requests.end(), request);
    };
    EXPECT_GE(count("suspend 0"), 1);
    EXPECT_EQ(count("suspend 0"), count("resume 0"));
    EXPECT_EQ(control.requests.back(), "power on 0");
    EXPECT_EQ(count("power off 0"), count("power on 0"));
    EXPECT_TRUE(control.powerSaving);
}

// The server's own control on Xvfb, which has the screen saver extension
// but no display power management: showing and hiding neither raises an X
// error (that would end the test program) nor has Xlib complain about the
// missing extension on standard error.
TEST(ServerBlankingTest, XvfbWithoutPowerManagementShowsAndHidesQuietly)
{
    if (!glx::keepServerUp().isOpen())
        GTEST_SKIP() << "no X display";
    glx::Display display;
    ASSERT_TRUE(display.isOpen());
    const glx::FramebufferConfigHandle config = glx::chooseFramebufferConfig(display, {});
    ASSERT_NE(config, nullptr);
    const glx::DrawableHandle window = glx::createWindow(display, config, {});
    ASSERT_NE(window, 0u);

    ::testing::internal::CaptureStderr();
    glx::showWindow(display, window);
    display.synchronize();
    const bool heldWhileShown = display.isScreenSaverSuspended();
    glx::hideWindow(display, window);
    display.synchronize();
    const bool heldAfterHiding = display.isScreenSaverSuspended();
    glx::showWindow(display, window);
    glx::destroyWindow(display, window);
    const bool heldAfterDestroying = display.isScreenSaverSuspended();
    const std::string complaints = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(heldWhileShown);
    EXPECT_FALSE(heldAfterHiding);
    EXPECT_FALSE(heldAfterDestroying);
    EXPECT_EQ(complaints, "");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
