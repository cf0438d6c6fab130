#include <KavelSDK/Animation/Footage.h>

#include <KavelSDK/Animation/Animation.h>
#include <KavelSDK/Animation/ElementAutomationTarget.h>

#include <qix/state/TransactionBuilder.h>

#include <algorithm>
#include <cmath>

namespace kavel
{
namespace
{
// The members other than the switch are edited only while it is on.
bool dependsOnSwitch(const qix::Object* variable, const qix::Boolean& automate,
                     qix::VariableDependenciesDeclarator& declarator)
{
    if (variable == &automate)
        return true;
    declarator.declare(const_cast<qix::Boolean*>(&automate));
    return automate.getValue();
}

// Writes a state only when it differs.
void writeState(qix::ActivationState& state, int64_t value)
{
    state.setValue(value);
}

// Before the span (ready) or after it (finalized): the window on this side
// unloads the element, else one on the other side keeps it loaded; the edge
// on this side switches it off, else the other one's switches it on.
void writeOutsideSpan(bool windowHere, bool windowThere, bool edgeHere, bool edgeThere,
                      qix::ActivationState& loadingState, qix::ActivationState& activationState)
{
    constexpr int64_t on = qix::ActivationState::active;
    constexpr int64_t off = qix::ActivationState::inactive;
    if (windowHere)
        writeState(loadingState, off);
    else if (windowThere)
        writeState(loadingState, on);
    if (edgeHere)
        writeState(activationState, off);
    else if (edgeThere)
        writeState(activationState, on);
}

// A variable's editability follows whether the target has the variable it drives.
bool dependsOnTargetVariable(const qix::ObjectWeakPointer& pointer, qix::VariableDependenciesDeclarator& declarator)
{
    declarator.declare(const_cast<qix::ObjectWeakPointer*>(&pointer));
    return pointer.get() != nullptr;
}

void setSecondsOption(qix::Option<qix::Seconds>& option, double value)
{
    option.getValue()->setValue(value, true);
}
} // namespace

double OpacityEaseParameters::evaluate(double x) const
{
    if (x < 0.0)
        return 0.0;
    const double total = length.getValue();
    if (x >= total)
        return 1.0;
    const double v = x / total;
    const FunctionShape* curve = shape.get();
    return curve != nullptr ? curve->evaluate(v) : v;
}

double FootageIntensity::compute(double t, double length) const
{
    const double base = t >= 0.0 && t <= length ? 1.0 : 0.0;
    const double out = fadeOut.isEnabled() ? fadeOut.getValue()->evaluate(length - t) : base;
    const double in = fadeIn.isEnabled() ? fadeIn.getValue()->evaluate(t) : base;
    const double low = minimum.getValue();
    return std::min(in, out) * (maximum.getValue() - low) + low;
}

void FootageIntensity::collectKeyTimes(double length, std::set<double>& times) const
{
    times.insert(0.0);
    if (fadeIn.isEnabled())
        if (const double a = fadeIn.getValue()->length.getValue(); a < length)
            times.insert(a);
    if (fadeOut.isEnabled())
        if (const double a = fadeOut.getValue()->length.getValue(); a < length)
            times.insert(length - a);
    times.insert(length);
}

qix::Object* FootageIntensity::getVariableByName(const juce::String& name) const
{
    if (name == "level")
        return const_cast<qix::Percentage*>(&maximum);
    return Object::getVariableByName(name);
}

bool FootageIntensity::declareVariableDependencies(const qix::Object* variable,
                                                   qix::VariableDependenciesDeclarator& declarator) const
{
    return dependsOnSwitch(variable, automateIntensity, declarator)
           && Object::declareVariableDependencies(variable, declarator);
}

FootageActivation::FootageActivation()
{
    // Either window is a second long once it is switched on.
    preload.getValue()->setValue(1.0, false);
    unload.getValue()->setValue(1.0, false);
}

double FootageActivation::getPreloadWindow() const
{
    return automateActivation.getValue() && preload.isEnabled() ? preload.getValue()->getValue() : 0.0;
}

double FootageActivation::getUnloadWindow() const
{
    return automateActivation.getValue() && unload.isEnabled() ? unload.getValue()->getValue() : 0.0;
}

void FootageActivation::compute(int64_t phase, double t, double length, qix::ActivationState& loadingState,
                                qix::ActivationState& activationState) const
{
    constexpr int64_t on = qix::ActivationState::active;
    constexpr int64_t off = qix::ActivationState::inactive;
    const bool preloads = preload.isEnabled();
    const bool unloads = unload.isEnabled();
    const bool activates = activate.getValue();
    const bool deactivates = deactivate.getValue();
    if (phase == AnimationState::ready)
    {
        writeOutsideSpan(preloads, unloads, activates, deactivates, loadingState, activationState);
        return;
    }
    if (phase == AnimationState::finalized)
    {
        writeOutsideSpan(unloads, preloads, deactivates, activates, loadingState, activationState);
        return;
    }
    // Playing or paused: loaded from the start of the preload window on.
    if (preloads)
        writeState(loadingState, on);
    if (t < 0.0)
    {
        if (activates)
            writeState(activationState, off);
    }
    else if (t < length)
    {
        if (activates)
            writeState(activationState, on);
    }
    else if (deactivates)
        writeState(activationState, off);
}

bool FootageActivation::declareVariableDependencies(const qix::Object* variable,
                                                    qix::VariableDependenciesDeclarator& declarator) const
{
    return dependsOnSwitch(variable, automateActivation, declarator)
           && Object::declareVariableDependencies(variable, declarator);
}

FootagePosition::~FootagePosition()
{
    unobserveAll();
}

double FootagePosition::getNaturalLength() const
{
    const double s = speed.getValue();
    const double lower = getIn();
    const double upper = getOut();
    if (s == 0.0 || lower == upper)
        return 0.0;
    if (upper == CueTransport::endless)
        return CueTransport::endless;
    const double once = (upper - lower) / s;
    const int64_t mode = playMode.getValue();
    return mode == CuePlayMode::pingPong || mode == CuePlayMode::reversePingPong ? 2.0 * once : once;
}

double FootagePosition::getPhase(double t) const
{
    const double shift = offset.getValue();
    if (t < 0.0)
        return shift;
    const double natural = getNaturalLength();
    if (natural == 0.0)
        return shift;
    const double v = t / natural + shift;
    return looping.getValue() ? v - std::trunc(v) : std::min(1.0, v);
}

namespace
{
// Where the play stands in the range for a phase x, by play mode.
double shapeOfPlayMode(int64_t mode, double x)
{
    switch (mode)
    {
        case CuePlayMode::forward: return x;
        case CuePlayMode::backward: return 1.0 - x;
        case CuePlayMode::pingPong: return x < 0.5 ? 2.0 * x : 2.0 * (1.0 - x);
        case CuePlayMode::reversePingPong: return x < 0.5 ? 1.0 - 2.0 * x : 1.0 - 2.0 * (1.0 - x);
        default: return 0.0;
    }
}
} // namespace

double FootagePosition::compute(double t, double length) const
{
    const double lower = getIn();
    const double upper = getOut();
    // Content without an end plays on linearly.
    if (upper == CueTransport::endless)
        return t * speed.getValue() + lower;
    double y = shapeOfPlayMode(playMode.getValue(), getPhase(clampToSpan(t, length)));
    if (const FunctionShape* curve = shape.get())
        y = curve->evaluate(y);
    return lower + (upper - lower) * y;
}

double FootagePosition::getSpeedFactor(double t, double length) const
{
    const double x = getPhase(clampToSpan(t, length));
    const double s = speed.getValue();
    switch (playMode.getValue())
    {
        case CuePlayMode::forward: return s;
        case CuePlayMode::backward: return -s;
        case CuePlayMode::pingPong: return x < 0.5 ? s : -s;
        case CuePlayMode::reversePingPong: return x < 0.5 ? -s : s;
        default: return 0.0;
    }
}

void FootagePosition::collectKeyTimes(double length, std::set<double>& times) const
{
    const double natural = getNaturalLength();
    const int64_t mode = playMode.getValue();
    const double d = mode == CuePlayMode::pingPong || mode == CuePlayMode::reversePingPong ? natural / 2.0 : natural;
    times.insert(0.0);
    double f = 0.0;
    const double shift = offset.getValue();
    // Content that does not move forward has no period to mark.
    if (!(d > 0.0))
    {
        times.insert(length);
        return;
    }
    if (shift != 0.0)
        if (const double first = d - std::fmod(shift * natural, d); first != 0.0)
        {
            f = first;
            if (length >= f)
                times.insert(f);
        }
    if (looping.getValue())
        for (int k = 0; k < 1000; ++k)
        {
            if (f + d > length)
                break;
            f += d;
            times.insert(f);
        }
    if (f != length)
        times.insert(length);
}

bool FootagePosition::isLengthFree() const
{
    if (!automateTransport.getValue() || looping.getValue() || speed.getValue() == 0.0)
        return true;
    const auto* target =
        castTo<ElementAutomationTarget>(findAncestorVariable("target", ElementAutomationTarget::getStaticClass()));
    return target == nullptr || target->transport.get() == nullptr;
}

qix::Object* FootagePosition::getVariableByName(const juce::String& name) const
{
    if (name == "shift")
        return const_cast<qix::Percentage*>(&offset);
    return CuePlayParameters::getVariableByName(name);
}

void FootagePosition::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &targetTransport)
    {
        // Follows the length of the driven transport only.
        unobserveAllExcept(getFollowedIntensity());
        CueTransport* driven = targetTransport.get();
        if (driven != nullptr)
            observe(&driven->length, false);
        targetLength.setValue(driven != nullptr ? driven->length.getValue() : 0.0, true);
    }
    CuePlayParameters::variableChanged(variable, origin);
}

void FootagePosition::objectChanged(qix::Object* observed, qix::Object* origin)
{
    if (const CueTransport* driven = targetTransport.get(); driven != nullptr && observed == &driven->length)
    {
        targetLength.setValue(driven->length.getValue(), true);
        return;
    }
    CuePlayParameters::objectChanged(observed, origin);
}

bool FootagePosition::declareVariableDependencies(const qix::Object* variable,
                                                  qix::VariableDependenciesDeclarator& declarator) const
{
    // Footage loops over its own span, whatever holds it: the cues' rule on
    // looping does not apply.
    const bool editable = variable == &looping
                              ? AnimationPlayParameters::declareVariableDependencies(variable, declarator)
                              : CuePlayParameters::declareVariableDependencies(variable, declarator);
    return dependsOnSwitch(variable, automateTransport, declarator) && editable;
}

bool FootagePosition::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &launchMode || variable == &deactivateAtEnd || variable == &resetAtPreload
        || variable == &targetTransport)
        return false;
    if (variable == &automateTransport)
        return Object::isVariableVisible(variable);
    return CuePlayParameters::isVariableVisible(variable);
}

ElementAutomationTarget* Footage::findTarget() const
{
    return castTo<ElementAutomationTarget>(findAncestorVariable("target", ElementAutomationTarget::getStaticClass()));
}

void Footage::apply(double t, double length, int64_t phase, CueTransportLookAhead* lookAhead,
                    const ElementAutomationTarget& target, int frameNumber)
{
    qix::ActivationState* loadingState = target.loading.get();
    qix::ActivationState* activationState = target.activation.get();
    if (activation.automateActivation.getValue() && loadingState != nullptr && activationState != nullptr)
    {
        const qix::ScopedVolatileTransaction volatileEdit(activationState);
        activation.compute(phase, t, length, *loadingState, *activationState);
    }
    const double u = clampToSpan(t, length);
    if (qix::Percentage* level = target.intensity.get(); level != nullptr && intensity.automateIntensity.getValue())
    {
        const qix::ScopedVolatileTransaction volatileEdit(level);
        level->setValue(std::clamp(intensity.compute(u, length), 0.0, 1.0), true);
    }
    if (CueTransport* driven = target.transport.get(); driven != nullptr && position.automateTransport.getValue())
        driven->drive(phase, position.compute(u, length), lookAhead, frameNumber);
}

void Footage::split(double t, double length, Footage& second)
{
    if (!(t < length))
        return;
    copyTo(second);
    if (t <= 0.0)
        return;
    activation.unload.setEnabled(false);
    second.activation.preload.setEnabled(false);
    if (!activation.deactivate.getValue())
        second.activation.activate.setValue(false, true);
    intensity.fadeOut.setEnabled(false);
    second.intensity.fadeIn.setEnabled(false);

    const double c = position.compute(t, length);
    const bool plain = position.playMode.getValue() == CuePlayMode::forward && !position.looping.getValue()
                       && position.offset.getValue() == 0.0;
    if (plain)
    {
        setSecondsOption(position.out, c);
        // The first part stops at the cut unless that is the content's end anyway.
        if (c != position.targetLength.getValue())
            position.out.setEnabled(true);
    }
    second.position.offset.setValue(std::clamp(position.getPhase(t), 0.0, 1.0), true);
    if (plain)
    {
        setSecondsOption(second.position.in, c);
        second.position.in.setEnabled(c != 0.0);
        second.position.offset.setValue(0.0, true);
    }
}

bool Footage::declareVariableDependencies(const qix::Object* variable,
                                          qix::VariableDependenciesDeclarator& declarator) const
{
    if (const ElementAutomationTarget* target = findTarget())
    {
        if (variable == &position && !dependsOnTargetVariable(target->transport, declarator))
            return false;
        if (variable == &intensity && !dependsOnTargetVariable(target->intensity, declarator))
            return false;
        if (variable == &activation && !dependsOnTargetVariable(target->activation, declarator))
            return false;
    }
    return Object::declareVariableDependencies(variable, declarator);
}

bool Footage::isVariableVisible(const qix::Object* variable) const
{
    if (const ElementAutomationTarget* target = findTarget())
    {
        if (variable == &intensity)
            return target->intensity.get() != nullptr;
        if (variable == &activation)
            return castTo<Cue>(target->element.get()) == nullptr;
        if (variable == &position)
            return target->transport.get() != nullptr || position.automateTransport.getValue();
    }
    return Object::isVariableVisible(variable);
}
} // namespace kavel
