#include "ProgramTestSupport.h"

#include <qix/core/Library.h>
#include <qix/runtime/LoggerExecutionContextView.h>
#include <qix/runtime/Program.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
namespace KAVEL_TEST_UNIT
{
using runtime_test::maskTimes;
using runtime_test::readLogLines;
using runtime_test::TemporaryDataHome;

namespace
{
struct TestProgram : qix::Program
{
    TestProgram() : qix::Program("Runtime Test", "branch7") {}

    bool run(const juce::String& commandLine) override
    {
        seenCommandLine = commandLine;
        getExecutionContext().information("running");
        return runAnswer;
    }
    int stopServices() override
    {
        ++stops;
        return exitCode;
    }
    void loadLibraries(qix::TopLevelLibrary& library) override
    {
        coreLoadedBeforeLibraries = library.findSubLibrary("Qix") != nullptr;
        ++loads;
    }
    void unloadLibraries(qix::TopLevelLibrary&) override { ++unloads; }

    bool runAnswer = false;
    int exitCode = 0;
    juce::String seenCommandLine;
    int loads = 0, unloads = 0, stops = 0;
    bool coreLoadedBeforeLibraries = false;
};

class ProgramRun : public ::testing::Test
{
protected:
    TemporaryDataHome home;

    juce::File dataDirectory() const { return home.directory.getChildFile("Runtime Test"); }

    juce::File theLog() const
    {
        const auto files = dataDirectory().getChildFile("logs").findChildFiles(juce::File::findFiles, false, "*.txt");
        EXPECT_EQ(files.size(), 1);
        return files.isEmpty() ? juce::File() : files[0];
    }
};

TEST_F(ProgramRun, StartsAndShutsDownInOrderAndLeavesItsLog)
{
    TestProgram program;
    program.exitCode = 7;
    EXPECT_FALSE(program.initialise("a b"));
    EXPECT_TRUE(program.hasLoggerThread());
    EXPECT_TRUE(program.getStartTime().isSet());
    EXPECT_EQ(program.seenCommandLine, "a b");
    EXPECT_EQ(program.loads, 1);
    EXPECT_TRUE(program.coreLoadedBeforeLibraries);

    EXPECT_EQ(program.shutdown(), 7);
    EXPECT_EQ(program.stops, 1);
    EXPECT_EQ(program.unloads, 1);
    EXPECT_EQ(qix::getProgram(), nullptr);
    EXPECT_FALSE(program.hasLoggerThread());
    EXPECT_EQ(qix::TopLevelLibrary::getInstanceIfExists(), nullptr);

    const juce::String exeDirectory = qix::getProgramDirectory().getFullPathName();
    const juce::String resources = qix::getProgramDirectory("Skins").getParentDirectory().getFullPathName();
    const std::vector<std::string> expected{
        qix::LoggerExecutionContextView::helloBanner,
        ("Program: Runtime Test, launched at " + program.getStartTimeText()).toStdString(),
        "Branch: branch7 version: 0.0.0.",
        qix::LoggerExecutionContextView::dashLine,
        "Load Libraries (# ms)",
        "Program",
        "  Information: Command Line: \"a b\"",
        ("  Information: Program directory: " + exeDirectory).toStdString(),
        ("  Information: Resources directory: " + resources).toStdString(),
        ("  Information: Data directory: " + dataDirectory().getFullPathName()).toStdString(),
        "  Information: running",
        "Done Program (# ms)",
        qix::LoggerExecutionContextView::byeBanner};
    EXPECT_EQ(maskTimes(readLogLines(theLog())), expected);
}

TEST_F(ProgramRun, ARunThatSucceedsMakesTheInitialiseStepSucceed)
{
    TestProgram program;
    program.runAnswer = true;
    EXPECT_TRUE(program.initialise(""));
    EXPECT_EQ(program.shutdown(), 0);
}

struct CommandLineCase
{
    const char* given;
    const char* logged;
};

class CommandLines : public ProgramRun, public ::testing::WithParamInterface<CommandLineCase>
{
};

TEST_P(CommandLines, AreLoggedInDoubleQuotes)
{
    TestProgram program;
    program.initialise(GetParam().given);
    program.shutdown();
    const auto lines = readLogLines(theLog());
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("  Information: Command Line: ") + GetParam().logged),
              lines.end());
}

INSTANTIATE_TEST_SUITE_P(Texts, CommandLines,
                         ::testing::Values(CommandLineCase{"a b", "\"a b\""}, CommandLineCase{"", "\"\""},
                                           CommandLineCase{"\"quoted\"", "\"quoted\""},
                                           CommandLineCase{"\"open", "\"open\""}));

TEST_F(ProgramRun, TheDataDirectoryIsOwnerOnlyAndCreatedWhenAsked)
{
    qix::Program program("Runtime Test");
    const juce::File configs = program.getDataDirectory("configs");
    EXPECT_EQ(configs, dataDirectory().getChildFile("configs"));
    ASSERT_TRUE(configs.isDirectory());
    for (const auto& d : {dataDirectory(), configs})
        EXPECT_EQ(std::filesystem::status(d.getFullPathName().toStdString()).permissions(),
                  std::filesystem::perms::owner_all);
    EXPECT_EQ(program.getDataDirectory(), dataDirectory());
}

TEST(ProgramObject, IsTheProcessWideProgramWhileItLives)
{
    EXPECT_FALSE(qix::hasProgram());
    {
        qix::Program program("one", "b");
        EXPECT_EQ(qix::getProgram(), &program);
        EXPECT_EQ(program.toString(), "one");
        EXPECT_EQ(program.getBranchText(), "b");
        EXPECT_FALSE(program.getStartTime().isSet());
        EXPECT_EQ(program.getStartTimeText(), "N/A");
        EXPECT_EQ(program.getSoftwareVersion().toString(), "0.0.0");
        EXPECT_TRUE(program.canQuit());
    }
    EXPECT_FALSE(qix::hasProgram());
}

TEST(ProgramObject, ALaterProgramNeitherTakesTheFirstsPlaceNorClearsIt)
{
    {
        qix::Program first("first", "b");
        {
            qix::Program later("later", "b");
            EXPECT_EQ(qix::getProgram(), &first);
        }
        EXPECT_EQ(qix::getProgram(), &first);
    }
    EXPECT_FALSE(qix::hasProgram());
}

class ProgramDirectoryWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("kavel-walk-" + juce::String::toHexString(juce::Random().nextInt64()));
        executableDirectory = root.getChildFile("a/b/bin");
        ASSERT_TRUE(executableDirectory.createDirectory());
    }
    void TearDown() override { root.deleteRecursively(); }

    juce::File root, executableDirectory;
};

TEST_F(ProgramDirectoryWalk, WithoutTheEntryAnywhereGivesTheStartDirectory)
{
    EXPECT_EQ(
        qix::findEntryInAncestors(executableDirectory, "Skins-not-there-" + juce::String(juce::Random().nextInt())),
        executableDirectory);
    // So the resources directory is the parent of the executable's directory.
    EXPECT_EQ(qix::findEntryInAncestors(executableDirectory, "Skins-nowhere").getParentDirectory(),
              executableDirectory.getParentDirectory());
}

TEST_F(ProgramDirectoryWalk, FindsTheNearestEntryUpwards)
{
    ASSERT_TRUE(root.getChildFile("a/Skins").createDirectory());
    EXPECT_EQ(qix::findEntryInAncestors(executableDirectory, "Skins"), root.getChildFile("a/Skins"));
    EXPECT_EQ(qix::findEntryInAncestors(executableDirectory, "Skins").getParentDirectory(), root.getChildFile("a"));
    ASSERT_TRUE(executableDirectory.getChildFile("Skins").create());
    EXPECT_EQ(qix::findEntryInAncestors(executableDirectory, "Skins"), executableDirectory.getChildFile("Skins"));
    EXPECT_EQ(qix::findEntryInAncestors(executableDirectory, {}), executableDirectory);
}

struct VersionCase
{
    int a[3];
    int b[3];
    bool lower;
};

class SoftwareVersions : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(SoftwareVersions, CompareMajorThenMinorThenBuild)
{
    const auto& c = GetParam();
    const qix::SoftwareVersion a(c.a[0], c.a[1], c.a[2], "x"), b(c.b[0], c.b[1], c.b[2], "y");
    EXPECT_EQ(a.isLowerThan(b), c.lower);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SoftwareVersions,
    ::testing::Values(VersionCase{{1, 9, 9}, {2, 0, 0}, true}, VersionCase{{2, 0, 0}, {1, 9, 9}, false},
                      VersionCase{{2, 0, 9}, {2, 1, 0}, true}, VersionCase{{2, 1, 1}, {2, 1, 0}, false},
                      VersionCase{{2, 1, 0}, {2, 1, 1}, true}, VersionCase{{2, 1, 0}, {2, 1, 0}, false}));

TEST(SoftwareVersionText, IsTheThreeNumbersWithoutTheRevision)
{
    const qix::SoftwareVersion version(3, 14, 159, "r42");
    EXPECT_EQ(version.toString(), "3.14.159");
    const qix::SoftwareVersion copy(version);
    EXPECT_EQ(copy.toString(), "3.14.159");
    EXPECT_EQ(copy.revisionString.getValue(), "r42");
}
} // namespace

namespace
{
using ProgramExitDeathTest = ProgramRun;

TEST_F(ProgramExitDeathTest, AnImmediateExitKeepsEveryLineReportedBeforeIt)
{
    EXPECT_EXIT(
        {
            TestProgram program;
            program.runAnswer = true;
            program.initialise("");
            for (int i = 0; i < 3000; ++i)
                program.getExecutionContext().information("line " + juce::String(i));
            program.exitImmediately(1);
        },
        ::testing::ExitedWithCode(1), "");
    const auto lines = readLogLines(theLog());
    ASSERT_FALSE(lines.empty());
    // No closing lines on this road, but nothing reported is lost.
    EXPECT_EQ(lines.back(), "  Information: line 2999");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
