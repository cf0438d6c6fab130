#include <platform/CrashHandler.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
namespace fs = std::filesystem;

class CrashReportDeathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Test processes run side by side and often get the same addresses:
        // name the folder after the test and a random number.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        for (char& c : name)
            if (c == '/')
                c = '-';
        directory = fs::temp_directory_path() / ("kavel-crash-" + name + "-" + std::to_string(std::random_device{}()));
        fs::remove_all(directory);
        // Missing folders are made by the handler itself.
        reports = directory / "nested" / "dumps";
        platform::setCrashReportTarget(reports.string(), "Player br 1.2.3");
    }
    void TearDown() override { fs::remove_all(directory); }

    // The one report written, after checking that it is named for the minute of the crash.
    std::string onlyReport(const std::string& before, const std::string& after) const
    {
        std::vector<fs::path> found;
        if (fs::exists(reports))
            for (const auto& e : fs::directory_iterator(reports))
                found.push_back(e.path());
        EXPECT_EQ(found.size(), 1u);
        if (found.empty())
            return {};
        const std::string name = found[0].filename().string();
        EXPECT_TRUE(name == before + " Player br 1.2.3.dmp" || name == after + " Player br 1.2.3.dmp") << name;
        EXPECT_EQ(fs::status(found[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::status(reports).permissions() & fs::perms::all, fs::perms::owner_all);
        std::ifstream in(found[0]);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path directory, reports;
};

struct SignalCase
{
    int signalNumber;
    const char* name;
};

class CrashSignals : public CrashReportDeathTest, public ::testing::WithParamInterface<SignalCase>
{
};

TEST_P(CrashSignals, WriteAReportAndEndWithCode45)
{
    const std::string before = platform::getCrashTimeText();
    EXPECT_EXIT(
        {
            platform::installCrashHandler();
            std::raise(GetParam().signalNumber);
        },
        ::testing::ExitedWithCode(platform::crashExitCode), "Crash report: .*\\.dmp");
    const std::string report = onlyReport(before, platform::getCrashTimeText());
    EXPECT_NE(report.find(std::string("(") + GetParam().name + ")"), std::string::npos) << report;
    EXPECT_NE(report.find("Program: Player br 1.2.3"), std::string::npos);
    EXPECT_NE(report.find("Memory map:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashSignals,
                         ::testing::Values(SignalCase{SIGSEGV, "SIGSEGV"}, SignalCase{SIGBUS, "SIGBUS"},
                                           SignalCase{SIGILL, "SIGILL"}, SignalCase{SIGFPE, "SIGFPE"},
                                           SignalCase{SIGABRT, "SIGABRT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrashReportDeathTest, AnAbortFromAnotherThreadIsReportedToo)
{
    const std::string before = platform::getCrashTimeText();
    EXPECT_EXIT(
        {
            platform::installCrashHandler();
            std::thread([] { std::abort(); }).join();
        },
        ::testing::ExitedWithCode(platform::crashExitCode), "");
    onlyReport(before, platform::getCrashTimeText());
}

// Runs down its thread's stack until the stack is exhausted.
[[gnu::noinline]] int descend(volatile int* depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(*depth);
    *depth = *depth + 1;
    if (*depth < 0) // never: only keeps the recursion from looking endless to the compiler
        return 0;
    return descend(depth) + frame[0];
}

TEST_F(CrashReportDeathTest, AStackOverflowOnAThreadWithACrashStackIsReported)
{
    const std::string before = platform::getCrashTimeText();
    EXPECT_EXIT(
        {
            platform::installCrashHandler();
            std::thread([] {
                const platform::ThreadCrashStack crashStack;
                volatile int depth = 0;
                descend(&depth);
            }).join();
        },
        ::testing::ExitedWithCode(platform::crashExitCode), "Crash report: .*\\.dmp");
    const std::string report = onlyReport(before, platform::getCrashTimeText());
    EXPECT_NE(report.find("(SIGSEGV)"), std::string::npos) << report;
}

TEST(ThreadCrashStacks, GiveAThreadAnAlternateStackForTheirLifetime)
{
    std::thread([] {
        const bool before = platform::hasAlternateSignalStack();
        {
            const platform::ThreadCrashStack crashStack;
            EXPECT_TRUE(platform::hasAlternateSignalStack());
            EXPECT_EQ(crashStack.isInstalled(), !before) << "a thread that has one keeps it";
        }
        EXPECT_EQ(platform::hasAlternateSignalStack(), before);
    }).join();
}

TEST_F(CrashReportDeathTest, AReportOfTheSameMinuteIsReplacedAndALinkAtItsPlaceIsNotFollowed)
{
    const std::string before = platform::getCrashTimeText();
    fs::create_directories(reports);
    const fs::path victim = directory / "victim.txt";
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, reports / platform::getCrashReportFileName("Player br 1.2.3"));
    EXPECT_EXIT(
        {
            platform::installCrashHandler();
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(platform::crashExitCode), "");
    std::ifstream in(victim);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
    if (before == platform::getCrashTimeText())
    {
        EXPECT_FALSE(fs::is_symlink(reports / platform::getCrashReportFileName("Player br 1.2.3")));
    }
}

TEST(CrashHandlerInstallation, RestoringPutsThePreviousHandlersBack)
{
    struct sigaction mine
    {
    };
    mine.sa_handler = [](int) {};
    sigemptyset(&mine.sa_mask);
    struct sigaction saved
    {
    };
    sigaction(SIGBUS, &mine, &saved);

    auto* previous = platform::installCrashHandler();
    struct sigaction during
    {
    };
    sigaction(SIGBUS, nullptr, &during);
    EXPECT_NE(during.sa_handler, mine.sa_handler);
    platform::restoreCrashHandler(previous);
    struct sigaction after
    {
    };
    sigaction(SIGBUS, nullptr, &after);
    EXPECT_EQ(after.sa_handler, mine.sa_handler);

    sigaction(SIGBUS, &saved, nullptr);
    platform::restoreCrashHandler(nullptr);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
