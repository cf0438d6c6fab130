#include "KavelSDK/File/StartedDataTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using filetest::CountingTask;
using filetest::TestFile;
using filetest::TracedFile;

// The step loop of the data service on its own thread. Each call run on the
// data thread runs at the start of a step of its own, so two calls in a row
// see exactly one step's work between them. The clock of the step's periods
// is held still unless a test moves it.
class DataServiceSteps : public filetest::StartedDataTest
{
protected:
    void SetUp() override
    {
        StartedDataTest::SetUp();
        tree.write("media/a.txt");
        startWithMedia({"Media"});
        holdClock();
    }

    // Holds the clock still, just past both periods, so that the heartbeat
    // and the watcher have run at the time it shows.
    void holdClock()
    {
        heldAt = clocked().getRealMilliseconds() + kavel::DataService::aliveIntervalMilliseconds + 1;
        clocked().held = heldAt;
        onDataThread([] {});
        onDataThread([] {});
    }

    // Moves the held clock; a whole step runs at the new time before this returns.
    void moveClock(int64_t milliseconds)
    {
        heldAt += milliseconds;
        clocked().held = heldAt;
        onDataThread([] {});
    }

    template <class T>
    T read(const std::function<T()>& get)
    {
        T value{};
        onDataThread([&] { value = get(); });
        return value;
    }

    int64_t alive()
    {
        return read<int64_t>([&] { return root().alive.getValue(); });
    }
    bool working()
    {
        return read<bool>([&] { return root().working.getValue(); });
    }

    int64_t heldAt = 0;
};

TEST_F(DataServiceSteps, TheHeartbeatAdvancesOnceMoreThanHalfASecondHasPassed)
{
    const int64_t first = alive();
    EXPECT_EQ(alive(), first);
    moveClock(500);
    EXPECT_EQ(alive(), first);
    moveClock(1);
    EXPECT_EQ(alive(), first + 1);
    EXPECT_EQ(alive(), first + 1);
    // A long pause counts once.
    moveClock(5000);
    EXPECT_EQ(alive(), first + 2);
    EXPECT_EQ(alive(), first + 2);
}

TEST_F(DataServiceSteps, QueuedFilesAreServedOneAStepTheLatestFirst)
{
    // What each step did, a "/" after each; on the data thread only.
    juce::StringArray trace;
    TracedFile* files[3] = {};
    onDataThread([&] {
        const char* names[] = {"a.tst", "b.tst", "c.tst"};
        for (int i = 0; i < 3; ++i)
        {
            files[i] = new TracedFile(tree.write(names[i]));
            files[i]->trace = &trace;
            root().mediaDirectories.files.insertSorted(files[i]);
        }
        clocked().afterEachStep = [&trace] {
            if (trace.size() < 12)
                trace.add("/");
        };
    });
    const auto traced = [&](const std::function<void()>& queue) {
        onDataThread([&] {
            trace.clear();
            queue();
        });
        juce::String text;
        EXPECT_TRUE(servicetest::eventually([&] {
            bool complete = false;
            onDataThread([&] {
                complete = trace.size() >= 6;
                text = trace.joinIntoString(" ", 0, 6);
            });
            return complete;
        }));
        return text;
    };
    TracedFile *a = files[0], *b = files[1], *c = files[2];
    EXPECT_EQ(traced([&] {
                  for (TracedFile* f : {a, b, c})
                      data().queueFileUpdate(f);
              }),
              "c.tst / b.tst / a.tst /");
    // Asked again before it was served: it goes to the end, and is served next.
    EXPECT_EQ(traced([&] {
                  for (TracedFile* f : {a, b, c, a})
                      data().queueFileUpdate(f);
              }),
              "a.tst / c.tst / b.tst /");
    onDataThread([&] { clocked().afterEachStep = nullptr; });
}

TEST_F(DataServiceSteps, WorkingWhileAFileWasServedOrATaskRuns)
{
    // Per step: "W" working or "-" not, then the task's steps so far.
    juce::StringArray trace;
    CountingTask* task = nullptr;
    onDataThread([&] {
        clocked().afterEachStep = [&] {
            if (trace.size() < 4)
                trace.add((root().working.getValue() ? "W" : "-")
                          + (task != nullptr ? juce::String(task->numSteps.load()) : juce::String()));
        };
    });
    const auto traced = [&](const std::function<void()>& change) {
        onDataThread([&] {
            trace.clear();
            change();
        });
        juce::String text;
        EXPECT_TRUE(servicetest::eventually([&] {
            bool complete = false;
            onDataThread([&] {
                complete = trace.size() >= 4;
                text = trace.joinIntoString(" ");
            });
            return complete;
        }));
        return text;
    };
    EXPECT_EQ(traced([&] { data().queueFileUpdate(root().findFile("Media/a.txt")); }), "W - - -");
    // The root's tasks take one step a step.
    EXPECT_EQ(traced([&] {
                  task = new CountingTask();
                  root().tasks.tasks.append(task, true);
              }),
              "W1 W2 W3 W4");
    const juce::String paused = traced([&] { task->paused.setValue(true, true); });
    EXPECT_TRUE(paused.startsWith("-")) << paused;
    const juce::String steps = paused.substring(1, paused.indexOfChar(' '));
    EXPECT_EQ(paused, "-" + steps + " -" + steps + " -" + steps + " -" + steps);
    onDataThread([&] { clocked().afterEachStep = nullptr; });
}

TEST_F(DataServiceSteps, TheWatcherReloadsChangedFilesEveryTenthOfASecond)
{
    TestFile* watched = nullptr;
    onDataThread([&] {
        watched = addMediaFile("watched.tst");
        watched->autoReload.setValue(true, true);
        watched->events.clear();
        watched->nativeFile.getValue().setLastModificationTime(juce::Time::getCurrentTime()
                                                               + juce::RelativeTime::seconds(10));
    });
    const auto reloaded = [&] { return read<bool>([&] { return watched->events.contains("unload"); }); };
    EXPECT_FALSE(reloaded());
    moveClock(100);
    EXPECT_FALSE(reloaded());
    moveClock(1);
    EXPECT_TRUE(reloaded());
}

TEST_F(DataServiceSteps, ProblemsReportedOnTheDataThreadBecomeIssuesOfTheRoot)
{
    juce::String afterError, afterInformation;
    int numIssues = 0;
    onDataThread([&] {
        qix::ExecutionContext& context = qix::getCurrentExecutionContext();
        context.warning("careful");
        context.error("broken");
        afterError = root().issues.status.getValue();
        numIssues = root().issues.issues.size();
        context.information("all well");
        afterInformation = root().issues.status.getValue();
    });
    EXPECT_EQ(numIssues, 2);
    EXPECT_EQ(afterError, "Error: broken");
    EXPECT_EQ(afterInformation, "all well");
    // Told to the service's own context, as every report on its thread is.
    EXPECT_EQ(log->count("error broken"), 1);
    // The root goes at the stop; reports made while stopping reach no issue list.
    program->stopDataService(kavel::KavelProgram::waitWithoutLimit);
}
} // namespace

namespace
{
// The current project is remembered by its path; the step finds the file
// for a path that has none yet and takes it into use. One that cannot be
// loaded is let go with an error.
TEST_F(DataServiceSteps, TheCurrentProjectsPathIsResolvedByTheNextStep)
{
    TestFile* project = nullptr;
    onDataThread([&] {
        project = new TestFile(tree.write("media/show.tst"));
        dynamic_cast<kavel::CompositeFile&>(*root().mediaDirectories.getChild(0)).files.insertSorted(project);
        root().currentProjectFile.path.setValue("Media/show.tst", false);
    });
    const kavel::File* found = nullptr;
    int users = -1;
    onDataThread([&] {
        found = root().currentProjectFile.getTarget(false);
        users = project->numUsers.getValue();
    });
    EXPECT_EQ(found, project);
    EXPECT_EQ(users, 1);

    onDataThread([&] {
        root().currentProjectFile.clear();
        root().currentProjectFile.path.setValue("Media/a.txt", false);
    });
    onDataThread([&] {
        found = root().currentProjectFile.getTarget(false);
        users = project->numUsers.getValue();
    });
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(users, 0);
    EXPECT_EQ(log->count("error Could not load current project Media/a.txt => Resetting current project"), 1);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
