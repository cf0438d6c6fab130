#include <qix/core/ExecutionContextViews.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// A text view writing into a string, with a clock the test moves.
struct StringTextView : qix::TextExecutionContextView
{
    juce::String output;
    int flushes = 0;
    double now = 1000.0;

    void write(const juce::String& text) override { output << text; }
    void flush() override { ++flushes; }
    double getCurrentMilliseconds() const override { return now; }
};

class TextView : public ::testing::Test
{
protected:
    StringTextView view;
};

TEST_F(TextView, AnEmptyScopeLeavesOneLineWithItsTime)
{
    view.enterScope("Loading Engine Configuration");
    view.now += 12.5;
    view.leaveScope();
    EXPECT_EQ(view.output, "Loading Engine Configuration (12.5 ms)");
}

TEST_F(TextView, AScopeWithOutputEndsWithItsDoneLine)
{
    view.enterScope("Load Libraries");
    view.information("loaded");
    view.now += 3.25;
    view.leaveScope();
    view.warning("after");
    EXPECT_EQ(view.output, "Load Libraries\r\n"
                           "  Information: loaded\r\n"
                           "Done Load Libraries (3.25 ms)\r\n"
                           "Warning: after");
}

TEST_F(TextView, AScopeWithoutANameEndsWithAPlainDoneLine)
{
    view.enterScope("");
    view.error("bad");
    view.leaveScope();
    EXPECT_EQ(view.output, "\r\n  Error: bad\r\nDone (0 ms)");
}

TEST_F(TextView, NestedScopesIndentAndAnInnerDoneLineCountsInTheOuterScope)
{
    view.enterScope("Outer");
    view.enterScope("Inner");
    view.information("deep");
    view.leaveScope();
    view.leaveScope();
    EXPECT_EQ(view.output, "Outer\r\n"
                           "  Inner\r\n"
                           "    Information: deep\r\n"
                           "  Done Inner (0 ms)\r\n"
                           "Done Outer (0 ms)");
}

TEST_F(TextView, InnerLineEndsBecomeCarriageReturnLineFeedsWithoutIndentation)
{
    view.enterScope("S");
    view.information("first\nsecond");
    EXPECT_EQ(view.output, "S\r\n  Information: first\r\nsecond");
}

TEST_F(TextView, LeavingWithoutAnOpenScopeIsIgnored)
{
    view.leaveScope();
    view.information("x");
    view.leaveScope();
    EXPECT_EQ(view.output, "Information: x");
    EXPECT_EQ(view.getLevel(), 0u);
}

TEST_F(TextView, QuestionsAndTheirAnswers)
{
    view.asked("Save?", "yes", false);
    view.asked("Quit?", "ignored", true);
    EXPECT_EQ(view.output, "Asked: Save? => yes\r\nAsked: Quit? => Canceled");
}

TEST_F(TextView, EveryLineIsFlushed)
{
    view.information("a");
    view.information("b");
    EXPECT_EQ(view.flushes, 2);
}

struct TimeCase
{
    double milliseconds;
    const char* text;
};

class ScopeTimes : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(ScopeTimes, AreWrittenWithSixSignificantDigits)
{
    EXPECT_EQ(qix::TextExecutionContextView::formatMilliseconds(GetParam().milliseconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, ScopeTimes,
                         ::testing::Values(TimeCase{0.0421, "0.0421"}, TimeCase{12.345678, "12.3457"},
                                           TimeCase{1234567.0, "1.23457e+06"}, TimeCase{5.0, "5"}, TimeCase{0.0, "0"},
                                           TimeCase{0.00001234, "1.234e-05"}));

// Collects what the debug view sends, one entry per line.
struct RecordingDebugView : qix::DebugOutputExecutionContextView
{
    std::vector<juce::String> lines;
    void output(const juce::String& line) override { lines.push_back(line); }
};

TEST(DebugView, SendsIndentedLinesAndCarriesAnEmptyScopesTimeToTheNextLine)
{
    RecordingDebugView view;
    view.enterScope("Empty");
    view.leaveScope();
    view.enterScope("Full");
    view.information("x");
    EXPECT_EQ(view.lines.size(), 3u);
    EXPECT_EQ(view.lines[0], "Empty");
    EXPECT_TRUE(view.lines[1].startsWith(" (") && view.lines[1].endsWith(" ms)Full")) << view.lines[1];
    EXPECT_EQ(view.lines[2], "  Information: x");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
