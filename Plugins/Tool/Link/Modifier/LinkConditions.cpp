#include <Plugins/Tool/Link/Modifier/LinkConditions.h>

#include <qix/containers/ObjectConverter.h>

#include <functional>

namespace kavel
{
namespace
{
bool isSameValue(const qix::Object* value, const qix::Object& input)
{
    return value != nullptr && value->getClass() == input.getClass() && value->equals(input);
}

// The input's number against the set value; false when either is missing
// or not a number.
template <class Comparison>
bool compareWith(const qix::Number* value, const qix::Object& input, Comparison comparison)
{
    const auto* number = qix::Object::castTo<qix::Number>(&input);
    return value != nullptr && number != nullptr && comparison(number->getNumericValue(), value->getNumericValue());
}
} // namespace

bool LinkCondition::process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output)
{
    if (!checkCondition(input, previousInput, output))
        return false;
    qix::Object* held = output.get();
    qix::Class* outputClass = held != nullptr ? held->getClass() : getOutputClass(input.getClass());
    const qix::Object* prototype = outputClass != nullptr ? outputClass->getPrototype() : nullptr;
    if (prototype == nullptr || !input.canAssignTo(*prototype))
        return false;
    const bool inputOfClass = input.getClass() == outputClass;
    if (held != nullptr && held->getClass() == outputClass && inputOfClass)
    {
        input.copyTo(*held);
        return true;
    }
    if (inputOfClass)
    {
        output.set(input.clone(), true);
        return true;
    }
    if (held == nullptr || held->getClass() != outputClass)
    {
        held = outputClass->createObject();
        if (held == nullptr)
            return false;
        output.set(held, true);
    }
    qix::ObjectConverters::getInstance().convert(input, *held);
    return true;
}

bool IfEqualLinkCondition::checkCondition(const qix::Object& input, const qix::Object* /*previousInput*/,
                                          qix::ObjectOwnedPointer& /*output*/)
{
    return isSameValue(value.get(), input);
}

bool IfNotEqualLinkCondition::checkCondition(const qix::Object& input, const qix::Object* /*previousInput*/,
                                             qix::ObjectOwnedPointer& /*output*/)
{
    return value.get() != nullptr && !isSameValue(value.get(), input);
}

bool IfLessThanLinkCondition::checkCondition(const qix::Object& input, const qix::Object* /*previousInput*/,
                                             qix::ObjectOwnedPointer& /*output*/)
{
    return compareWith(value.get(), input, std::less<double>());
}

bool IfLessThanOrEqualLinkCondition::checkCondition(const qix::Object& input, const qix::Object* /*previousInput*/,
                                                    qix::ObjectOwnedPointer& /*output*/)
{
    return compareWith(value.get(), input, std::less_equal<double>());
}

bool IfGreaterThanLinkCondition::checkCondition(const qix::Object& input, const qix::Object* /*previousInput*/,
                                                qix::ObjectOwnedPointer& /*output*/)
{
    return compareWith(value.get(), input, std::greater<double>());
}

bool IfGreaterThanOrEqualLinkCondition::checkCondition(const qix::Object& input, const qix::Object* /*previousInput*/,
                                                       qix::ObjectOwnedPointer& /*output*/)
{
    return compareWith(value.get(), input, std::greater_equal<double>());
}

bool IfCrossedThresholdLinkCondition::checkCondition(const qix::Object& input, const qix::Object* previousInput,
                                                     qix::ObjectOwnedPointer& /*output*/)
{
    const qix::Number* threshold = value.get();
    const auto* now = qix::Object::castTo<qix::Number>(&input);
    const auto* before = qix::Object::castTo<qix::Number>(previousInput);
    if (threshold == nullptr || now == nullptr || before == nullptr)
        return false;
    const double t = threshold->getNumericValue();
    const double x = now->getNumericValue();
    const double p = before->getNumericValue();
    if (direction.getValue() == EdgeDirection::fallingEdge)
        return x < t && t <= p;
    return p < t && t <= x;
}
} // namespace kavel
