#include <qix/SuccessStatus.h>

#include <qix/Integer.h>
#include <qix/Number.h>

namespace qix
{
SuccessStatus::SuccessStatus() : SuccessStatus(static_cast<int64_t>(SuccessState::success), juce::String())
{
}

SuccessStatus::SuccessStatus(int64_t stateValue, const juce::String& messageText)
    : state(stateValue), message(messageText)
{
}

SuccessStatus::SuccessStatus(bool succeeded, const juce::String& messageText) : SuccessStatus()
{
    if (!succeeded)
        state.setValue(SuccessState::error);
    else if (messageText.isNotEmpty())
        state.setValue(SuccessState::warning);
    message.setValue(messageText, false);
}

void SuccessStatus::set(int64_t stateValue, const juce::String& messageText)
{
    if (stateValue == getState() && messageText == getMessage())
        return;
    state.setValue(stateValue);
    message.setValue(messageText, true);
}

void SuccessStatus::setFromOutcome(bool succeeded, const juce::String& messageText)
{
    if (!succeeded)
        setError(messageText);
    else if (messageText.isNotEmpty())
        setWarning(messageText);
    else
        setSuccess({});
}

juce::String SuccessStatus::getStateIdentifier(int64_t stateValue)
{
    switch (stateValue)
    {
        case SuccessState::success: return "success";
        case SuccessState::warning: return "warning";
        case SuccessState::error: return "error";
        default: return juce::String(stateValue);
    }
}

juce::String SuccessStatus::toString() const
{
    const juce::String identifier = getStateIdentifier(getState());
    return getMessage().isEmpty() ? identifier : identifier + ": " + getMessage();
}

namespace
{
bool isExactlyBoolean(const Object& object)
{
    const Class* booleanClass = Boolean::getStaticClass();
    return booleanClass != nullptr && object.getClass() == booleanClass;
}
} // namespace

bool ActivationState::canAssignTo(const Object& target) const
{
    return isExactlyBoolean(target) || Enumeration::canAssignTo(target);
}

void ActivationState::assignTo(Object& target) const
{
    if (isExactlyBoolean(target))
        static_cast<Boolean&>(target).setValue(getValue() == active, true);
    else
        Enumeration::assignTo(target);
}

bool ActivationState::canConvertFrom(const Object& source) const
{
    return Object::isInstanceOf<Boolean>(&source) || Object::isInstanceOf<Integer>(&source);
}

void ActivationState::convertFrom(const Object& source)
{
    if (const auto* b = Object::castTo<Boolean>(&source))
        setValue(b->getValue() ? active : inactive);
    else if (const auto* i = Object::castTo<Integer>(&source))
        setValue(i->getValue() != 0 ? active : inactive);
}
} // namespace qix
