#pragma once

#include <KavelSDK/Tool/Link.h>

#include <qix/containers/ObjectOwnedPointer.h>

namespace kavel
{
// The modifiers that write a value of their own whatever the input: a
// Boolean flipped, set or cleared, a constant, or the input's text.

// Flips the Boolean its consumer holds; the input only sets it off.
class ToggleLinkModifier : public LinkModifier
{
public:
    bool acceptsInputClass(const qix::Class* /*inputClass*/) override { return true; }
    qix::Class* getOutputClass(qix::Class* inputClass) override;
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(ToggleLinkModifier, LinkModifier)
};

class EnableLinkModifier : public LinkModifier
{
public:
    bool acceptsInputClass(const qix::Class* /*inputClass*/) override { return true; }
    qix::Class* getOutputClass(qix::Class* inputClass) override;
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(EnableLinkModifier, LinkModifier)
};

class DisableLinkModifier : public LinkModifier
{
public:
    bool acceptsInputClass(const qix::Class* /*inputClass*/) override { return true; }
    qix::Class* getOutputClass(qix::Class* inputClass) override;
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(DisableLinkModifier, LinkModifier)
};

// Gives `value`, of its own class; with no value there is no output class,
// and nothing passes.
class SetConstantLinkModifier : public LinkModifier
{
public:
    qix::ObjectOwnedPointer value;

    bool acceptsInputClass(const qix::Class* /*inputClass*/) override { return true; }
    qix::Class* getOutputClass(qix::Class* inputClass) override;
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(SetConstantLinkModifier, LinkModifier,
              .attributes = {{"friendlyName", "\"Set\""}, {"mainValue", "\"value\""}}, .members = {{QIX_MEMBER(value)}})
};

// The input's text form.
class ToStringLinkModifier : public LinkModifier
{
public:
    bool acceptsInputClass(const qix::Class* /*inputClass*/) override { return true; }
    qix::Class* getOutputClass(qix::Class* inputClass) override;
    bool process(const qix::Object& input, const qix::Object* previousInput, qix::ObjectOwnedPointer& output) override;

    QIX_CLASS(ToStringLinkModifier, LinkModifier)
};
} // namespace kavel
