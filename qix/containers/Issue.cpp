#include <qix/containers/Issue.h>

namespace qix
{
void ToGroupIssueExecutionContextView::enterScope(const juce::String& name)
{
    scopeNames.push_back(name);
    information(name);
}

void ToGroupIssueExecutionContextView::leaveScope()
{
    if (scopeNames.empty())
        return;
    information(scopeNames.back() + ": ok");
    scopeNames.pop_back();
}

void ToGroupIssueExecutionContextView::addIssue(bool isError, const juce::String& text)
{
    auto* leaf = static_cast<LeafIssue*>(
        LeafIssue::getStaticClass() != nullptr ? LeafIssue::getStaticClass()->createObject() : nullptr);
    if (leaf == nullptr)
        return;
    if (isError)
        leaf->status.setError(text);
    else
        leaf->status.setWarning(text);
    target.issues.append(leaf, true);
    target.status.setValue((isError ? "Error: " : "Warning: ") + text, true);
}

void ToGroupIssueExecutionContextView::warning(const juce::String& text)
{
    addIssue(false, text);
}

void ToGroupIssueExecutionContextView::error(const juce::String& text)
{
    addIssue(true, text);
}

void ToGroupIssueExecutionContextView::information(const juce::String& text)
{
    target.status.setValue(text, true);
}
} // namespace qix
