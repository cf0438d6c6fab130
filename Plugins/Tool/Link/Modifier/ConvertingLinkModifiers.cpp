#include <Plugins/Tool/Link/Modifier/ConvertingLinkModifiers.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/values/SuccessStatus.h>
#include <qix/values/Trigger.h>

#include <algorithm>

namespace kavel
{
namespace
{
bool derivesFrom(const qix::Class* c, const qix::Class* base)
{
    return c != nullptr && base != nullptr && c->inheritsFrom(base);
}
} // namespace

bool ToPercentageLinkModifier::acceptsInputClass(const qix::Class* inputClass)
{
    return derivesFrom(inputClass, qix::Number::getStaticClass())
           || derivesFrom(inputClass, qix::Boolean::getStaticClass())
           || derivesFrom(inputClass, qix::ActivationState::getStaticClass());
}

qix::Class* ToPercentageLinkModifier::getOutputClass(qix::Class* /*inputClass*/)
{
    return qix::Percentage::getStaticClass();
}

bool ToPercentageLinkModifier::process(const qix::Object& input, const qix::Object* /*previousInput*/,
                                       qix::ObjectOwnedPointer& output)
{
    auto* percentage = qix::Object::castTo<qix::Number>(output.get());
    if (percentage == nullptr)
        return false;
    const double low = minimum.getValue();
    const double high = maximum.getValue();
    if (low == high)
    {
        percentage->setNumericValue(0.0);
        return true;
    }
    double v = 0.0;
    if (const auto* number = qix::Object::castTo<qix::Number>(&input))
        v = number->getNumericValue();
    else if (const auto* flag = qix::Object::castTo<qix::Boolean>(&input))
        v = flag->getValue() ? 1.0 : 0.0;
    else if (const auto* state = qix::Object::castTo<qix::ActivationState>(&input))
        v = state->getValue() == qix::ActivationState::active ? 1.0 : 0.0;
    percentage->setNumericValue(std::clamp((v - low) / (high - low), 0.0, 1.0));
    return true;
}

bool ToRealLinkModifier::acceptsInputClass(const qix::Class* inputClass)
{
    if (derivesFrom(inputClass, qix::Number::getStaticClass()))
        return true;
    const qix::Object* prototype =
        inputClass != nullptr ? const_cast<qix::Class*>(inputClass)->getPrototype() : nullptr;
    return prototype != nullptr && prototype->canAssignToClass(qix::Real::getStaticClass());
}

qix::Class* ToRealLinkModifier::getOutputClass(qix::Class* /*inputClass*/)
{
    return qix::Real::getStaticClass();
}

bool ToRealLinkModifier::process(const qix::Object& input, const qix::Object* /*previousInput*/,
                                 qix::ObjectOwnedPointer& output)
{
    qix::Object* real = output.get();
    if (real == nullptr)
        return false;
    const auto* number = qix::Object::castTo<qix::Number>(&input);
    if (auto* target = qix::Object::castTo<qix::Real>(real); number != nullptr && target != nullptr)
    {
        target->setValue(number->getNumericValue(), true);
        return true;
    }
    if (!input.canAssignTo(*real))
        return false;
    qix::ObjectConverters::getInstance().convert(input, *real);
    return true;
}

qix::Class* TrigLinkModifier::getOutputClass(qix::Class* /*inputClass*/)
{
    return qix::Trigger::getStaticClass();
}

bool TrigLinkModifier::process(const qix::Object& /*input*/, const qix::Object* /*previousInput*/,
                               qix::ObjectOwnedPointer& output)
{
    auto* trigger = qix::Object::castTo<qix::Trigger>(output.get());
    if (trigger == nullptr)
        return false;
    trigger->trigger();
    return true;
}
} // namespace kavel
