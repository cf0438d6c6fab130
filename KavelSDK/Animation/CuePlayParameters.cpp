#include <KavelSDK/Animation/CuePlayParameters.h>

#include <KavelSDK/Animation/Animation.h>

#include <qix/core/ScopedAssignment.h>
#include <qix/state/TransactionBuilder.h>

#include <algorithm>

namespace kavel
{
double CuePlayParameters::getSignedSpeed() const
{
    const double v = speed.getValue();
    const bool secondHalf = playModeSecondState.getValue();
    switch (playMode.getValue())
    {
        case CuePlayMode::backward: return -v;
        case CuePlayMode::pingPong: return secondHalf ? -v : v;
        case CuePlayMode::reversePingPong: return secondHalf ? v : -v;
        default: return v;
    }
}

double CuePlayParameters::computePosition(double position, double dt, bool& ended, bool& bounced) const
{
    ended = false;
    bounced = false;
    const double lower = getIn();
    const double upper = getOut();
    const int64_t mode = playMode.getValue();
    const bool pingPong = mode == CuePlayMode::pingPong || mode == CuePlayMode::reversePingPong;
    const bool loops = looping.getValue();
    // A ping-pong without looping bounces in its first half only.
    const bool reflects = pingPong && (loops || !playModeSecondState.getValue());
    double p = position < lower ? lower : std::min(position, upper);
    p += getSignedSpeed() * dt;
    if (p > upper)
    {
        bounced = pingPong;
        if (reflects)
            return 2.0 * upper - p;
        if (!pingPong && loops)
            return lower;
        ended = true;
        return upper;
    }
    if (p < lower)
    {
        bounced = pingPong;
        if (reflects)
            return 2.0 * lower - p;
        if (!pingPong && loops)
            return upper;
        ended = true;
        return lower;
    }
    return p;
}

double CuePlayParameters::computePosition(double position, double dt) const
{
    bool ended = false;
    bool bounced = false;
    return computePosition(position, dt, ended, bounced);
}

double CuePlayParameters::advance(double position, double dt, bool& ended)
{
    bool bounced = false;
    const double p = computePosition(position, dt, ended, bounced);
    if (bounced)
    {
        const qix::ScopedVolatileTransaction volatileEdit(&playModeSecondState);
        playModeSecondState.setValue(!playModeSecondState.getValue(), true);
    }
    return p;
}

void CuePlayParameters::setSeconds(qix::ObjectOption& option, double value)
{
    const qix::ScopedVolatileTransaction volatileEdit(&option);
    static_cast<qix::Seconds*>(option.getValue())->setValue(std::max(value, 0.0), true);
}

void CuePlayParameters::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (!hasFlag(BeingAssigned))
    {
        // The rules' own writes are not reacted to.
        const qix::ScopedAssignment assigning(*this);
        const double length = targetLength.getValue();
        if (origin == in.getValue())
        {
            if (getIn() < 0.0)
                setSeconds(in, 0.0);
            if (length != 0.0 && getIn() > length)
                setSeconds(in, length);
            if (getIn() > getOut())
                setSeconds(in, getOut());
        }
        else if (origin == out.getValue())
        {
            if (getOut() < 0.0)
                setSeconds(out, 0.0);
            if (length != 0.0 && getOut() > length)
                setSeconds(out, length);
            if (getIn() > getOut())
                setSeconds(out, getIn());
        }
        else if (origin == &out.enabled)
        {
            if (!out.isEnabled() && length != 0.0)
                setSeconds(out, length);
        }
        else if (origin == &in.enabled)
        {
            if (!in.isEnabled())
                setSeconds(in, 0.0);
        }
        else if (variable == &targetLength)
        {
            if ((!out.isEnabled() || getOut() == 0.0) && length != 0.0)
                setSeconds(out, length);
        }
    }
    AnimationPlayParameters::variableChanged(variable, origin);
}

bool CuePlayParameters::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &automateTransport)
        return false;
    // A cue's play parameters show their launch settings even inside another
    // animation.
    return qix::Object::isVariableVisible(variable);
}
bool CuePlayParameters::declareVariableDependencies(const qix::Object* variable,
                                                    qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &looping)
    {
        const auto* cue = dynamic_cast<const Cue*>(getOwner());
        return cue != nullptr && cue->hasFiniteLength(declarator);
    }
    return AnimationPlayParameters::declareVariableDependencies(variable, declarator);
}
} // namespace kavel
