#pragma once

#include <qix/Enumeration.h>
#include <qix/StringObject.h>

namespace qix
{
// How an operation ended.
class SuccessState : public Enumeration
{
public:
    enum : int32_t
    {
        success = 0,
        warning = 1,
        error = 2
    };

    QIX_ENUMERATION(SuccessState, .elements = {{"success", success}, {"warning", warning}, {"error", error}})
};

// An outcome with its message for the user. Outcomes are reported, not
// thrown: operations that can fail record them here.
class SuccessStatus : public Object
{
public:
    SuccessStatus();
    SuccessStatus(int64_t stateValue, const juce::String& messageText);
    // A success that carries a message is a warning.
    SuccessStatus(bool succeeded, const juce::String& messageText);

    SuccessState state;
    StringObject message;

    // Changes and notifies only when the state or the message differs.
    void set(int64_t stateValue, const juce::String& messageText);
    void setSuccess(const juce::String& messageText) { set(SuccessState::success, messageText); }
    void setWarning(const juce::String& messageText) { set(SuccessState::warning, messageText); }
    void setError(const juce::String& messageText) { set(SuccessState::error, messageText); }
    void setFromOutcome(bool succeeded, const juce::String& messageText);

    int64_t getState() const noexcept { return state.getValue(); }
    const juce::String& getMessage() const noexcept { return message.getValue(); }
    bool isSuccess() const noexcept { return getState() == SuccessState::success; }
    bool isWarning() const noexcept { return getState() == SuccessState::warning; }
    bool isError() const noexcept { return getState() == SuccessState::error; }

    juce::String toString() const override;

    // "success", "warning" or "error"; the number for any other value.
    static juce::String getStateIdentifier(int64_t stateValue);

    QIX_CLASS(SuccessStatus, Object, .members = {{QIX_MEMBER(state)}, {QIX_MEMBER(message)}})
};

// Whether an element is on: only a fully active element counts as on when
// the state is read as a yes/no value.
class ActivationState : public Enumeration
{
public:
    enum : int32_t
    {
        active = 0,
        activationRequested = 1,
        inactive = 2
    };

    bool canAssignTo(const Object& target) const override;
    void assignTo(Object& target) const override;
    bool canConvertFrom(const Object& source) const override;
    void convertFrom(const Object& source) override;

    QIX_ENUMERATION(ActivationState, .attributes = {{"interpolationKey", "Boolean"}, {"learnable", "True"}},
                    .elements = {
                        {"active", active}, {"activationRequested", activationRequested}, {"inactive", inactive}})
};
} // namespace qix
