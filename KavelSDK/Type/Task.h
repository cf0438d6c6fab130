#pragma once

#include <graphics/ColorBuffer.h>

#include <qix/Enumeration.h>
#include <qix/Integer.h>
#include <qix/NativeFile.h>
#include <qix/ObjectOwnedVector.h>
#include <qix/Real.h>
#include <qix/StringObject.h>
#include <qix/SuccessStatus.h>

#include <glm/vec2.hpp>

namespace kavel
{
class TextureReadBack;

class TaskState : public qix::Enumeration
{
public:
    enum : int32_t
    {
        uninitialized = 0,
        running = 1,
        canceled = 2,
        terminated = 3
    };

    QIX_ENUMERATION(TaskState, .elements = {{"uninitialized", uninitialized},
                                            {"running", running},
                                            {"canceled", canceled},
                                            {"terminated", terminated}})
};

// Work that a service runs a little at a time, one step per update, with a
// progression between 0 and 1 and a text. Concrete tasks give step (and may
// give start and onCancel).
class Task : public qix::NameableObject
{
public:
    Task() = default;
    explicit Task(const juce::String& taskName) : qix::NameableObject(taskName) {}

    qix::Boolean paused{false};
    qix::Percentage progression;
    qix::StringObject progressionString;
    graphics::OwnedColor2dBuffer image;
    qix::SuccessStatus status;
    TaskState state;
    qix::NativeFile relatedFile;

    virtual bool canBePaused() const { return true; }
    virtual bool start(juce::String& /*errorText*/) { return true; }
    // True while more work remains.
    virtual bool step(double& progressionValue, juce::String& text) = 0;
    virtual void onCancel() {}

    void update();
    void cancel();
    void requestCancel();
    bool isCanceled() const noexcept { return canceledFlag.getValue(); }
    void ensureRelatedFileIsUpToDate();
    // A 320 x 180 thumbnail of the buffer.
    void setImage(const graphics::Color2dBuffer& buffer);
    // The texture read back at the size halved until it is below 640 x 360
    // (or none: no image).
    void setImageFromTexture(TextureReadBack& texture, const glm::vec2& size);

    // Until the file services exist, what brings a task's related file up to
    // date is set here (none: nothing happens).
    using RelatedFileRefresh = void (*)(Task& task);
    static void setRelatedFileRefresh(RelatedFileRefresh refresh);

    void variableChanged(qix::Object* variable, qix::Object* origin) override;

private:
    qix::Boolean canceledFlag{false};

    void terminate();

    QIX_CLASS(Task, qix::NameableObject,
              .members = {{QIX_MEMBER(paused), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(progression), .readOnly = true},
                          {QIX_MEMBER(progressionString), .readOnly = true},
                          {QIX_MEMBER(image), .readOnly = true},
                          {QIX_MEMBER(status), .readOnly = true},
                          {QIX_MEMBER(state), .readOnly = true},
                          {QIX_MEMBER(relatedFile)}})
};

// Sub-tasks run one after the other, with their combined progression. A
// group never ends by itself.
class GroupTask : public Task
{
public:
    GroupTask() : GroupTask(false, false) {}
    GroupTask(bool isPausable, bool isCancelable);

    qix::OwnedVector<Task> tasks;
    qix::Boolean pausable{false};
    qix::Boolean cancelable{false};

    bool hasRunningTask() const;
    void removeTerminatedTasks(bool notify);

    bool canBePaused() const override { return pausable.getValue(); }
    bool step(double& progressionValue, juce::String& text) override;
    void onCancel() override;

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;

    QIX_CLASS(GroupTask, Task,
              .members = {{QIX_MEMBER(tasks)},
                          {QIX_MEMBER(pausable), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(cancelable), .attributes = {{"default", "False"}}}})
};
} // namespace kavel
