#include <KavelSDK/Type/Task.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/Renderer/TextureReadBack.h>

#include <graphics/Thumbnail.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace kavel
{
namespace
{
std::atomic<Task::RelatedFileRefresh> relatedFileRefresh{nullptr};
}

void Task::setRelatedFileRefresh(RelatedFileRefresh refresh)
{
    relatedFileRefresh = refresh;
}

void Task::ensureRelatedFileIsUpToDate()
{
    if (const RelatedFileRefresh refresh = relatedFileRefresh.load())
        refresh(*this);
}

void Task::terminate()
{
    state.setValue(TaskState::terminated);
    ensureRelatedFileIsUpToDate();
}

void Task::update()
{
    if (paused.getValue())
        return;
    if (state.getValue() == TaskState::uninitialized)
    {
        juce::String errorText;
        if (!start(errorText))
        {
            status.setError(errorText);
            terminate();
            return;
        }
        state.setValue(TaskState::running);
    }
    if (state.getValue() == TaskState::canceled)
    {
        cancel();
        terminate();
        return;
    }
    double value = progression.getValue();
    juce::String text = progressionString.getValue();
    const bool goesOn = step(value, text);
    // A no-number progression shows as none done.
    progression.setValue(std::clamp(value == value ? value : 0.0, 0.0, 1.0), true);
    progressionString.setValue(text, true);
    if (!goesOn)
        terminate();
}

void Task::cancel()
{
    onCancel();
    progression.setValue(1.0, true);
    progressionString.setValue("Canceled", true);
    canceledFlag.setValue(true, true);
}

void Task::requestCancel()
{
    state.setValue(TaskState::canceled);
    onCancel();
}

void Task::setImage(const graphics::Color2dBuffer& buffer)
{
    graphics::setThumbnailImage(image, buffer);
}

void Task::setImageFromTexture(TextureReadBack& texture, const glm::vec2& size)
{
    glm::vec2 readSize = size;
    while (readSize.x >= 640.0f && readSize.y >= 360.0f)
        readSize *= 0.5f;
    juce::String errorText;
    const std::unique_ptr<graphics::OwnedColor2dBuffer> read(texture.readBackTexture(glm::ivec2(readSize), errorText));
    if (read != nullptr)
        setImage(*read);
    else
        image.clear(true);
}

void Task::variableChanged(qix::Object* variable, qix::Object* /*origin*/)
{
    // A paused task is not updated: on the rendering service, which owns the
    // tasks it shows, its cancel runs now rather than after it is resumed.
    if (variable == &state && paused.getValue() && state.getValue() == TaskState::canceled
        && isRenderingServiceThread())
        cancel();
}

// --- GroupTask -----------------------------------------------------------------------------------------

GroupTask::GroupTask(bool isPausable, bool isCancelable)
    : Task("Tasks (group)"), pausable(isPausable), cancelable(isCancelable)
{
}

bool GroupTask::hasRunningTask() const
{
    for (int i = 0; i < tasks.size(); ++i)
    {
        const Task* t = tasks[i];
        if (t->state.getValue() == TaskState::running && !t->paused.getValue())
            return true;
    }
    return false;
}

void GroupTask::removeTerminatedTasks(bool notify)
{
    const int before = tasks.size();
    for (int i = tasks.size() - 1; i >= 0; --i)
        if (tasks[i]->state.getValue() == TaskState::terminated)
            tasks.removeAt(i, false);
    if (notify && tasks.size() != before)
        tasks.changed();
}

bool GroupTask::step(double& progressionValue, juce::String& text)
{
    if (tasks.isEmpty())
    {
        progressionValue = 0.0;
        text = {};
        return true;
    }
    double sum = 0.0;
    int done = 0;
    for (int i = 0; i < tasks.size();)
    {
        const Task* t = tasks[i];
        if (t->state.getValue() == TaskState::terminated)
        {
            sum += 1.0;
            ++done;
        }
        else
            sum += t->progression.getValue();
        if (t->isCanceled())
            tasks.removeAt(i, true);
        else
            ++i;
    }
    const int remaining = tasks.size();
    // When every sub-task went in this step, the work they stood for is done.
    progressionValue = remaining > 0 ? sum / remaining : 1.0;
    text = juce::String(done) + " / " + juce::String(remaining) + (remaining == 1 ? " task" : " tasks");
    for (int i = 0; i < tasks.size(); ++i)
    {
        Task* t = tasks[i];
        if (!t->paused.getValue() && t->state.getValue() != TaskState::terminated)
        {
            t->update();
            break;
        }
    }
    return true;
}

void GroupTask::onCancel()
{
    for (int i = 0; i < tasks.size(); ++i)
        tasks[i]->state.setValue(TaskState::canceled);
}

void GroupTask::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &paused)
        for (int i = 0; i < tasks.size(); ++i)
            tasks[i]->paused.setValue(paused.getValue(), true);
    Task::variableChanged(variable, origin);
}

bool GroupTask::declareVariableDependencies(const qix::Object* variable,
                                            qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &name)
    {
        for (const qix::Object* o = getOwner(); o != nullptr; o = o->getOwner())
            if (dynamic_cast<const Task*>(o) != nullptr)
                return Task::declareVariableDependencies(variable, declarator);
        return false;
    }
    return Task::declareVariableDependencies(variable, declarator);
}
} // namespace kavel
