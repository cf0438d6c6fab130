#pragma once

#include <KavelSDK/Animation/AnimationPlayParameters.h>

#include <qix/containers/ObjectOption.h>

namespace kavel
{
// The direction a cue plays in; the ping-pongs turn at each bound.
class CuePlayMode : public qix::Enumeration
{
public:
    enum : int32_t
    {
        forward = 0,
        backward = 1,
        pingPong = 2,
        reversePingPong = 3
    };

    QIX_ENUMERATION(CuePlayMode, .elements = {{"forward", forward},
                                              {"backward", backward},
                                              {"pingPong", pingPong},
                                              {"reversePingPong", reversePingPong}})
};

// How a cue transport's position moves: between the in and out points, at
// which speed, in which direction, and whether it wraps or bounces at the
// bounds instead of ending there.
class CuePlayParameters : public AnimationPlayParameters
{
public:
    qix::Boolean automateTransport{true};
    qix::Option<qix::Seconds> in;
    qix::Option<qix::Seconds> out;
    qix::Seconds targetLength;
    qix::Real speed{1.0};
    CuePlayMode playMode{CuePlayMode::forward};
    qix::Boolean looping;
    qix::Percentage offset;
    qix::Boolean playModeSecondState;

    double getIn() const noexcept { return in.getValue()->getValue(); }
    double getOut() const noexcept { return out.getValue()->getValue(); }

    // The speed, negative while the play goes backwards.
    double getSignedSpeed() const;
    // The position dt seconds after `position`; changes nothing.
    double computePosition(double position, double dt, bool& ended, bool& bounced) const;
    double computePosition(double position, double dt) const;
    // As computePosition, then turns a ping-pong round when it bounced.
    double advance(double position, double dt, bool& ended);

    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool isVariableVisible(const qix::Object* variable) const override;
    // Looping needs a known end: only the parameters of a cue of finite length loop.
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isTransactionUnit() const override { return true; }

    QIX_CLASS(CuePlayParameters, AnimationPlayParameters,
              .members = {{QIX_MEMBER(automateTransport), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(in)},
                          {QIX_MEMBER(out)},
                          {QIX_MEMBER(targetLength), .readOnly = true},
                          {QIX_MEMBER(speed), .attributes = {{"default", "1.0"}}},
                          {QIX_MEMBER(playMode), .attributes = {{"default", "\"forward\""}}},
                          {QIX_MEMBER(looping), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(offset)},
                          {QIX_MEMBER(playModeSecondState), .readOnly = true,
                           .attributes = {{"default", "False"}, {"advanced", "True"}}}})

private:
    void setSeconds(qix::ObjectOption& option, double value);
};
} // namespace kavel
