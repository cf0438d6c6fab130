#pragma once

// Sources, modifiers and targets of links for the tests, the benchmark and
// the fuzz harness: numbers in, numbers out, with switches for the cases
// the pipeline has to handle.

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Tool/Link.h>
#include <KavelSDK/Tool/LinkBank.h>
#include <KavelSDK/Type/NumberAccess.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>

#include <vector>

namespace linktest
{
// A source of Real values, typed unless told otherwise; no value until it
// holds one.
class TestLinkSource : public kavel::LinkSource
{
public:
    qix::Real value;
    qix::Boolean held;
    qix::Boolean typed{true};

    // A new value, as a device event would bring it.
    void feed(double number)
    {
        value.setValue(number, false);
        held.setValue(true, false);
        kavel::requestLinkHostUpdate(*this);
    }

    qix::Class* getValueClass() const override { return typed.getValue() ? qix::Real::getStaticClass() : nullptr; }
    qix::Object* getValue(const kavel::FrameInformation& /*frame*/) override
    {
        ++reads;
        return held.getValue() ? &value : nullptr;
    }
    void setValue(const qix::Object& v) override { feed(kavel::getNumber(&v)); }

    int reads = 0;

    QIX_CLASS(TestLinkSource, LinkSource,
              .members = {{QIX_MEMBER(value)},
                          {QIX_MEMBER(held), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(typed), .attributes = {{"default", "True"}}}})
};

// Adds its offset to a number; it can refuse every class, give another
// output class, or stop the value. It records the number its output held
// when each step began.
class TestLinkModifier : public kavel::LinkModifier
{
public:
    qix::Real offset;
    qix::Boolean passes{true};
    qix::Boolean refuses;
    qix::StringObject outputClass;

    bool acceptsInputClass(const qix::Class* inputClass) override
    {
        return !refuses.getValue() && kavel::LinkModifier::acceptsInputClass(inputClass);
    }
    qix::Class* getOutputClass(qix::Class* inputClass) override
    {
        if (outputClass.getValue().isNotEmpty())
            return qix::findClass(outputClass.getValue());
        return kavel::LinkModifier::getOutputClass(inputClass);
    }
    bool process(const qix::Object& input, const qix::Object* /*previous*/, qix::ObjectOwnedPointer& output) override
    {
        if (recording)
            startingOutputs.push_back(kavel::getNumber(output.get()));
        if (!passes.getValue())
            return false;
        kavel::setNumber(output.get(), kavel::getNumber(&input) + offset.getValue(), false);
        return true;
    }

    bool recording = true;
    std::vector<double> startingOutputs;

    QIX_CLASS(TestLinkModifier, LinkModifier,
              .members = {{QIX_MEMBER(offset)},
                          {QIX_MEMBER(passes), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(refuses), .attributes = {{"default", "False"}}},
                          {QIX_MEMBER(outputClass)}})
};

// A modifier that works on percentages, as its class says.
class TestPercentageModifier : public TestLinkModifier
{
public:
    QIX_CLASS(TestPercentageModifier, TestLinkModifier, .attributes = {{"defaultInputClass", "Percentage"}})
};

// Drives a percentage of its own while connected; counts its writes.
class TestLinkTarget : public kavel::LinkTarget
{
public:
    qix::Percentage driven;
    qix::Boolean connected{true};
    qix::Boolean typed{true};

    qix::Class* getValueClass() const override
    {
        return typed.getValue() ? qix::Percentage::getStaticClass() : nullptr;
    }
    qix::Object* getTarget() const override
    {
        return connected.getValue() ? const_cast<qix::Percentage*>(&driven) : nullptr;
    }
    void setValue(const qix::Object& v) override
    {
        ++writes;
        v.copyTo(driven);
    }

    int writes = 0;

    QIX_CLASS(TestLinkTarget, LinkTarget,
              .members = {{QIX_MEMBER(driven)},
                          {QIX_MEMBER(connected), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(typed), .attributes = {{"default", "True"}}}})
};

class LinkTestLibrary : public qix::Library
{
public:
    LinkTestLibrary()
    {
        declare<TestLinkSource>();
        declare<TestLinkModifier>();
        declare<TestPercentageModifier>();
        declare<TestLinkTarget>();
    }
    juce::String getName() const override { return "LinkTest"; }
};

// A link from a new test source to new test targets driving these values.
inline kavel::Link* makeLink(std::initializer_list<double> drivenValues)
{
    auto* link = new kavel::Link();
    link->source.set(new TestLinkSource(), false);
    for (double v : drivenValues)
    {
        auto* target = new TestLinkTarget();
        target->driven.setValue(v, false);
        link->targets.append(target, false);
    }
    return link;
}

inline TestLinkSource* sourceOf(const kavel::Link& link)
{
    return static_cast<TestLinkSource*>(link.source.get());
}

inline TestLinkTarget* targetOf(const kavel::Link& link, int index)
{
    return static_cast<TestLinkTarget*>(link.targets[index]);
}

inline TestLinkModifier* addModifier(qix::OwnedVector<kavel::LinkModifier>& chain, double offset,
                                     TestLinkModifier* modifier = new TestLinkModifier())
{
    modifier->offset.setValue(offset, false);
    chain.append(modifier, false);
    return modifier;
}
} // namespace linktest
