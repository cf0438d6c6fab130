#include "ProgramTestSupport.h"

#include <qix/runtime/LoggerExecutionContextView.h>
#include <qix/runtime/LoggerThread.h>
#include <qix/runtime/Program.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using runtime_test::readLogLines;
using runtime_test::TemporaryDataHome;

namespace
{
juce::String readText(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), static_cast<int>(bytes.getSize()));
}

std::filesystem::perms permissionsOf(const juce::File& file)
{
    return std::filesystem::status(file.getFullPathName().toStdString()).permissions() & std::filesystem::perms::all;
}

class LoggerThreadFiles : public ::testing::Test
{
protected:
    TemporaryDataHome home;
    qix::LoggerThread logger;

    juce::String pathOf(const char* name) const { return home.directory.getChildFile(name).getFullPathName(); }
    void append(const juce::String& file, int kind, const juce::String& text = {})
    {
        logger.append({file, kind, text});
    }
};

TEST_F(LoggerThreadFiles, WritesRequestsInOrderAndEveryQueuedOneBeforeItStops)
{
    const auto path = pathOf("a.txt");
    logger.startThread();
    for (int i = 0; i < 2000; ++i)
        append(path, qix::LogRequest::writeText, juce::String(i) + ";");
    append(path, qix::LogRequest::closeFile);
    ASSERT_TRUE(logger.stop(5000));
    juce::String expected;
    for (int i = 0; i < 2000; ++i)
        expected << i << ";";
    EXPECT_EQ(readText(juce::File(path)), expected);
}

TEST_F(LoggerThreadFiles, FilesAreOwnerOnlyAndAppendedTo)
{
    const juce::File file(pathOf("b.txt"));
    file.replaceWithText("old;");
    logger.startThread();
    append(file.getFullPathName(), qix::LogRequest::writeText, "new");
    append(file.getFullPathName(), qix::LogRequest::flushFile);
    ASSERT_TRUE(logger.stop(5000));
    EXPECT_EQ(readText(file), "old;new");

    const juce::File fresh(pathOf("c.txt"));
    qix::LoggerThread second;
    second.startThread();
    second.append({fresh.getFullPathName(), qix::LogRequest::closeFile, {}});
    ASSERT_TRUE(second.stop(5000));
    // A close request for a file never written still creates it.
    ASSERT_TRUE(fresh.existsAsFile());
    EXPECT_EQ(permissionsOf(fresh), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(LoggerThreadFiles, AFileThatCannotBeOpenedSwallowsItsRequestsAndSparesTheOthers)
{
    const auto unreachable = home.directory.getChildFile("missing/dir/log.txt").getFullPathName();
    const auto good = pathOf("good.txt");
    logger.startThread();
    append(unreachable, qix::LogRequest::writeText, "lost");
    append("relative.txt", qix::LogRequest::writeText, "lost too");
    append(good, qix::LogRequest::writeText, "kept");
    append(unreachable, qix::LogRequest::closeFile);
    append(good, qix::LogRequest::closeFile);
    ASSERT_TRUE(logger.stop(5000));
    EXPECT_FALSE(juce::File(unreachable).exists());
    EXPECT_EQ(readText(juce::File(good)), "kept");
}

TEST_F(LoggerThreadFiles, ALinkPlantedAtTheLogsPlaceIsNotFollowed)
{
    const juce::File target(pathOf("target.txt"));
    target.replaceWithText("untouched");
    const juce::File link(pathOf("link.txt"));
    ASSERT_TRUE(target.createSymbolicLink(link, true));
    logger.startThread();
    append(link.getFullPathName(), qix::LogRequest::writeText, "injected");
    ASSERT_TRUE(logger.stop(5000));
    EXPECT_EQ(readText(target), "untouched");
}

// The program's logger thread exists only between its initialise and
// shutdown steps: a program subclass that runs nothing gives exactly that.
struct QuietProgram : qix::Program
{
    QuietProgram() : qix::Program("Log Test", "br1") {}
    bool run(const juce::String&) override { return true; }
};

class ProgramLog : public ::testing::Test
{
protected:
    TemporaryDataHome home;

    juce::File logsDirectory() const { return home.directory.getChildFile("Log Test").getChildFile("logs"); }

    juce::Array<juce::File> logFiles() const
    {
        return logsDirectory().findChildFiles(juce::File::findFiles, false, "*.txt");
    }
};

TEST_F(ProgramLog, AViewsFileIsNamedAfterProgramBranchViewAndMinuteAndHasTheHeader)
{
    QuietProgram program;
    const juce::String before = qix::Time::now().toFileNameText();
    ASSERT_TRUE(program.initialise("cmd"));
    const juce::String after = qix::Time::now().toFileNameText();
    program.getExecutionContext().addView(new qix::LoggerExecutionContextView("extra"));
    program.getExecutionContext().warning("both views");
    program.shutdown();

    const juce::File extra = logsDirectory().getChildFile("Log Test br1 extra " + before + ".txt");
    const juce::File extraLater = logsDirectory().getChildFile("Log Test br1 extra " + after + ".txt");
    const juce::File file = extra.existsAsFile() ? extra : extraLater;
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(permissionsOf(file), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(permissionsOf(logsDirectory()), std::filesystem::perms::owner_all);

    const auto lines = readLogLines(file);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], qix::LoggerExecutionContextView::helloBanner);
    EXPECT_EQ(lines[1], ("Program: Log Test, launched at " + program.getStartTimeText()).toStdString());
    EXPECT_EQ(lines[2], "Branch: br1 version: 0.0.0.");
    EXPECT_EQ(lines[3], qix::LoggerExecutionContextView::dashLine);
    // The view joined inside the program's open scope, but its own scope count starts at 0.
    EXPECT_EQ(lines[4], "Warning: both views");
    EXPECT_EQ(lines.back(), qix::LoggerExecutionContextView::byeBanner);
    // The last line has no line end.
    EXPECT_FALSE(juce::String(readText(file)).endsWith("\r\n"));
}

TEST_F(ProgramLog, ALaterViewOfTheSameNameInTheSameMinuteReplacesTheFile)
{
    QuietProgram program;
    ASSERT_TRUE(program.initialise(""));
    auto& context = program.getExecutionContext();
    auto* first = new qix::LoggerExecutionContextView("same");
    context.addView(first);
    context.information("from the first");
    const juce::String path = first->getFilePath();
    context.removeView(first);
    // Let the logger write and close the first file before the second view deletes it.
    for (int i = 0; i < 200 && !readText(juce::File(path)).contains(qix::LoggerExecutionContextView::byeBanner); ++i)
        juce::Thread::sleep(5);
    auto* second = new qix::LoggerExecutionContextView("same");
    if (second->getFilePath() != path)
        GTEST_SKIP() << "the minute changed between the two views";
    context.addView(second);
    context.information("from the second");
    program.shutdown();
    const juce::String text = readText(juce::File(path));
    EXPECT_FALSE(text.contains("from the first"));
    EXPECT_TRUE(text.contains("from the second"));
}

TEST_F(ProgramLog, ReportsFromSeveralThreadsAllReachTheLogWholeAndInOrder)
{
    QuietProgram program;
    ASSERT_TRUE(program.initialise(""));
    constexpr int numThreads = 4;
    constexpr int numReports = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back([t] {
            auto& context = qix::getCurrentExecutionContext();
            for (int i = 0; i < numReports; ++i)
            {
                if (i % 3 == 0)
                    context.error("t" + juce::String(t) + " " + juce::String(i));
                else if (i % 3 == 1)
                    context.warning("t" + juce::String(t) + " " + juce::String(i));
                else
                    context.information("t" + juce::String(t) + " " + juce::String(i));
            }
        });
    for (auto& t : threads)
        t.join();
    program.shutdown();

    ASSERT_EQ(logFiles().size(), 1);
    const auto lines = readLogLines(logFiles()[0]);
    std::vector<int> next(numThreads, 0);
    int reports = 0;
    for (const auto& line : lines)
    {
        // "  <Kind>: t<thread> <index>"
        const juce::String text(line);
        if (!text.startsWith("  ") || !text.contains(": t"))
            continue;
        const juce::String kind = text.substring(2).upToFirstOccurrenceOf(": ", false, false);
        EXPECT_TRUE(kind == "Error" || kind == "Warning" || kind == "Information") << line;
        const juce::String rest = text.fromFirstOccurrenceOf(": t", false, false);
        const int t = rest.upToFirstOccurrenceOf(" ", false, false).getIntValue();
        const int index = rest.fromFirstOccurrenceOf(" ", false, false).getIntValue();
        ASSERT_TRUE(t >= 0 && t < numThreads) << line;
        EXPECT_EQ(index, next[static_cast<size_t>(t)]) << line;
        next[static_cast<size_t>(t)] = index + 1;
        ++reports;
    }
    EXPECT_EQ(reports, numThreads * numReports);
    EXPECT_EQ(lines.back(), qix::LoggerExecutionContextView::byeBanner);
}

TEST(ProgramLogRequests, DoNothingWithoutALoggerThread)
{
    qix::Program program("no logger");
    EXPECT_FALSE(program.hasLoggerThread());
    program.writeLog("/nonexistent/never.txt", "x");
    program.flushLog("/nonexistent/never.txt");
    program.closeLog("/nonexistent/never.txt");
    EXPECT_FALSE(juce::File("/nonexistent/never.txt").exists());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
