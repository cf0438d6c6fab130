#include "KavelSDK/CurrentContextTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "TypeTestSupport.h"

#include <KavelSDK/Graphics/Renderer/TextureReadBack.h>
#include <KavelSDK/Type/Task.h>

#include <graphics/ColorBuffer.h>

#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using typetest::TypeTest;

namespace
{
// A task that steps through a list of progressions and counts its calls.
class ScriptedTask : public kavel::Task
{
public:
    explicit ScriptedTask(std::vector<double> stepsToReport = {0.5}, bool startSucceeds = true)
        : steps(std::move(stepsToReport)), succeeds(startSucceeds)
    {
    }

    bool start(juce::String& errorText) override
    {
        ++starts;
        if (!succeeds)
            errorText = "no input file";
        return succeeds;
    }

    bool step(double& progressionValue, juce::String& text) override
    {
        const size_t index = static_cast<size_t>(stepCount++);
        progressionValue = index < steps.size() ? steps[index] : 1.0;
        text = "step " + juce::String(stepCount);
        return index + 1 < steps.size();
    }

    void onCancel() override { ++cancels; }

    std::vector<double> steps;
    bool succeeds;
    int starts = 0;
    int stepCount = 0;
    int cancels = 0;
};

int refreshes = 0;
void countRefresh(kavel::Task&)
{
    ++refreshes;
}

// Tasks, with the related-file refresh counted.
class TaskTest : public TypeTest
{
protected:
    void SetUp() override
    {
        TypeTest::SetUp();
        refreshes = 0;
        kavel::Task::setRelatedFileRefresh(&countRefresh);
    }
    void TearDown() override
    {
        kavel::Task::setRelatedFileRefresh(nullptr);
        TypeTest::TearDown();
    }
};

ScriptedTask* addTask(kavel::GroupTask& group, ScriptedTask* task)
{
    group.tasks.append(task, true);
    return task;
}
} // namespace

TEST_F(TaskTest, StartAndFirstStepRunInOneUpdate)
{
    ScriptedTask task({0.25, 0.5, 0.75});
    task.update();
    EXPECT_EQ(task.starts, 1);
    EXPECT_EQ(task.stepCount, 1);
    EXPECT_EQ(task.state.getValue(), kavel::TaskState::running);
    EXPECT_DOUBLE_EQ(task.progression.getValue(), 0.25);
    EXPECT_EQ(task.progressionString.getValue(), "step 1");
    task.update();
    task.update();
    EXPECT_EQ(task.state.getValue(), kavel::TaskState::terminated);
    EXPECT_EQ(task.starts, 1);
    EXPECT_EQ(refreshes, 1) << "the related file is asked once, on termination";
}

TEST_F(TaskTest, AFailedStartEndsTheTaskWithItsError)
{
    ScriptedTask task({0.5}, false);
    task.update();
    EXPECT_EQ(task.state.getValue(), kavel::TaskState::terminated);
    EXPECT_EQ(task.status.getState(), qix::SuccessState::error);
    EXPECT_EQ(task.status.getMessage(), "no input file");
    EXPECT_EQ(task.stepCount, 0);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(TaskTest, ProgressionsAreLimitedToZeroAndOne)
{
    struct Case
    {
        double reported;
        double kept;
    };
    const Case cases[] = {{1.7, 1.0}, {-0.2, 0.0}, {0.4, 0.4}, {std::nan(""), 0.0}};
    for (const Case& c : cases)
    {
        ScriptedTask task({c.reported, 0.0});
        task.update();
        EXPECT_DOUBLE_EQ(task.progression.getValue(), c.kept) << c.reported;
    }
}

TEST_F(TaskTest, ACanceledTaskEndsAtItsNextUpdate)
{
    ScriptedTask task({0.2, 0.4, 0.6});
    task.update();
    task.state.setValue(kavel::TaskState::canceled);
    EXPECT_EQ(task.cancels, 0) << "setting the state alone waits for the update";
    task.update();
    EXPECT_EQ(task.cancels, 1);
    EXPECT_EQ(task.stepCount, 1);
    EXPECT_DOUBLE_EQ(task.progression.getValue(), 1.0);
    EXPECT_EQ(task.progressionString.getValue(), "Canceled");
    EXPECT_TRUE(task.isCanceled());
    EXPECT_EQ(task.state.getValue(), kavel::TaskState::terminated);

    ScriptedTask requested({0.2, 0.4});
    requested.update();
    requested.requestCancel();
    EXPECT_EQ(requested.state.getValue(), kavel::TaskState::canceled);
    EXPECT_EQ(requested.cancels, 1) << "a request tells the task at once";
}

TEST_F(TaskTest, PausedTasksIgnoreUpdates)
{
    ScriptedTask task({0.2, 0.4});
    task.paused.setValue(true, true);
    task.update();
    EXPECT_EQ(task.starts, 0);
    EXPECT_EQ(task.state.getValue(), kavel::TaskState::uninitialized);
    task.state.setValue(kavel::TaskState::canceled);
    EXPECT_FALSE(task.isCanceled()) << "off the rendering service, the cancel waits";
    task.paused.setValue(false, true);
    task.update();
    EXPECT_TRUE(task.isCanceled());
}

TEST_F(TaskTest, OnTheRenderingServiceAPausedTaskCancelsAtOnce)
{
    const sdktest::CurrentWindowContext current;
    if (!current.isCurrent())
        GTEST_SKIP() << "no X display";
    runtime_test::TemporaryDataHome home;
    sdktest::SdkTestProgram program;
    program.fullRenderingStart = true;
    program.createServices(false, false);
    juce::StringArray reports;
    program.rendering()->getExecutionContext().addView(new graphicstest::AllMessages(reports));
    ASSERT_TRUE(program.startDataService({}, {}));
    ASSERT_TRUE(program.startRenderingService(true));
    ASSERT_TRUE(kavel::isRenderingServiceThread());
    EXPECT_NE(program.rendering()->graphicsContext.get(), nullptr) << "the service's whole start\n"
                                                                   << reports.joinIntoString("\n");

    ScriptedTask task({0.2, 0.4});
    task.update();
    task.paused.setValue(true, true);
    task.state.setValue(kavel::TaskState::canceled);
    EXPECT_TRUE(task.isCanceled());
    EXPECT_EQ(task.cancels, 1);
    EXPECT_EQ(task.progressionString.getValue(), "Canceled");

    program.stopRenderingService(true);
    program.stopDataService();
}

TEST_F(TaskTest, GroupsAverageTheirSubTasksAndRunTheFirstOpenOne)
{
    kavel::GroupTask group;
    EXPECT_EQ(group.getName(), "Tasks (group)");
    group.update();
    EXPECT_DOUBLE_EQ(group.progression.getValue(), 0.0);
    EXPECT_EQ(group.progressionString.getValue(), "");
    EXPECT_EQ(group.state.getValue(), kavel::TaskState::running) << "a group never ends by itself";

    ScriptedTask* done = addTask(group, new ScriptedTask({1.0}));
    done->update();
    ASSERT_EQ(done->state.getValue(), kavel::TaskState::terminated);
    ScriptedTask* half = addTask(group, new ScriptedTask({0.5, 0.75, 1.0}));
    half->update();
    ScriptedTask* waiting = addTask(group, new ScriptedTask({0.1}));
    group.update();
    EXPECT_DOUBLE_EQ(group.progression.getValue(), 0.5);
    EXPECT_EQ(group.progressionString.getValue(), "1 / 3 tasks");
    EXPECT_EQ(half->stepCount, 2) << "the first open sub-task was updated";
    EXPECT_EQ(waiting->starts, 0);
    EXPECT_TRUE(group.hasRunningTask());

    kavel::GroupTask single;
    addTask(single, new ScriptedTask({0.3, 0.6}));
    single.update();
    EXPECT_EQ(single.progressionString.getValue(), "0 / 1 task");
}

TEST_F(TaskTest, PausingAndCancelingAGroupReachesEverySubTask)
{
    kavel::GroupTask group(true, true);
    EXPECT_TRUE(group.canBePaused());
    EXPECT_FALSE(kavel::GroupTask().canBePaused());
    ScriptedTask* first = addTask(group, new ScriptedTask({0.2, 0.4}));
    ScriptedTask* second = addTask(group, new ScriptedTask({0.2, 0.4}));
    group.paused.setValue(true, true);
    EXPECT_TRUE(first->paused.getValue());
    EXPECT_TRUE(second->paused.getValue());
    EXPECT_FALSE(group.hasRunningTask());
    group.paused.setValue(false, true);
    EXPECT_FALSE(second->paused.getValue());

    group.update();
    group.onCancel();
    EXPECT_EQ(first->state.getValue(), kavel::TaskState::canceled);
    EXPECT_EQ(second->state.getValue(), kavel::TaskState::canceled);
    group.update(); // runs the first one's cancel
    EXPECT_EQ(group.tasks.size(), 2);
    group.update(); // removes the first, runs the second one's cancel
    EXPECT_EQ(group.tasks.size(), 1);
    EXPECT_EQ(group.tasks[0], second);
}

TEST_F(TaskTest, AGroupWhoseSubTasksAllGoInOneStepIsDone)
{
    kavel::GroupTask group;
    for (int i = 0; i < 3; ++i)
    {
        ScriptedTask* t = addTask(group, new ScriptedTask({0.2, 0.4}));
        t->update();
        t->state.setValue(kavel::TaskState::canceled);
        t->update();
        ASSERT_TRUE(t->isCanceled());
    }
    group.update();
    EXPECT_EQ(group.tasks.size(), 0);
    EXPECT_DOUBLE_EQ(group.progression.getValue(), 1.0);
    EXPECT_EQ(group.progressionString.getValue(), "3 / 0 tasks");
}

TEST_F(TaskTest, TerminatedSubTasksAreRemovedOnRequest)
{
    kavel::GroupTask group;
    ScriptedTask* done = addTask(group, new ScriptedTask({1.0}));
    done->update();
    addTask(group, new ScriptedTask({0.3, 0.6}));
    group.removeTerminatedTasks(true);
    EXPECT_EQ(group.tasks.size(), 1);
    EXPECT_EQ(group.tasks[0]->state.getValue(), kavel::TaskState::uninitialized);
}

TEST_F(TaskTest, AThumbnailIsMadeOfTheImage)
{
    ScriptedTask task;
    graphics::OwnedColor2dBuffer source(graphics::PixelFormat::createStandard(true), 1280, 720);
    task.setImage(source);
    EXPECT_EQ(task.image.width.getValue(), 320);
    EXPECT_EQ(task.image.height.getValue(), 180);
}

namespace
{
// A texture that answers an image of the asked size, or none.
class FakeTexture : public kavel::TextureReadBack
{
public:
    graphics::OwnedColor2dBuffer* readBackTexture(const glm::ivec2& size, juce::String& errorText) override
    {
        asked.push_back(size);
        if (!readable)
        {
            errorText = "Could not encode texture";
            return nullptr;
        }
        return new graphics::OwnedColor2dBuffer(graphics::PixelFormat::createStandard(true), size.x, size.y);
    }

    bool readable = true;
    std::vector<glm::ivec2> asked;
};
} // namespace

TEST_F(TaskTest, AThumbnailIsReadFromATextureAtAReducedSize)
{
    struct Case
    {
        glm::vec2 size;
        glm::ivec2 read;
    };
    const Case cases[] = {
        {{1920, 1080}, {480, 270}}, {{639, 2000}, {639, 2000}}, {{1280, 720}, {320, 180}}, {{3000, 300}, {3000, 300}}};
    for (const Case& c : cases)
    {
        ScriptedTask task;
        FakeTexture texture;
        task.setImageFromTexture(texture, c.size);
        ASSERT_EQ(texture.asked.size(), 1u);
        EXPECT_EQ(texture.asked[0], c.read) << c.size.x << " x " << c.size.y;
        EXPECT_EQ(task.image.width.getValue(), 320);
    }
    ScriptedTask task;
    FakeTexture unreadable;
    task.setImageFromTexture(unreadable, {1280, 720});
    unreadable.readable = false;
    task.setImageFromTexture(unreadable, {1280, 720});
    EXPECT_EQ(task.image.width.getValue(), 0) << "an unreadable texture clears the thumbnail";
}
} // namespace KAVEL_TEST_UNIT
} // namespace
