#include "ProgramTestSupport.h"

#include <qix/runtime/Program.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
namespace KAVEL_TEST_UNIT
{
using runtime_test::RecordingView;

namespace
{
using Events = std::vector<juce::String>;

TEST(ExecutionContextReports, ToStringContextAppendsLabelledLinesAndStillTellsItsViews)
{
    juce::String text;
    Events events;
    qix::ToStringExecutionContext context(&text);
    context.addView(new RecordingView(events));
    context.warning("A");
    context.information("B");
    context.error("C");
    EXPECT_EQ(text, "Warning: A\n>B\nError: C\n");
    EXPECT_EQ(events, (Events{"warning A", "information B", "error C"}));
}

TEST(ExecutionContextReports, ToStringContextWithoutTargetOnlyTellsItsViews)
{
    Events events;
    qix::ToStringExecutionContext context;
    context.addView(new RecordingView(events));
    context.error("lost");
    EXPECT_EQ(events, (Events{"error lost"}));
}

struct StatusCase
{
    const char* name;
    std::vector<std::pair<char, const char*>> reports; // 'w', 'e' or 'i'
    int64_t state;
    const char* message;
};

class ToSuccessStatusContext : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(ToSuccessStatusContext, KeepsTheLastReport)
{
    const auto& c = GetParam();
    qix::SuccessStatus status;
    Events events;
    qix::ToSuccessStatusExecutionContext context(&status);
    context.addView(new RecordingView(events));
    for (const auto& [kind, text] : c.reports)
    {
        if (kind == 'w')
            context.warning(text);
        else if (kind == 'e')
            context.error(text);
        else
            context.information(text);
    }
    EXPECT_EQ(status.getState(), c.state);
    EXPECT_EQ(status.getMessage(), c.message);
    EXPECT_EQ(events.size(), c.reports.size());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ToSuccessStatusContext,
    ::testing::Values(StatusCase{"nothing", {}, qix::SuccessState::success, ""},
                      StatusCase{"errorThenWarning", {{'e', "bad"}, {'w', "odd"}}, qix::SuccessState::warning, "odd"},
                      StatusCase{
                          "informationAfterError", {{'e', "bad"}, {'i', "fine"}}, qix::SuccessState::success, "fine"},
                      StatusCase{"error", {{'w', "odd"}, {'e', "bad"}}, qix::SuccessState::error, "bad"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExecutionContextReports, ToSuccessStatusContextWithoutTargetOnlyTellsItsViews)
{
    Events events;
    qix::ToSuccessStatusExecutionContext context;
    context.addView(new RecordingView(events));
    context.warning("w");
    EXPECT_EQ(events, (Events{"warning w"}));
}

struct ReportCase
{
    const char* name;
    int64_t state; // for reportStatus; -1: reportOutcome(true); -2: reportOutcome(false)
    const char* message;
    const char* expected; // empty: nothing reported
};

class StatusAndOutcomeReports : public ::testing::TestWithParam<ReportCase>
{
};

TEST_P(StatusAndOutcomeReports, BecomeTheMatchingEvent)
{
    const auto& c = GetParam();
    Events events;
    qix::ExecutionContext context;
    context.addView(new RecordingView(events));
    if (c.state >= 0)
        context.reportStatus(qix::SuccessStatus(c.state, c.message));
    else
        context.reportOutcome(c.state == -1, c.message);
    EXPECT_EQ(events, juce::String(c.expected).isEmpty() ? Events{} : Events{c.expected});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusAndOutcomeReports,
    ::testing::Values(ReportCase{"successWithMessage", qix::SuccessState::success, "m", "information m"},
                      ReportCase{"successWithoutMessage", qix::SuccessState::success, "", ""},
                      ReportCase{"warning", qix::SuccessState::warning, "m", "warning m"},
                      ReportCase{"error", qix::SuccessState::error, "m", "error m"},
                      ReportCase{"errorWithoutMessage", qix::SuccessState::error, "", ""},
                      ReportCase{"succeededQuietly", -1, "", ""},
                      ReportCase{"succeededWithRemark", -1, "m", "warning m"}, ReportCase{"failed", -2, "m", "error m"},
                      ReportCase{"failedWithoutMessage", -2, "", "error "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExecutionContextQuestions, AreDeclined)
{
    qix::ExecutionContext context;
    EXPECT_FALSE(context.isInteractive());
    bool canceled = false;
    EXPECT_FALSE(context.ask("Continue?", canceled));
    EXPECT_TRUE(canceled);
    juce::String answer = "untouched";
    EXPECT_FALSE(context.askText("Name?", answer));
    EXPECT_EQ(answer, "untouched");
    EXPECT_EQ(context.askChoice("Title", "Which?", {"a", "b"}), 0);
}

TEST(ExecutionContextQuestions, NotifyAskedReachesTheViews)
{
    Events events;
    qix::ExecutionContext context;
    context.addView(new RecordingView(events));
    context.notifyAsked("q", "a", false);
    context.notifyAsked("q", "a", true);
    EXPECT_EQ(events, (Events{"asked q a", "asked q a canceled"}));
}

TEST(ExecutionContextViews, RemovingAViewThatWasNeverAttachedChangesNothing)
{
    Events events;
    bool strangerDeleted = false;
    qix::ExecutionContext context;
    context.removeView(nullptr);
    auto* attached = new RecordingView(events);
    context.addView(attached);
    RecordingView stranger(events, &strangerDeleted);
    context.removeView(&stranger);
    context.removeView(nullptr);
    EXPECT_FALSE(strangerDeleted);
    EXPECT_EQ(context.getNumViews(), 1);
    stranger.deleted = nullptr;
}

TEST(ExecutionContextViews, RemovedAndClearedViewsAreDeleted)
{
    Events events;
    bool firstDeleted = false, secondDeleted = false;
    qix::ExecutionContext context;
    auto* first = new RecordingView(events, &firstDeleted);
    context.addView(first);
    context.addView(new RecordingView(events, &secondDeleted));
    context.removeView(first);
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    context.clearViews();
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(context.getNumViews(), 0);
    context.information("to no one");
}

// A view that, when told, attaches another view or removes itself.
struct ReshapingView : RecordingView
{
    ReshapingView(Events& e, qix::ExecutionContext& c, bool removeSelf)
        : RecordingView(e), context(c), remove(removeSelf)
    {
    }
    void information(const juce::String& text) override
    {
        RecordingView::information("reshaping " + text);
        if (remove)
            context.removeView(this);
        else if (!added)
        {
            added = true;
            context.addView(new RecordingView(events));
        }
    }
    qix::ExecutionContext& context;
    bool remove;
    bool added = false;
};

TEST(ExecutionContextViews, AreToldInOrderEvenWhenOneReshapesTheList)
{
    Events events;
    qix::ExecutionContext context;
    context.addView(new ReshapingView(events, context, false));
    context.addView(new RecordingView(events));
    context.information("x");
    // The view added while telling is told too: the list is read again.
    EXPECT_EQ(events, (Events{"information reshaping x", "information x", "information x"}));

    Events second;
    qix::ExecutionContext other;
    other.addView(new ReshapingView(second, other, true));
    other.addView(new RecordingView(second));
    other.information("y");
    EXPECT_EQ(other.getNumViews(), 1);
}

// Counts lines per thread and checks that each arrives whole and in order.
struct OrderCheckingView : qix::ExecutionContextView
{
    std::map<std::string, int> nextIndex;
    int misordered = 0;
    int total = 0;
    std::atomic<int> inside{0};
    int overlapped = 0;

    void information(const juce::String& text) override
    {
        if (inside.fetch_add(1) != 0)
            ++overlapped;
        const auto thread = text.upToFirstOccurrenceOf(":", false, false).toStdString();
        const int index = text.fromFirstOccurrenceOf(":", false, false).getIntValue();
        if (nextIndex[thread] != index)
            ++misordered;
        nextIndex[thread] = index + 1;
        ++total;
        inside.fetch_sub(1);
    }
};

TEST(ExecutionContextThreads, ReportsFromSeveralThreadsArriveWholeAndInOrder)
{
    qix::Program program("context threads");
    auto* view = new OrderCheckingView();
    program.getExecutionContext().addView(view);
    constexpr int numThreads = 4;
    constexpr int numReports = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < numReports; ++i)
                qix::getCurrentExecutionContext().information("t" + juce::String(t) + ":" + juce::String(i));
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(view->total, numThreads * numReports);
    EXPECT_EQ(view->misordered, 0);
    EXPECT_EQ(view->overlapped, 0);
}

TEST(ExecutionContextThreads, ThreadsWithoutAServiceReachTheProgramsContext)
{
    qix::Program program("current context");
    qix::ExecutionContext* seen = nullptr;
    std::thread([&] { seen = &qix::getCurrentExecutionContext(); }).join();
    EXPECT_EQ(seen, &program.getExecutionContext());
}

TEST(ExecutionContextScopes, TheGuardLeavesWhatItEntered)
{
    Events events;
    qix::ExecutionContext context;
    context.addView(new RecordingView(events));
    {
        qix::ExecutionContextScope scope(context, "Work");
        context.information("inside");
    }
    EXPECT_EQ(events, (Events{"enter Work", "information inside", "leave"}));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
