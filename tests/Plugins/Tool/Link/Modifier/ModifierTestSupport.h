#pragma once

// The link modifiers run as the program runs them: a parameter tool of a
// parameter bank, live in an element space on the rendering side, carries
// its value through its modifiers into a parameter target at the frame the
// test steps.

#include "KavelSDK/Animation/AnimationTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Link/Target/LinkTargets.h>
#include <Plugins/Tool/Parameter/ParameterBank.h>
#include <Plugins/Tool/Parameter/ParameterTool.h>

#include <KavelSDK/Engine/RenderingService.h>

#include <qix/core/View.h>
#include <qix/values/Integer.h>
#include <qix/values/Real.h>
#include <qix/values/StringObject.h>
#include <qix/values/SuccessStatus.h>
#include <qix/values/Trigger.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace modifiertest
{
// The chains run in the animation tests' task: a space of its own, with
// the frames of its own rendering context.
using ModifierTestTask = animationtest::CueTestTask;

// A level that is no number but reads as a Real and takes a Real's value.
class ModifierTestLevel : public qix::Object
{
public:
    ModifierTestLevel() = default;
    explicit ModifierTestLevel(double v) : level(v) {}

    qix::Real level;

    bool canAssignTo(const qix::Object& target) const override
    {
        return castTo<qix::Number>(&target) != nullptr || Object::canAssignTo(target);
    }
    void assignTo(qix::Object& target) const override
    {
        if (auto* number = castTo<qix::Number>(&target))
            number->setNumericValue(level.getValue());
        else
            Object::assignTo(target);
    }
    bool canConvertFrom(const qix::Object& source) const override { return castTo<qix::Number>(&source) != nullptr; }
    void convertFrom(const qix::Object& source) override
    {
        if (const auto* number = castTo<qix::Number>(&source))
            level.setValue(number->getNumericValue(), true);
    }

    QIX_CLASS(ModifierTestLevel, Object, .members = {{QIX_MEMBER(level)}})
};

class ModifierTestClasses : public qix::Library
{
public:
    ModifierTestClasses()
    {
        declare<ModifierTestTask>();
        declare<ModifierTestLevel>();
    }
    juce::String getName() const override { return "ModifierTest"; }
};

// Counts the notifications of the object it observes.
class ModifierTestCounter : public qix::View
{
public:
    explicit ModifierTestCounter(qix::Object& observed) : object(observed) { object.addObserver(this); }
    ~ModifierTestCounter() override { object.removeObserver(this); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override { ++changes; }
    int changes = 0;

private:
    qix::Object& object;
};

using Value = qix::Ref<qix::Object>;

// A modifier by class name, with the state text of its members.
struct ModifierSpec
{
    const char* className;
    const char* members = nullptr;
};

// One value into the chain, and what the target then holds; none when the
// value stops and the target is not written.
struct Evaluation
{
    Value input;
    Value expected;
};

struct ChainCase
{
    const char* what;
    std::vector<ModifierSpec> modifiers;
    // The target's value before the first evaluation, of the target's class.
    Value start;
    std::vector<Evaluation> evaluations;
};

inline Value real(double v)
{
    return Value(new qix::Real(v));
}
inline Value percentage(double v)
{
    return Value(new qix::Percentage(v));
}
inline Value unbounded(double v)
{
    return Value(new qix::UnboundedPercentage(v));
}
inline Value boolean(bool v)
{
    return Value(new qix::Boolean(v));
}
inline Value activation(int64_t state)
{
    return Value(new qix::ActivationState(state));
}
inline Value text(const char* v)
{
    auto* made = new qix::StringObject();
    made->setValue(v, false);
    return Value(made);
}
inline Value trigger(uint64_t count)
{
    return Value(new qix::Trigger(count));
}
inline Value integer(int v)
{
    return Value(new qix::Integer(v));
}
inline Value level(double v)
{
    return Value(new ModifierTestLevel(v));
}

// Whether the two values are the same: numbers of the same class within
// 1e-12, anything else equal as objects.
inline ::testing::AssertionResult sameValue(const qix::Object& expected, const qix::Object& actual)
{
    const auto* a = qix::Object::castTo<qix::Number>(&expected);
    const auto* b = qix::Object::castTo<qix::Number>(&actual);
    const bool same = expected.getClass() == actual.getClass()
                      && (a != nullptr && b != nullptr ? std::abs(a->getNumericValue() - b->getNumericValue()) <= 1e-12
                                                       : expected.equals(actual));
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected.getClassName() << " " << expected.toString()
                                         << ", got " << actual.getClassName() << " " << actual.toString();
}

// The SDK and the tool plug-in, the rendering service started on the test
// thread; each chain is a bank of one ParameterTool(X), whose modifiers lead
// into a parameter target driving a value of the fixture's own.
class ModifierPipelineTest : public toolplugintest::ToolPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new ModifierTestClasses(); }

    void SetUp() override
    {
        ToolPluginTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        startServices();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(kavel::isRenderingServiceThread());
        task = new ModifierTestTask();
    }

    void TearDown() override
    {
        if (task.get() != nullptr)
            task->space.clearRootElement();
        bank = nullptr;
        task = nullptr;
        driven = nullptr;
        ToolPluginTest::TearDown();
    }

    // A modifier made by its class name, with the members of the state text
    // ("{factor = 2.0}") loaded into it.
    static kavel::LinkModifier* modifier(const char* className, const char* members = nullptr)
    {
        qix::Class* c = qix::findClass(className);
        auto* made = c != nullptr ? dynamic_cast<kavel::LinkModifier*>(c->createObject()) : nullptr;
        if (made != nullptr && members != nullptr && !toolplugintest::loadText(*made, members))
            ADD_FAILURE() << "could not load " << members << " into " << className;
        return made;
    }

    // A new live bank whose ParameterTool(valueClass) holds the modifiers and
    // drives a copy of `start`, replacing the chain before it.
    void build(const juce::String& valueClass, const qix::Object& start, const std::vector<ModifierSpec>& specs)
    {
        std::vector<kavel::LinkModifier*> made;
        for (const ModifierSpec& spec : specs)
            made.push_back(modifier(spec.className, spec.members));
        build(valueClass, start, made);
    }

    void build(const juce::String& valueClass, const qix::Object& start,
               const std::vector<kavel::LinkModifier*>& modifiers)
    {
        if (task->space.hasRootElement())
            task->space.clearRootElement();
        driven = Value(start.clone());
        bank = new kavel::ParameterBank();
        qix::Class* c = qix::findClass("ParameterTool(" + valueClass + ")");
        parameter = c != nullptr ? dynamic_cast<kavel::ParameterTool*>(c->createObject()) : nullptr;
        ASSERT_NE(parameter, nullptr) << valueClass;
        for (kavel::LinkModifier* m : modifiers)
        {
            ASSERT_NE(m, nullptr);
            parameter->modifiers.append(m, false);
        }
        target = new kavel::ParameterLinkTarget();
        target->target.set(driven.get(), false);
        parameter->targets.append(target, false);
        bank->parameters.append(parameter, false);
        ASSERT_TRUE(task->space.setRootElement(bank.get(), nullptr, true));
        ASSERT_TRUE(parameter->isActive());
        // Absolute and Invert ask for a run as they activate: that run carries
        // the tool's first value, before the case's own.
        if (parameter->pending)
            nextFrame();
        ASSERT_FALSE(parameter->pending);
    }

    // The modifier of that index in the tool, as its class.
    template <class T>
    T* modifierAt(int index) const
    {
        return dynamic_cast<T*>(parameter->modifiers[index]);
    }

    // The input put into the tool's value and carried at the next frame;
    // true when the target was written.
    bool evaluate(const qix::Object& input)
    {
        input.copyTo(*parameter->getValue());
        parameter->applyNow.trigger();
        const ModifierTestCounter counter(*driven);
        nextFrame();
        return counter.changes > 0;
    }

    // The frame loop's update of the bank and what it holds.
    void nextFrame()
    {
        auto& frame = task->context.frameInformation;
        frame.number.setValue(frame.number.getValue() + 1, false);
        bank->callUpdate(frame);
    }

    // The chain built from the case, the tool of the first input's class,
    // and each evaluation in turn.
    void expectChain(const ChainCase& c)
    {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.evaluations.empty());
        build(c.evaluations.front().input->getClass()->getName(), *c.start, c.modifiers);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        for (size_t i = 0; i < c.evaluations.size(); ++i)
        {
            const Evaluation& e = c.evaluations[i];
            SCOPED_TRACE("evaluation " + juce::String(static_cast<int>(i)) + " of " + e.input->toString());
            const Value before(driven->clone());
            const bool written = evaluate(*e.input);
            if (e.expected.get() == nullptr)
            {
                EXPECT_FALSE(written) << "stopped";
                EXPECT_TRUE(sameValue(*before, *driven));
                continue;
            }
            EXPECT_TRUE(written);
            EXPECT_TRUE(sameValue(*e.expected, *driven));
        }
    }

    // The tool's check, with the message it leaves.
    bool checkParameter(juce::String& message) const
    {
        qix::SuccessStatus status;
        const bool valid = parameter->checkValidity(status);
        message = status.getMessage();
        return valid;
    }

    qix::Ref<ModifierTestTask> task;
    qix::Ref<kavel::ParameterBank> bank;
    kavel::ParameterTool* parameter = nullptr;
    kavel::ParameterLinkTarget* target = nullptr;
    Value driven;
};
} // namespace modifiertest
