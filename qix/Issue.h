#pragma once

#include <qix/ExecutionContext.h>
#include <qix/ObjectOwnedVector.h>
#include <qix/ObjectSelection.h>
#include <qix/StringObject.h>
#include <qix/SuccessStatus.h>

#include <vector>

namespace qix
{
// A reported problem, shown to users in issue lists.
class Issue : public Object
{
    QIX_CLASS(Issue, Object, .abstract = true)
};

// One problem: its status and the objects it concerns.
class LeafIssue : public Issue
{
public:
    SuccessStatus status;
    ObjectSelection relatedObjects;

    QIX_CLASS(LeafIssue, Issue, .members = {{QIX_MEMBER(status)}, {QIX_MEMBER(relatedObjects)}})
};

// A named group of issues with a one-line summary.
class GroupIssue : public Issue
{
public:
    StringObject name;
    StringObject status;
    OwnedVector<Issue> issues;

    QIX_CLASS(GroupIssue, Issue, .members = {{QIX_MEMBER(name)}, {QIX_MEMBER(status)}, {QIX_MEMBER(issues)}})
};

// Turns the warnings and errors told to a context into leaf issues of a group,
// and keeps the group's summary line up to date. The group is not owned.
class ToGroupIssueExecutionContextView : public ExecutionContextView
{
public:
    explicit ToGroupIssueExecutionContextView(GroupIssue& group) : target(group) {}

    void enterScope(const juce::String& name) override;
    void leaveScope() override;
    void warning(const juce::String& text) override;
    void error(const juce::String& text) override;
    void information(const juce::String& text) override;

private:
    GroupIssue& target;
    std::vector<juce::String> scopeNames;

    void addIssue(bool isError, const juce::String& text);
};
} // namespace qix
