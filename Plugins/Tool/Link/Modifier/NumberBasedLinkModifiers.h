#pragma once

#include <KavelSDK/Tool/Link.h>
#include <KavelSDK/Type/Interval.h>

#include <qix/values/Real.h>
#include <qix/values/Trigger.h>

namespace kavel
{
// A modifier that computes a number from a number. Number inputs write into
// the output's number, which starts at the output's current value, so an
// operation that produces nothing keeps what the consumer held; other inputs
// are read as a Real, start the result at their own value and are written
// back through a Real. The result is limited to the output class's range.
class NumberBasedLinkModifier : public LinkModifier
{
public:
    // Numbers, and the classes that read and write as a Real.
    bool acceptsInputClass(const qix::Class* inputClass) override;
    qix::Class* getOutputClass(qix::Class* inputClass) override { return inputClass; }
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    // The operation: `result` arrives holding the starting value and is
    // overwritten only when the operation produces one; false stops the value.
    virtual bool computeNumber(double input, double& result) = 0;
    // An input the number path does not handle, written into `outputValue`;
    // false lets the number path run.
    virtual bool processSpecialValue(const qix::Object& input, qix::Object& outputValue,
                                     qix::ObjectOwnedPointer& output);

    // A change of a member the concrete class declares runs the link again.
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

protected:
    bool isOwnMember(const qix::Object* variable) const;

    QIX_CLASS(NumberBasedLinkModifier, LinkModifier, .abstract = true)
};

// Adds `offset`. Firing `complement` on the rendering side makes the offset
// cancel the last input, in an edit that is no undo step.
class OffsetLinkModifier : public NumberBasedLinkModifier
{
public:
    qix::Real offset;
    qix::Trigger complement;

    bool computeNumber(double input, double& result) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    double getLastInput() const noexcept { return lastInput; }

private:
    double lastInput = 0.0;

    QIX_CLASS(OffsetLinkModifier, NumberBasedLinkModifier,
              .attributes = {{"mainValue", "\"offset\""}, {"secondValue", "\"complement\""}},
              .members = {{QIX_MEMBER(offset)}, {QIX_MEMBER(complement)}})
};

class MultiplyLinkModifier : public NumberBasedLinkModifier
{
public:
    qix::Real factor{1.0};

    bool computeNumber(double input, double& result) override;

    QIX_CLASS(MultiplyLinkModifier, NumberBasedLinkModifier, .attributes = {{"mainValue", "\"factor\""}},
              .members = {{QIX_MEMBER(factor), .attributes = {{"default", "1.0"}}}})
};

// A divisor of 0 leaves the result as it was, and the check reports it.
class DivideLinkModifier : public NumberBasedLinkModifier
{
public:
    qix::Real divisor{1.0};

    bool computeNumber(double input, double& result) override;
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(DivideLinkModifier, NumberBasedLinkModifier, .attributes = {{"mainValue", "\"divisor\""}},
              .members = {{QIX_MEMBER(divisor), .attributes = {{"default", "1.0"}}}})
};

// The remainder with the sign of the input; a divisor of 0 leaves the result
// as it was, and the check reports it.
class ModuloLinkModifier : public NumberBasedLinkModifier
{
public:
    qix::Real divisor{1.0};

    bool computeNumber(double input, double& result) override;
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(ModuloLinkModifier, NumberBasedLinkModifier, .attributes = {{"mainValue", "\"divisor\""}},
              .members = {{QIX_MEMBER(divisor), .attributes = {{"default", "1.0"}}}})
};

// 1 ÷ x (0 for 0); a percentage gives its complement, a Boolean its
// negation, an activation state "active" for "inactive" and "inactive"
// otherwise.
class InvertLinkModifier : public NumberBasedLinkModifier
{
public:
    bool acceptsInputClass(const qix::Class* inputClass) override;
    bool computeNumber(double input, double& result) override;
    bool processSpecialValue(const qix::Object& input, qix::Object& outputValue,
                             qix::ObjectOwnedPointer& output) override;
    bool onActivate() override;
    void onDeactivate() override;

    QIX_CLASS(InvertLinkModifier, NumberBasedLinkModifier)
};

// Rounds toward zero to a multiple of `radix`; a radix of 0 leaves the
// result as it was.
class FloorLinkModifier : public NumberBasedLinkModifier
{
public:
    qix::PositiveReal radix{1.0};

    bool computeNumber(double input, double& result) override;

    QIX_CLASS(FloorLinkModifier, NumberBasedLinkModifier, .attributes = {{"mainValue", "\"radix\""}},
              .members = {{QIX_MEMBER(radix), .attributes = {{"default", "1.0"}}}})
};

class PowerLinkModifier : public NumberBasedLinkModifier
{
public:
    qix::PositiveReal power{1.0};

    bool computeNumber(double input, double& result) override;

    QIX_CLASS(PowerLinkModifier, NumberBasedLinkModifier, .attributes = {{"mainValue", "\"power\""}},
              .members = {{QIX_MEMBER(power), .attributes = {{"default", "1.0"}}}})
};

class AbsoluteLinkModifier : public NumberBasedLinkModifier
{
public:
    bool computeNumber(double input, double& result) override;
    bool onActivate() override;
    void onDeactivate() override;

    QIX_CLASS(AbsoluteLinkModifier, NumberBasedLinkModifier)
};

class MinimumLinkModifier : public NumberBasedLinkModifier
{
public:
    qix::Real value;

    bool computeNumber(double input, double& result) override;

    QIX_CLASS(MinimumLinkModifier, NumberBasedLinkModifier, .attributes = {{"mainValue", "\"value\""}},
              .members = {{QIX_MEMBER(value), .attributes = {{"default", "0.0"}}}})
};

class MaximumLinkModifier : public NumberBasedLinkModifier
{
public:
    qix::Real value;

    bool computeNumber(double input, double& result) override;

    QIX_CLASS(MaximumLinkModifier, NumberBasedLinkModifier, .attributes = {{"mainValue", "\"value\""}},
              .members = {{QIX_MEMBER(value), .attributes = {{"default", "0.0"}}}})
};

// Below `min` gives `min`, anything else at most `max`: with `min` above
// `max`, every input from `min` up gives `max`.
class ClampLinkModifier : public NumberBasedLinkModifier
{
public:
    qix::Real min;
    qix::Real max{1.0};

    bool computeNumber(double input, double& result) override;

    QIX_CLASS(ClampLinkModifier, NumberBasedLinkModifier,
              .attributes = {{"mainValue", "\"min\""}, {"secondValue", "\"max\""}},
              .members = {{QIX_MEMBER(min), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(max), .attributes = {{"default", "1.0"}}}})
};

// Maps the input range linearly onto the output range. An input range of no
// width leaves the result as it was.
class RemapLinkModifier : public NumberBasedLinkModifier
{
public:
    RemapLinkModifier();

    Interval inputRange;
    Interval outputRange;

    bool computeNumber(double input, double& result) override;

    QIX_CLASS(RemapLinkModifier, NumberBasedLinkModifier,
              .attributes = {{"mainValue", "\"inputRange\""}, {"secondValue", "\"outputRange\""}},
              .members = {{QIX_MEMBER(inputRange), .type = "Interval(Real)",
                           .attributes = {{"default", "{center=0.5,size=1.0,begin=0.0,end=1.0}"}}},
                          {QIX_MEMBER(outputRange), .type = "Interval(Real)",
                           .attributes = {{"default", "{center=0.5,size=1.0,begin=0.0,end=1.0}"}}}})
};
} // namespace kavel
