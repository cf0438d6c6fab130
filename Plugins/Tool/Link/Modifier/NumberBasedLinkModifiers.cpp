#include <Plugins/Tool/Link/Modifier/NumberBasedLinkModifiers.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Type/VectorMath.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/SuccessStatus.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// Writes a result made in a value of its own into the output: copied when
// the classes match, else converted.
void writeResult(const qix::Object& result, qix::Object& output)
{
    if (result.getClass() == output.getClass())
        result.copyTo(output);
    else
        qix::ObjectConverters::getInstance().convert(result, output);
}

bool checkDivisor(const qix::Real& divisor, qix::SuccessStatus& result)
{
    if (divisor.getValue() != 0.0)
        return true;
    result.setError("Cannot divide by 0");
    return false;
}
} // namespace

// --- the family's base ---------------------------------------------------------------------

bool NumberBasedLinkModifier::acceptsInputClass(const qix::Class* inputClass)
{
    if (inputClass == nullptr)
        return false;
    if (inputClass->inheritsFrom(qix::Number::getStaticClass()))
        return true;
    const qix::Object* prototype = const_cast<qix::Class*>(inputClass)->getPrototype();
    if (prototype == nullptr || !prototype->canAssignToClass(qix::Real::getStaticClass()))
        return false;
    const qix::Real real;
    return real.canAssignTo(*prototype);
}

bool NumberBasedLinkModifier::processSpecialValue(const qix::Object& /*input*/, qix::Object& /*outputValue*/,
                                                  qix::ObjectOwnedPointer& /*output*/)
{
    return false;
}

bool NumberBasedLinkModifier::process(const qix::Object& input, const qix::Object* /*previousInput*/,
                                      qix::ObjectOwnedPointer& output)
{
    qix::Object* outputValue = output.get();
    if (outputValue != nullptr && processSpecialValue(input, *outputValue, output))
        return true;
    if (const auto* number = qix::Object::castTo<qix::Number>(&input))
    {
        auto* target = qix::Object::castTo<qix::Number>(outputValue);
        if (target == nullptr)
            return false;
        double result = target->getNumericValue();
        const bool ok = computeNumber(number->getNumericValue(), result);
        if (ok)
            target->setNumericValue(target->constrain(result));
        return ok;
    }
    if (outputValue == nullptr)
        return false;
    qix::Real read;
    qix::ObjectConverters::getInstance().convert(input, read);
    double result = read.getValue();
    const bool ok = computeNumber(result, result);
    if (ok)
    {
        const qix::Real written(read.constrain(result));
        writeResult(written, *outputValue);
    }
    return ok;
}

bool NumberBasedLinkModifier::isOwnMember(const qix::Object* variable) const
{
    const qix::Class* base = NumberBasedLinkModifier::getStaticClass();
    const int first = base != nullptr ? base->getNumVariables() : getNumVariables();
    for (int i = first; i < getNumVariables(); ++i)
        if (getVariable(i) == variable)
            return true;
    return false;
}

void NumberBasedLinkModifier::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (isOwnMember(variable))
        requestLinkHostUpdate(*this);
    LinkModifier::variableChanged(variable, origin);
}

// --- offset ------------------------------------------------------------------------------------

bool OffsetLinkModifier::computeNumber(double input, double& result)
{
    lastInput = input;
    result = input + offset.getValue();
    return true;
}

void OffsetLinkModifier::variableChanged(qix::Object* variable, qix::Object* origin)
{
    // The complement acts on the rendering side alone, where the last input
    // is known; its edit of the offset comes back here as a change of it. A
    // count of fires loaded or copied with the modifier is no fire: it would
    // overwrite the offset stored beside it.
    if (variable == &complement && !hasFlag(BeingAssigned) && isRenderingServiceThread())
    {
        const qix::ScopedVolatileTransaction edit(this);
        offset.setValue(-lastInput, true);
    }
    else if (variable == &offset)
        requestLinkHostUpdate(*this);
    // Not the family's rule: a fired complement alone asks for nothing.
    LinkModifier::variableChanged(variable, origin);
}

// --- arithmetic ----------------------------------------------------------------------------------

bool MultiplyLinkModifier::computeNumber(double input, double& result)
{
    result = input * factor.getValue();
    return true;
}

bool DivideLinkModifier::computeNumber(double input, double& result)
{
    if (divisor.getValue() != 0.0)
        result = input / divisor.getValue();
    return true;
}

bool DivideLinkModifier::checkValidity(qix::SuccessStatus& result)
{
    return NumberBasedLinkModifier::checkValidity(result) && checkDivisor(divisor, result);
}

bool ModuloLinkModifier::computeNumber(double input, double& result)
{
    if (divisor.getValue() != 0.0)
        result = std::fmod(input, divisor.getValue());
    return true;
}

bool ModuloLinkModifier::checkValidity(qix::SuccessStatus& result)
{
    return NumberBasedLinkModifier::checkValidity(result) && checkDivisor(divisor, result);
}

bool InvertLinkModifier::acceptsInputClass(const qix::Class* inputClass)
{
    if (inputClass != nullptr
        && (inputClass == qix::Boolean::getStaticClass() || inputClass == qix::ActivationState::getStaticClass()))
        return true;
    return NumberBasedLinkModifier::acceptsInputClass(inputClass);
}

bool InvertLinkModifier::computeNumber(double input, double& result)
{
    result = input != 0.0 ? 1.0 / input : 0.0;
    return true;
}

bool InvertLinkModifier::processSpecialValue(const qix::Object& input, qix::Object& outputValue,
                                             qix::ObjectOwnedPointer& /*output*/)
{
    if (const auto* percentage = qix::Object::castTo<qix::Percentage>(&input))
    {
        const qix::Percentage complement(std::clamp(1.0 - percentage->getValue(), 0.0, 1.0));
        writeResult(complement, outputValue);
        return true;
    }
    if (const auto* flag = qix::Object::castTo<qix::Boolean>(&input))
    {
        const qix::Boolean negation(!flag->getValue());
        writeResult(negation, outputValue);
        return true;
    }
    if (const auto* state = qix::Object::castTo<qix::ActivationState>(&input))
    {
        const qix::ActivationState flipped(state->getValue() == qix::ActivationState::inactive
                                               ? qix::ActivationState::active
                                               : qix::ActivationState::inactive);
        writeResult(flipped, outputValue);
        return true;
    }
    return false;
}

bool InvertLinkModifier::onActivate()
{
    requestLinkHostUpdate(*this);
    return true;
}

void InvertLinkModifier::onDeactivate()
{
    requestLinkHostUpdate(*this);
}

bool FloorLinkModifier::computeNumber(double input, double& result)
{
    // Truncated in double precision: a quotient beyond the 32-bit range keeps
    // its value instead of overflowing an integer.
    if (radix.getValue() != 0.0)
        result = std::trunc(input / radix.getValue()) * radix.getValue();
    return true;
}

bool PowerLinkModifier::computeNumber(double input, double& result)
{
    result = std::pow(input, power.getValue());
    return true;
}

bool AbsoluteLinkModifier::computeNumber(double input, double& result)
{
    result = std::abs(input);
    return true;
}

bool AbsoluteLinkModifier::onActivate()
{
    requestLinkHostUpdate(*this);
    return true;
}

void AbsoluteLinkModifier::onDeactivate()
{
    requestLinkHostUpdate(*this);
}

// --- ranges ---------------------------------------------------------------------------------------

bool MinimumLinkModifier::computeNumber(double input, double& result)
{
    result = std::min(input, value.getValue());
    return true;
}

bool MaximumLinkModifier::computeNumber(double input, double& result)
{
    result = std::max(input, value.getValue());
    return true;
}

bool ClampLinkModifier::computeNumber(double input, double& result)
{
    result = input < min.getValue() ? min.getValue() : std::min(max.getValue(), input);
    return true;
}

RemapLinkModifier::RemapLinkModifier()
    : inputRange(qix::Real::getStaticClass(), 0.5, 1.0, 0.0, 1.0),
      outputRange(qix::Real::getStaticClass(), 0.5, 1.0, 0.0, 1.0)
{
}

bool RemapLinkModifier::computeNumber(double input, double& result)
{
    const double begin = inputRange.getBeginValue();
    const double end = inputRange.getEndValue();
    // A range of no width has no slope: the result stays as it was, as for
    // a divisor of 0.
    if (begin == end)
        return true;
    result = remapLinear(input, begin, end, outputRange.getBeginValue(), outputRange.getEndValue());
    return true;
}
} // namespace kavel
