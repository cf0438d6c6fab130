#include <platform/Process.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
TEST(ProcessClock, TicksAndMillisecondsAreMonotonicAndAgree)
{
    const int64_t t0 = platform::getHighResolutionTicks();
    const double ms0 = platform::getMillisecondCounterHiRes();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int64_t t1 = platform::getHighResolutionTicks();
    const double ms1 = platform::getMillisecondCounterHiRes();
    EXPECT_GT(t1, t0);
    EXPECT_GE(ms1 - ms0, 4.0);
    EXPECT_EQ(platform::getHighResolutionTicksPerSecond(), 1000000000LL);
    const double tickMs = double(t1 - t0) * 1000.0 / double(platform::getHighResolutionTicksPerSecond());
    EXPECT_GE(tickMs, 4.0);
}

TEST(ProcessThreads, EachLiveThreadHasItsOwnStableId)
{
    const uint32_t mine = platform::getCurrentThreadId();
    EXPECT_EQ(mine, platform::getCurrentThreadId());
    std::set<uint32_t> ids{mine};
    for (int i = 0; i < 4; ++i)
    {
        uint32_t other = 0;
        std::thread([&] { other = platform::getCurrentThreadId(); }).join();
        EXPECT_NE(other, mine);
        EXPECT_NE(other, 0u);
    }
}

TEST(ProcessPaths, ExecutablePathNamesThisTestProgram)
{
    const std::string path = platform::getExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_NE(path.find("platform_tests"), std::string::npos);
    EXPECT_EQ(platform::getExecutableDirectory() + "/platform_tests", path);
}

TEST(ProcessPaths, UserDataDirectoryFollowsXdgThenHome)
{
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";

    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(platform::getUserDataDirectory("Kavel Demo Player"), "/data/xdg/Kavel Demo Player");

    // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(platform::getUserDataDirectory("P"), "/home/someone/.local/share/P");

    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::getUserDataDirectory("P"), "/home/someone/.local/share/P");

    if (oldXdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}
} // namespace KAVEL_TEST_UNIT
} // namespace
