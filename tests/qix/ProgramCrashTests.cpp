#include "ProgramTestSupport.h"

#include <qix/CrashHandler.h>
#include <qix/Program.h>

#include <gtest/gtest.h>

#include <platform/CrashHandler.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>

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
