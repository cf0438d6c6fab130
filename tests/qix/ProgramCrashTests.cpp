#include "ProgramTestSupport.h"

#include <qix/runtime/CrashHandler.h>
#include <qix/values/Integer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <gtest/gtest.h>

#include <platform/CrashHandler.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using runtime_test::TemporaryDataHome;

namespace
{
struct VersionedProgram : qix::Program
{
    VersionedProgram(int major, int minor, int build, const juce::String& revision) : qix::Program("Crash Test", "br9")
    {
        softwareVersion.majorVersion.setValue(major);
        softwareVersion.minorVersion.setValue(minor);
        softwareVersion.buildRevision.setValue(build);
        softwareVersion.revisionString.setValue(revision);
    }
    bool run(const juce::String&) override { return true; }
};

TEST(CrashDumpNames, CarryProgramBranchVersionAndRevision)
{
    TemporaryDataHome home;
    {
        VersionedProgram program(0, 0, 0, {});
        EXPECT_EQ(qix::getCrashDumpIdentity(), "Crash Test br9 0.0.0");
    }
    {
        VersionedProgram program(1, 2, 3, "r42");
        EXPECT_EQ(qix::getCrashDumpIdentity(), "Crash Test br9 1.2.3.r42");
        EXPECT_EQ(qix::getCrashDumpDirectory(), home.directory.getChildFile("Crash Test/dumps"));
        const juce::String before = platform::getCrashTimeText();
        const juce::String name = qix::getCrashDumpFile().getFileName();
        const juce::String after = platform::getCrashTimeText();
        EXPECT_TRUE(name == before + " Crash Test br9 1.2.3.r42.dmp" || name == after + " Crash Test br9 1.2.3.r42.dmp")
            << name;
    }
    // Without a program or an application there is no identity to name.
    EXPECT_EQ(qix::getCrashDumpIdentity(), "");
    EXPECT_EQ(qix::getCrashDumpDirectory(), home.directory.getChildFile("dumps"));
}

TEST(CrashDumpNames, TheTimeTextIsTheLocalMinuteWithoutLeadingZeros)
{
    const juce::Time before = juce::Time::getCurrentTime();
    const juce::String text = platform::getCrashTimeText();
    const juce::Time after = juce::Time::getCurrentTime();
    auto expected = [](const juce::Time& t) {
        return juce::String(t.getYear()) + "-" + juce::String(t.getMonth() + 1) + "-" + juce::String(t.getDayOfMonth())
               + "_" + juce::String(t.getHours()) + "-" + juce::String(t.getMinutes());
    };
    EXPECT_TRUE(text == expected(before) || text == expected(after)) << text;
}

class CrashLog : public ::testing::Test
{
protected:
    TemporaryDataHome home;
    juce::File file() const { return home.directory.getChildFile("bin/crash_log.txt"); }
};

TEST_F(CrashLog, RecordsEachCaughtExceptionOnALineOfItsOwn)
{
    const std::runtime_error problem("disk on fire");
    ASSERT_TRUE(qix::appendCrashLogLine(file(), &problem, "Messages.cpp", 42));
    ASSERT_TRUE(qix::appendCrashLogLine(file(), nullptr, "Timer.cpp", 7));
    EXPECT_EQ(file().loadFileAsString(), "exception at Messages.cpp:42 'disk on fire'\nexception at Timer.cpp:7\n");
    EXPECT_EQ(std::filesystem::status(file().getFullPathName().toStdString()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(CrashLog, NeverTruncatesWhatIsThere)
{
    ASSERT_TRUE(file().getParentDirectory().createDirectory());
    ASSERT_TRUE(file().replaceWithData("earlier\n", 8));
    ASSERT_TRUE(qix::appendCrashLogLine(file(), nullptr, "f", 1));
    EXPECT_EQ(file().loadFileAsString(), "earlier\nexception at f:1\n");
}

TEST(CrashLogFile, LiesNextToTheExecutable)
{
    EXPECT_EQ(qix::getCrashLogFile(), qix::getProgramDirectory().getChildFile("crash_log.txt"));
}

using ProgramCrashDeathTest = ::testing::Test;

TEST_F(ProgramCrashDeathTest, AFaultAfterStartUpLeavesTheDumpAndEndsWith45)
{
    TemporaryDataHome home;
    const juce::File dumps = home.directory.getChildFile("Crash Test/dumps");
    const juce::String before = platform::getCrashTimeText();
    EXPECT_EXIT(
        {
            VersionedProgram program(0, 0, 0, {});
            program.initialise("");
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(45), "Crash report");
    const juce::String after = platform::getCrashTimeText();
    const auto found = dumps.findChildFiles(juce::File::findFiles, false, "*.dmp");
    ASSERT_EQ(found.size(), 1);
    const juce::String name = found[0].getFileName();
    EXPECT_TRUE(name == before + " Crash Test br9 0.0.0.dmp" || name == after + " Crash Test br9 0.0.0.dmp") << name;
    EXPECT_EQ(std::filesystem::status(found[0].getFullPathName().toStdString()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(found[0].loadFileAsString().contains("SIGSEGV"));
}

TEST_F(ProgramCrashDeathTest, TheShutdownStepPutsThePreviousHandlerBack)
{
    TemporaryDataHome home;
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, [](int) { std::_Exit(3); });
            VersionedProgram program(0, 0, 0, {});
            program.initialise("");
            program.shutdown();
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(3), "");
}
} // namespace

namespace
{
// A data home that the child of a death test run as a new process finds too:
// the child runs the test again from its start and inherits the environment.
class DataHomeSharedWithTheChild
{
public:
    DataHomeSharedWithTheChild()
    {
        if (const char* inherited = std::getenv(variable))
            directory = juce::File(juce::String(inherited));
        else
        {
            owner = true;
            directory = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("kavel-crash-test-" + juce::String::toHexString(juce::Random().nextInt64()));
            directory.createDirectory();
            setenv(variable, directory.getFullPathName().toRawUTF8(), 1);
        }
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            previous = old, hadPrevious = true;
        setenv("XDG_DATA_HOME", directory.getFullPathName().toRawUTF8(), 1);
    }

    ~DataHomeSharedWithTheChild()
    {
        if (!owner)
            return;
        unsetenv(variable);
        if (hadPrevious)
            setenv("XDG_DATA_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        directory.deleteRecursively();
    }

    DataHomeSharedWithTheChild(const DataHomeSharedWithTheChild&) = delete;
    DataHomeSharedWithTheChild& operator=(const DataHomeSharedWithTheChild&) = delete;

    juce::File directory;

private:
    static constexpr const char* variable = "KAVEL_CRASH_TEST_DATA_HOME";
    bool owner = false;
    std::string previous;
    bool hadPrevious = false;
};

// Sets an environment variable for as long as it lives.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const std::string& value) : name(name)
    {
        if (const char* old = std::getenv(name))
            previous = old, hadPrevious = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (hadPrevious)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }

    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name;
    std::string previous;
    bool hadPrevious = false;
};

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

// A service whose first step overflows its thread's stack.
class OverflowingService : public qix::Service
{
public:
    using Service::Service;
    bool step() override
    {
        volatile int depth = 0;
        return descend(&depth) != 0;
    }
};

TEST_F(ProgramCrashDeathTest, AStackOverflowOnAServiceThreadLeavesADumpNamedWithTheVersionSetAfterStartUp)
{
    // The child is run as a new process so that AddressSanitizer takes the
    // options given here: it would otherwise give every thread an alternate
    // stack of its own, hiding a thread that the program gave none.
    const auto style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    const ScopedEnvironment noSanitizerStacks("ASAN_OPTIONS", std::string(asanOptions != nullptr ? asanOptions : "")
                                                                  + ":use_sigaltstack=0");
    DataHomeSharedWithTheChild home;
    const juce::File dumps = home.directory.getChildFile("Crash Test/dumps");
    const juce::String before = platform::getCrashTimeText();
    EXPECT_EXIT(
        {
            VersionedProgram program(0, 0, 0, {});
            program.initialise("");
            program.softwareVersion.revisionString.setValue("r42");
            OverflowingService service("data");
            program.addService(&service);
            qix::Integer configuration{1};
            service.start(&configuration);
            std::this_thread::sleep_for(std::chrono::seconds(60));
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(45), "Crash report");
    GTEST_FLAG_SET(death_test_style, style);
    const juce::String after = platform::getCrashTimeText();
    const auto found = dumps.findChildFiles(juce::File::findFiles, false, "*.dmp");
    ASSERT_EQ(found.size(), 1);
    const juce::String name = found[0].getFileName();
    EXPECT_TRUE(name == before + " Crash Test br9 0.0.0.r42.dmp" || name == after + " Crash Test br9 0.0.0.r42.dmp")
        << name;
    const juce::String report = found[0].loadFileAsString();
    EXPECT_TRUE(report.contains("SIGSEGV")) << report;
    EXPECT_TRUE(report.contains("Program: Crash Test br9 0.0.0.r42")) << report;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
