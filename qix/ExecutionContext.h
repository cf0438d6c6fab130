#pragma once

#include <qix/Object.h>

#include <memory>
#include <vector>

namespace qix
{
class SuccessStatus;

// Receives what an execution context is told, in the order it is told.
class ExecutionContextView
{
public:
    virtual ~ExecutionContextView() = default;
    virtual void enterScope(const juce::String& /*name*/) {}
    virtual void leaveScope() {}
    virtual void asked(const juce::String& /*question*/, const juce::String& /*answer*/, bool /*canceled*/) {}
    virtual void warning(const juce::String& /*text*/) {}
    virtual void error(const juce::String& /*text*/) {}
    virtual void information(const juce::String& /*text*/) {}
};

// Where operations report errors, warnings, information and named scopes. The
// context renders nothing itself: it hands every event to its views, which it owns.
// Threads that run no service share the program's context, so every event and
// every change of the view list is taken under one re-entrant lock: each line
// reaches the views whole and in order, and a view may report to its own context.
class ExecutionContext : public Object
{
public:
    ExecutionContext() = default;
    ~ExecutionContext() override;

    virtual void enterScope(const juce::String& name);
    virtual void leaveScope();
    virtual bool isInteractive() const { return false; }
    virtual bool ask(const juce::String& question, bool& canceled);
    virtual bool askText(const juce::String& question, juce::String& answer);
    virtual int askChoice(const juce::String& title, const juce::String& question, const juce::StringArray& choices);
    virtual void warning(const juce::String& text);
    virtual void error(const juce::String& text);
    virtual void information(const juce::String& text);

    void addView(ExecutionContextView* view);
    void removeView(ExecutionContextView* view);
    void clearViews();
    int getNumViews() const;
    void notifyAsked(const juce::String& question, const juce::String& answer, bool canceled);
    // An empty message reports nothing; otherwise information, warning or
    // error after the status's state.
    void reportStatus(const SuccessStatus& status);
    // A success with a message is reported as a warning, a failure as an error.
    void reportOutcome(bool success, const juce::String& message);

    juce::CriticalSection& getLock() const noexcept { return lock; }

private:
    mutable juce::CriticalSection lock;
    std::unique_ptr<std::vector<ExecutionContextView*>> views;

    template <class Call>
    void tellViews(Call&& call);

    QIX_CLASS(ExecutionContext, Object, .abstract = true)
};

// Collects every message into a text owned by the caller.
class ToStringExecutionContext : public ExecutionContext
{
public:
    explicit ToStringExecutionContext(juce::String* target = nullptr) : target(target) {}

    void warning(const juce::String& text) override;
    void error(const juce::String& text) override;
    void information(const juce::String& text) override;

private:
    juce::String* target = nullptr;

    QIX_CLASS(ToStringExecutionContext, ExecutionContext)
};

// Keeps the last report it receives in a status owned by the caller.
class ToSuccessStatusExecutionContext : public ExecutionContext
{
public:
    explicit ToSuccessStatusExecutionContext(SuccessStatus* target = nullptr) : target(target) {}

    void warning(const juce::String& text) override;
    void error(const juce::String& text) override;
    void information(const juce::String& text) override;

private:
    SuccessStatus* target = nullptr;

    QIX_CLASS(ToSuccessStatusExecutionContext, ExecutionContext, .abstract = true)
};

// Opens a named scope for as long as it lives.
class ExecutionContextScope
{
public:
    ExecutionContextScope(ExecutionContext& c, const juce::String& name) : context(c) { context.enterScope(name); }
    ~ExecutionContextScope() { context.leaveScope(); }
    ExecutionContextScope(const ExecutionContextScope&) = delete;
    ExecutionContextScope& operator=(const ExecutionContextScope&) = delete;

private:
    ExecutionContext& context;
};

// The execution context of the service that runs on the calling thread, or the
// program's own context on any other thread. Never empty.
ExecutionContext& getCurrentExecutionContext();
} // namespace qix
