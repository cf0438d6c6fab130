#pragma once

#include <KavelSDK/Tool/Link.h>

#include <qix/values/Real.h>

namespace kavel
{
// Maps `minimum` ... `maximum` onto a percentage (falling when `maximum` is
// below `minimum`); a Boolean or an activation state counts as 1 when true
// or active, else 0. Equal bounds give 0.
class ToPercentageLinkModifier : public LinkModifier
{
public:
    qix::Real minimum;
    qix::Real maximum{1.0};

    // Numbers, Booleans and activation states.
    bool acceptsInputClass(const qix::Class* inputClass) override;
    qix::Class* getOutputClass(qix::Class* inputClass) override;
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(ToPercentageLinkModifier, LinkModifier,
              .attributes = {{"mainValue", "\"minimum\""}, {"secondValue", "\"maximum\""}},
              .members = {{QIX_MEMBER(minimum), .attributes = {{"default", "0.0"}}},
                          {QIX_MEMBER(maximum), .attributes = {{"default", "1.0"}}}})
};

// A Real of the input's number, or of what the input assigns to a Real.
class ToRealLinkModifier : public LinkModifier
{
public:
    bool acceptsInputClass(const qix::Class* inputClass) override;
    qix::Class* getOutputClass(qix::Class* inputClass) override;
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(ToRealLinkModifier, LinkModifier)
};

// Fires its output trigger for every value that reaches it, whatever it is.
class TrigLinkModifier : public LinkModifier
{
public:
    bool acceptsInputClass(const qix::Class* inputClass) override { return inputClass != nullptr; }
    qix::Class* getOutputClass(qix::Class* inputClass) override;
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(TrigLinkModifier, LinkModifier)
};
} // namespace kavel
