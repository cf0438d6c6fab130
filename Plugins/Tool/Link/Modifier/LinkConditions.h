#pragma once

#include <KavelSDK/Tool/Link.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/values/Enumeration.h>
#include <qix/values/Number.h>

namespace kavel
{
// A modifier that passes its input unchanged, converted to the output
// class, while its test holds, and stops it otherwise.
class LinkCondition : public LinkModifier
{
public:
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    // The test, on the input (converted to the default input class when the
    // class declares one) and the input of the previous evaluation.
    virtual bool checkCondition(const qix::Object& input, const qix::Object* previousInput,
                                qix::ObjectOwnedPointer& output) = 0;

    QIX_CLASS(LinkCondition, LinkModifier, .abstract = true)
};

// Passes what equals `value` and is of exactly its class.
class IfEqualLinkCondition : public LinkCondition
{
public:
    qix::ObjectOwnedPointer value;

    bool checkCondition(const qix::Object& input, const qix::Object* previousInput,
                        qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(IfEqualLinkCondition, LinkCondition, .attributes = {{"mainValue", "\"value\""}},
              .members = {{QIX_MEMBER(value)}})
};

// Passes what IfEqual would stop, once `value` is set.
class IfNotEqualLinkCondition : public LinkCondition
{
public:
    qix::ObjectOwnedPointer value;

    bool checkCondition(const qix::Object& input, const qix::Object* previousInput,
                        qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(IfNotEqualLinkCondition, LinkCondition, .attributes = {{"mainValue", "\"value\""}},
              .members = {{QIX_MEMBER(value)}})
};

// The comparisons of a number input with the number `value`; an empty value
// and NaN compare false.
class IfLessThanLinkCondition : public LinkCondition
{
public:
    qix::OwnedPointer<qix::Number> value;

    bool checkCondition(const qix::Object& input, const qix::Object* previousInput,
                        qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(IfLessThanLinkCondition, LinkCondition,
              .attributes = {{"defaultInputClass", "Real"}, {"mainValue", "\"value\""}},
              .members = {{QIX_MEMBER(value)}})
};

class IfLessThanOrEqualLinkCondition : public LinkCondition
{
public:
    qix::OwnedPointer<qix::Number> value;

    bool checkCondition(const qix::Object& input, const qix::Object* previousInput,
                        qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(IfLessThanOrEqualLinkCondition, LinkCondition,
              .attributes = {{"defaultInputClass", "Real"}, {"mainValue", "\"value\""}},
              .members = {{QIX_MEMBER(value)}})
};

class IfGreaterThanLinkCondition : public LinkCondition
{
public:
    qix::OwnedPointer<qix::Number> value;

    bool checkCondition(const qix::Object& input, const qix::Object* previousInput,
                        qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(IfGreaterThanLinkCondition, LinkCondition,
              .attributes = {{"defaultInputClass", "Real"}, {"mainValue", "\"value\""}},
              .members = {{QIX_MEMBER(value)}})
};

class IfGreaterThanOrEqualLinkCondition : public LinkCondition
{
public:
    qix::OwnedPointer<qix::Number> value;

    bool checkCondition(const qix::Object& input, const qix::Object* previousInput,
                        qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(IfGreaterThanOrEqualLinkCondition, LinkCondition,
              .attributes = {{"defaultInputClass", "Real"}, {"mainValue", "\"value\""}},
              .members = {{QIX_MEMBER(value)}})
};

// Which way a value must cross a threshold.
class EdgeDirection : public qix::Enumeration
{
public:
    enum : int32_t
    {
        risingEdge = 0,
        fallingEdge = 1
    };

    QIX_ENUMERATION(EdgeDirection, .elements = {{"risingEdge", risingEdge}, {"fallingEdge", fallingEdge}})
};

// Passes a value at the evaluation where it crosses `value` in `direction`
// from the previous input: rising, previous < value <= input; falling,
// input < value <= previous. The first evaluation has no previous input and
// never passes.
class IfCrossedThresholdLinkCondition : public LinkCondition
{
public:
    EdgeDirection direction{EdgeDirection::risingEdge};
    qix::OwnedPointer<qix::Number> value;

    bool checkCondition(const qix::Object& input, const qix::Object* previousInput,
                        qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(IfCrossedThresholdLinkCondition, LinkCondition,
              .attributes = {{"defaultInputClass", "Real"},
                             {"mainValue", "\"value\""},
                             {"secondValue", "\"direction\""}},
              .members = {{QIX_MEMBER(direction)}, {QIX_MEMBER(value)}})
};
} // namespace kavel
