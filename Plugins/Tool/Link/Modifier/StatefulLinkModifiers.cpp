#include <Plugins/Tool/Link/Modifier/StatefulLinkModifiers.h>

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Type/NumberAccess.h>

#include <qix/values/Number.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
void setOption(qix::ObjectOption& option, bool enabled, double value)
{
    option.setEnabled(enabled, false);
    setNumber(option.getValue(), value, false);
}

// The number of the option's value, 0 when it holds none.
double optionValue(const qix::ObjectOption& option)
{
    return getNumber(option.getValue());
}
} // namespace

// --- the shared base -----------------------------------------------------------------------

DynamicLinkModifier::DynamicLinkModifier()
{
    setOption(bypassModifierAboveDelta, false, 1.0);
}

bool DynamicLinkModifier::acceptsInputClass(const qix::Class* inputClass)
{
    return inputClass != nullptr && inputClass->inheritsFrom(qix::Number::getStaticClass());
}

double DynamicLinkModifier::getDeltaTime() const
{
    const FrameInformation* frame = getFrameInformation();
    return frame != nullptr ? frame->deltaTime.getValue() : 0.0;
}

bool DynamicLinkModifier::process(const qix::Object& input, const qix::Object* previousInput,
                                  qix::ObjectOwnedPointer& output)
{
    const double dt = getDeltaTime();
    if (dt == 0.0)
        return true;
    const auto* inputNumber = qix::Object::castTo<qix::Number>(&input);
    auto* outputNumber = qix::Object::castTo<qix::Number>(output.get());
    if (inputNumber == nullptr || outputNumber == nullptr)
        return true;
    const auto* previousNumber = qix::Object::castTo<qix::Number>(previousInput);
    const double x = inputNumber->getNumericValue();
    const double prev = previousNumber != nullptr ? previousNumber->getNumericValue() : 0.0;
    const double cur = outputNumber->getNumericValue();
    if (bypassModifierAboveDelta.isEnabled() && std::abs(prev - x) > optionValue(bypassModifierAboveDelta))
    {
        outputNumber->setNumericValue(cur + (x - prev));
        return true;
    }
    const std::optional<double> previous = previousNumber != nullptr ? std::optional<double>(prev) : std::nullopt;
    outputNumber->setNumericValue(computeDynamic(x, previous, cur, dt));
    return true;
}

void DynamicLinkModifier::update(const FrameInformation& frame)
{
    LinkModifier::update(frame);
    requestLinkHostUpdate(*this);
}

// --- derivative ----------------------------------------------------------------------------

qix::Class* DerivativeLinkModifier::getOutputClass(qix::Class* /*inputClass*/)
{
    return qix::Real::getStaticClass();
}

double DerivativeLinkModifier::computeDynamic(double x, std::optional<double> previous,
                                              std::optional<double> /*current*/, double dt)
{
    if (!previous)
        return 0.0;
    return (x - *previous) * gain.getValue() / dt;
}

// --- smooth ----------------------------------------------------------------------------------

double SmoothLinkModifier::computeDynamic(double x, std::optional<double> /*previous*/, std::optional<double> current,
                                          double dt)
{
    if (!current)
        return 0.0;
    const double c = *current;
    const double s = x >= c ? positiveSpeed.getValue() : negativeSpeed.getValue();
    return c + std::min(1.0, dt * s) * (x - c);
}

// --- bounce ----------------------------------------------------------------------------------

double BounceLinkModifier::computeDynamic(double x, std::optional<double> /*previous*/, std::optional<double> current,
                                          double dt)
{
    if (!current)
        return 0.0;
    const double c = *current;
    velocity += ((x - c) * speed.getValue() - velocity) * dt * adaptationSpeed.getValue();
    return c + velocity;
}

// --- inertia ---------------------------------------------------------------------------------

double InertiaLinkModifier::computeDynamic(double x, std::optional<double> /*previous*/,
                                           std::optional<double> /*current*/, double dt)
{
    const double diff = x - position;
    if (diff == 0.0)
    {
        currentSpeed.setValue(0.0, true);
        position = x;
        return x;
    }
    const double d = std::abs(diff);
    const double a = acceleration.getValue();
    if (a > 0.0)
    {
        const double speedNow = std::abs(currentSpeed.getValue());
        const double g = std::min(a * dt + speedNow, maxSpeed.getValue());
        // Within the braking distance the speed comes down.
        const double m = g * g / a >= d ? speedNow - a * dt : g;
        currentSpeed.setValue(m * diff / d, true);
    }
    const double step = dt * currentSpeed.getValue();
    if (std::abs(step) >= d)
    {
        position = x;
        currentSpeed.setValue(0.0, true);
        return x;
    }
    position += step;
    return position;
}

// --- extrapolate -----------------------------------------------------------------------------

ExtrapolateLinkModifier::ExtrapolateLinkModifier()
{
    setOption(speed, false, 0.0);
    setOption(smoothDeltaTime, true, 0.5);
}

double ExtrapolateLinkModifier::computeDynamic(double x, std::optional<double> previous,
                                               std::optional<double> /*current*/, double dt)
{
    const double q = optionValue(smoothDeltaTime);
    const double s = smoothedDeltaTime.getValue();
    smoothedDeltaTime.setValue(s + (1.0 - q) * (dt - s) * dt, true);
    double duration = smoothedDeltaTime.getValue();
    if (!smoothDeltaTime.isEnabled())
    {
        smoothedDeltaTime.setValue(dt, true);
        duration = dt;
    }
    double delta = previous ? x - *previous : 0.0;
    if (speed.isEnabled())
        delta = optionValue(speed);
    else
        setNumber(speed.getValue(), delta, true);
    if (!useDeltaTime.getValue())
        duration = 1.0;
    return x + duration * delta * extrapolationDuration.getValue();
}

bool ExtrapolateLinkModifier::declareVariableDependencies(const qix::Object* variable,
                                                          qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &smoothedDeltaTime)
        return false;
    return DynamicLinkModifier::declareVariableDependencies(variable, declarator);
}

// --- interpret speed -------------------------------------------------------------------------

bool InterpretSpeedLinkModifier::acceptsInputClass(const qix::Class* inputClass)
{
    return inputClass != nullptr && inputClass->inheritsFrom(ObjectAndSpeed::getStaticClass());
}

bool InterpretSpeedLinkModifier::process(const qix::Object& input, const qix::Object* /*previousInput*/,
                                         qix::ObjectOwnedPointer& output)
{
    const auto* sample = dynamic_cast<const ObjectAndSpeed*>(&input);
    if (sample == nullptr)
        return false;
    qix::Object* target = output.get();
    if (auto* withSpeed = dynamic_cast<ObjectAndSpeed*>(target))
        target = withSpeed->getValue();
    if (target == nullptr)
        return false;
    if (lastSample.get() == nullptr || !sample->equals(*lastSample))
    {
        if (hasSample && lastSample.get() != nullptr)
        {
            previousSample = dynamic_cast<ObjectAndSpeed*>(lastSample->clone());
            hasPreviousSample = previousSample.get() != nullptr;
        }
        lastSample = dynamic_cast<ObjectAndSpeed*>(sample->clone());
        sampleInterval = elapsed;
        hasSample = lastSample.get() != nullptr;
        elapsed = 0.0;
    }
    if (lastSample.get() == nullptr)
        return false;
    if (hasPreviousSample && previousSample.get() != nullptr && smoothingTime.getValue() > 0.0)
        blendTrajectories(sampleInterval, elapsed, *previousSample, *lastSample, *target);
    else
        lastSample->extrapolate(elapsed, *target);
    const FrameInformation* frame = getFrameInformation();
    elapsed += frame != nullptr ? frame->deltaTime.getValue() : 0.0;
    return true;
}

void InterpretSpeedLinkModifier::blendTrajectories(double interval, double elapsedTime, const ObjectAndSpeed& previous,
                                                   const ObjectAndSpeed& last, qix::Object& target) const
{
    const qix::Object* previousValue = previous.getValue();
    if (previousValue == nullptr)
        return last.extrapolate(elapsedTime, target);
    // Where the previous trajectory is now.
    const qix::Ref<qix::Object> other(previousValue->getClass()->createObject());
    if (other.get() == nullptr)
        return last.extrapolate(elapsedTime, target);
    previous.extrapolate(interval + elapsedTime, *other);
    last.extrapolate(elapsedTime, target);

    // Angles go the short way round from one trajectory to the other.
    if (auto* angle = qix::Object::castTo<qix::Angle>(other.get()))
    {
        constexpr double twoPi = 6.283185307179586;
        constexpr double fourPi = 12.566370614359172;
        constexpr double pi = 3.141592653589793;
        const double a = std::fmod(angle->getValue(), fourPi);
        const double l = std::fmod(getNumber(last.getValue()), fourPi);
        const double speedProduct = getNumber(last.getSpeed()) * getNumber(previous.getSpeed());
        if (std::abs(l - a) > pi && !std::signbit(speedProduct))
            angle->setValue(a < pi ? a + twoPi : a - twoPi, false);
    }

    const double w = std::min(elapsedTime / smoothingTime.getValue(), 1.0);
    const int count = std::min(target.getNumNumericComponents(), other->getNumNumericComponents());
    for (int i = 0; i < count; ++i)
    {
        qix::Object* component = target.getNumericComponent(i);
        setNumber(component, getNumber(component) * w + getNumber(other->getNumericComponent(i)) * (1.0 - w), true);
    }
}

bool InterpretSpeedLinkModifier::onActivate()
{
    elapsed = 0.0;
    sampleInterval = 0.0;
    if (lastSample.get() != nullptr)
        lastSample->reset();
    if (previousSample.get() != nullptr)
        previousSample->reset();
    hasSample = false;
    hasPreviousSample = false;
    return LinkModifier::onActivate();
}

void InterpretSpeedLinkModifier::update(const FrameInformation& frame)
{
    LinkModifier::update(frame);
    requestLinkHostUpdate(*this);
}
} // namespace kavel
