#include <qix/core/ExecutionContext.h>

#include <qix/core/RuntimeHooks.h>

#include <algorithm>

namespace qix
{
ExecutionContext::~ExecutionContext()
{
    clearViews();
}

template <class Call>
void ExecutionContext::tellViews(Call&& call)
{
    const juce::ScopedLock sl(lock);
    // The list is read again after every view: a view may add or remove views.
    for (size_t i = 0; views != nullptr && i < views->size(); ++i)
        call((*views)[i]);
}

void ExecutionContext::enterScope(const juce::String& name)
{
    tellViews([&](ExecutionContextView* v) { v->enterScope(name); });
}

void ExecutionContext::leaveScope()
{
    tellViews([](ExecutionContextView* v) { v->leaveScope(); });
}

bool ExecutionContext::ask(const juce::String&, bool& canceled)
{
    canceled = true;
    return false;
}

bool ExecutionContext::askText(const juce::String&, juce::String&)
{
    return false;
}

int ExecutionContext::askChoice(const juce::String&, const juce::String&, const juce::StringArray&)
{
    return 0;
}

void ExecutionContext::warning(const juce::String& text)
{
    tellViews([&](ExecutionContextView* v) { v->warning(text); });
}

void ExecutionContext::error(const juce::String& text)
{
    tellViews([&](ExecutionContextView* v) { v->error(text); });
}

void ExecutionContext::information(const juce::String& text)
{
    tellViews([&](ExecutionContextView* v) { v->information(text); });
}

void ExecutionContext::addView(ExecutionContextView* view)
{
    const juce::ScopedLock sl(lock);
    if (views == nullptr)
        views = std::make_unique<std::vector<ExecutionContextView*>>();
    views->push_back(view);
}

void ExecutionContext::removeView(ExecutionContextView* view)
{
    const juce::ScopedLock sl(lock);
    if (views == nullptr || view == nullptr)
        return;
    const auto it = std::find(views->begin(), views->end(), view);
    if (it == views->end())
        return;
    views->erase(it);
    delete view;
}

void ExecutionContext::clearViews()
{
    const juce::ScopedLock sl(lock);
    if (views == nullptr)
        return;
    auto list = std::move(views);
    for (auto* v : *list)
        delete v;
}

void ExecutionContext::notifyAsked(const juce::String& question, const juce::String& answer, bool canceled)
{
    tellViews([&](ExecutionContextView* v) { v->asked(question, answer, canceled); });
}

int ExecutionContext::getNumViews() const
{
    const juce::ScopedLock sl(lock);
    return views ? static_cast<int>(views->size()) : 0;
}

void ExecutionContext::reportOutcome(bool success, const juce::String& message)
{
    if (!success)
        error(message);
    else if (message.isNotEmpty())
        warning(message);
}

void ToStringExecutionContext::warning(const juce::String& text)
{
    const juce::ScopedLock sl(getLock());
    if (target != nullptr)
        *target << "Warning"
                << ": " << text << "\n";
    ExecutionContext::warning(text);
}

void ToStringExecutionContext::error(const juce::String& text)
{
    const juce::ScopedLock sl(getLock());
    if (target != nullptr)
        *target << "Error"
                << ": " << text << "\n";
    ExecutionContext::error(text);
}

void ToStringExecutionContext::information(const juce::String& text)
{
    const juce::ScopedLock sl(getLock());
    if (target != nullptr)
        *target << ">" << text << "\n";
    ExecutionContext::information(text);
}

ExecutionContext& getCurrentExecutionContext()
{
    if (const RuntimeHooks* hooks = getRuntimeHooks())
        if (ExecutionContext* context = hooks->getCurrentExecutionContext())
            return *context;
    // Before the program exists and after it is gone, reports reach no one
    // instead of reaching freed memory.
    static ExecutionContext* const orphanContext = new ExecutionContext();
    return *orphanContext;
}
} // namespace qix
