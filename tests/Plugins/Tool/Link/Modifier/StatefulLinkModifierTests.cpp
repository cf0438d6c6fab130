#include "Plugins/Tool/Link/Modifier/ModifierTestSupport.h"

#include <Plugins/Tool/Link/Modifier/StatefulLinkModifiers.h>

#include <KavelSDK/Type/NumberAccess.h>
#include <KavelSDK/Type/ObjectAndSpeed.h>

#include <qix/containers/ObjectOption.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using modifiertest::ModifierSpec;
using modifiertest::Value;

// One frame the test steps: the input written into the tool's value before
// it (none: nothing written, the modifier alone runs the link), its delta
// time, and what the driven value then holds. `state` is the number of the
// case's state member after the frame, when given.
struct Frame
{
    std::optional<double> input;
    double dt;
    double expected;
    std::optional<double> state = std::nullopt;
};

struct DynamicCase
{
    const char* what;
    ModifierSpec modifier;
    double start;
    std::vector<Frame> frames;
    // A member whose number the frames' `state` gives (an option's value).
    const char* stateMember = nullptr;
};

// A value with speed of the class, made with the numbers given.
Value withSpeed(const char* className, double value, double speed)
{
    qix::Class* c = qix::findClass(className);
    auto* made = c != nullptr ? dynamic_cast<kavel::ObjectAndSpeed*>(c->createObject()) : nullptr;
    if (made == nullptr)
    {
        ADD_FAILURE() << "no class " << className;
        return {};
    }
    kavel::setNumber(made->getValue(), value, false);
    kavel::setNumber(made->getSpeed(), speed, false);
    return Value(made);
}

// The number a value shows: its own, or its value part's.
double numberOf(const qix::Object* object)
{
    if (const auto* speed = dynamic_cast<const kavel::ObjectAndSpeed*>(object))
        return kavel::getNumber(speed->getValue());
    return kavel::getNumber(object);
}

class StatefulModifiers : public modifiertest::ModifierPipelineTest
{
protected:
    // A frame of the test's own clock: the value written first when given.
    void step(const qix::Object* input, double dt)
    {
        task->context.frameInformation.deltaTime.setValue(dt, false);
        if (input != nullptr)
            evaluate(*input);
        else
            nextFrame();
    }

    double driven() const { return numberOf(ModifierPipelineTest::driven.get()); }

    double stateOf(const char* member) const
    {
        const qix::Object* variable = parameter->modifiers[0]->getVariableByName(member);
        if (const auto* option = qix::Object::castTo<qix::ObjectOption>(variable))
            variable = option->getValue();
        return kavel::getNumber(variable);
    }

    void expectCase(const DynamicCase& c)
    {
        SCOPED_TRACE(c.what);
        build("Real", qix::Real(c.start), {c.modifier});
        ASSERT_FALSE(HasFatalFailure());
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            const Frame& f = c.frames[i];
            SCOPED_TRACE("frame " + juce::String(static_cast<int>(i)));
            const qix::Real input(f.input.value_or(0.0));
            step(f.input ? &input : nullptr, f.dt);
            EXPECT_NEAR(driven(), f.expected, 1e-12);
            if (f.state)
                EXPECT_NEAR(stateOf(c.stateMember), *f.state, 1e-12) << c.stateMember;
        }
    }
};

TEST_F(StatefulModifiers, TheirEdgeCasesFrameByFrame)
{
    const DynamicCase cases[] = {
        {"derivative: 0 first, then the change per second",
         {"DerivativeLinkModifier"},
         0.0,
         {{1.0, 0.02, 0.0}, {1.5, 0.02, 25.0}, {1.5, 0.0, 25.0}, {1.5, 0.02, 0.0}}},
        {"derivative with gain 2",
         {"DerivativeLinkModifier", "{gain = 2.0}"},
         0.0,
         {{1.0, 0.1, 0.0}, {1.5, 0.1, 10.0}}},
        {"smooth toward 1 from 0",
         {"SmoothLinkModifier"},
         0.0,
         {{1.0, 0.02, 0.02}, {1.0, 0.0, 0.02}, {1.0, 0.02, 0.02 + 0.02 * 0.98}}},
        {"smooth with dt times speed at 1 gives the input",
         {"SmoothLinkModifier", "{positiveSpeed = 50.0}"},
         0.0,
         {{1.0, 0.02, 1.0}}},
        {"smooth falls at its negative speed",
         {"SmoothLinkModifier", "{positiveSpeed = 1.0, negativeSpeed = 5.0}"},
         1.0,
         {{0.0, 0.1, 0.5}, {1.0, 0.1, 0.55}}},
        {"a value written once reaches its target with no further write",
         {"SmoothLinkModifier"},
         0.0,
         {{1.0, 0.5, 0.5}, {std::nullopt, 0.5, 0.75}, {std::nullopt, 0.0, 0.75}, {std::nullopt, 1.0, 1.0}}},
        {"bypass above 1: a jump of 1.8 moves the output by 1.8",
         {"SmoothLinkModifier", "{bypassModifierAboveDelta = {enabled = True, value = 1.0}}"},
         0.0,
         {{0.2, 0.02, 0.004}, {2.0, 0.02, 1.804}}},
        {"bypass above 1: a jump of exactly 1 is smoothed",
         {"SmoothLinkModifier", "{bypassModifierAboveDelta = {enabled = True, value = 1.0}}"},
         0.0,
         {{0.5, 0.02, 0.01}, {1.5, 0.02, 0.01 + 0.02 * 1.49}}},
        {"bypass disabled smooths any jump",
         {"SmoothLinkModifier"},
         0.0,
         {{0.2, 0.02, 0.004}, {2.0, 0.02, 0.004 + 0.02 * 1.996}}},
        {"bounce from 0 to 1: velocity 0.2, then 0.32",
         {"BounceLinkModifier"},
         0.0,
         {{1.0, 0.02, 0.2}, {1.0, 0.0, 0.2}, {1.0, 0.02, 0.52}}},
        {"inertia fresh: speed 0.1 and output 0.01 after 0.1 s",
         {"InertiaLinkModifier"},
         0.0,
         {{1.0, 0.1, 0.01, 0.1}, {1.0, 0.0, 0.01, 0.1}, {1.0, 0.1, 0.03, 0.2}},
         "currentSpeed"},
        {"inertia without acceleration stays at 0",
         {"InertiaLinkModifier", "{acceleration = 0.0}"},
         0.0,
         {{1.0, 0.1, 0.0, 0.0}, {1.0, 0.1, 0.0, 0.0}},
         "currentSpeed"},
        {"inertia arrives exactly with no speed left",
         {"InertiaLinkModifier"},
         0.0,
         {{1.0, 0.1, 0.01, 0.1}, {1.0, 10.0, 1.0, 0.0}, {1.0, 0.1, 1.0, 0.0}},
         "currentSpeed"},
        {"extrapolate: 1.0 then 1.2 gives 1.22, its speed shows 0.2",
         {"ExtrapolateLinkModifier"},
         0.0,
         {{1.0, 0.02, 1.0, 0.0}, {1.2, 0.02, 1.22, 0.2}, {1.2, 0.0, 1.22, 0.2}},
         "speed"},
        {"extrapolate smooths the frame time only in frames with time",
         {"ExtrapolateLinkModifier"},
         0.0,
         {{1.0, 0.02, 1.0, 0.0002}, {1.0, 0.0, 1.0, 0.0002}},
         "smoothedDeltaTime"},
        {"extrapolate at a fixed speed of 0.5",
         {"ExtrapolateLinkModifier", "{speed = {enabled = True, value = 0.5}, useDeltaTime = False}"},
         0.0,
         {{3.0, 0.02, 3.05, 0.5}},
         "speed"},
        {"extrapolate over the frame time, unsmoothed",
         {"ExtrapolateLinkModifier", "{useDeltaTime = True, smoothDeltaTime = {enabled = False, value = 0.5}}"},
         0.0,
         {{1.0, 0.5, 1.0, 0.5}, {2.0, 0.5, 2.05, 0.5}},
         "smoothedDeltaTime"},
    };
    for (const DynamicCase& c : cases)
        expectCase(c);
}

TEST_F(StatefulModifiers, OnlyNumbersGoIntoTheDynamicOnesAndOnlyValuesWithSpeedIntoInterpretSpeed)
{
    struct Row
    {
        const char* modifier;
        const char* inputClass;
        bool accepted;
        const char* outputClass;
    } rows[] = {
        {"SmoothLinkModifier", "Percentage", true, "Percentage"},
        {"BounceLinkModifier", "Integer", true, "Integer"},
        {"DerivativeLinkModifier", "Percentage", true, "Real"},
        {"InertiaLinkModifier", "String", false, nullptr},
        {"ExtrapolateLinkModifier", "RealAndSpeed", false, nullptr},
        {"InterpretSpeedLinkModifier", "RealAndSpeed", true, "RealAndSpeed"},
        {"InterpretSpeedLinkModifier", "AngleAndSpeed", true, "AngleAndSpeed"},
        {"InterpretSpeedLinkModifier", "Real", false, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(juce::String(row.modifier) + " of " + row.inputClass);
        const qix::Ref<kavel::LinkModifier> made(modifier(row.modifier));
        ASSERT_NE(made.get(), nullptr);
        qix::Class* input = qix::findClass(row.inputClass);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(made->acceptsInputClass(input), row.accepted);
        if (row.outputClass != nullptr)
            EXPECT_EQ(made->getOutputClass(input), qix::findClass(row.outputClass));
    }
}

// A sample into the tool's value (none: nothing written), the frame's delta
// time, and the value part the driven value then holds.
struct SpeedFrame
{
    Value sample;
    double dt;
    double expected;
};

struct SpeedCase
{
    const char* what;
    const char* valueClass;
    const char* members;
    std::vector<SpeedFrame> frames;
    // The driven value is a Real rather than a value of the tool's class.
    bool realTarget = false;
};

TEST_F(StatefulModifiers, InterpretSpeedFollowsAndBlendsTrajectories)
{
    constexpr double twoPi = 6.283185307179586;
    const auto real = [](double v, double s) { return withSpeed("RealAndSpeed", v, s); };
    const auto angle = [](double v, double s) { return withSpeed("AngleAndSpeed", v, s); };
    const SpeedCase cases[] = {
        {"one sample: 0, then the trajectory",
         "RealAndSpeed",
         nullptr,
         {{real(0.0, 1.0), 0.25, 0.0}, {{}, 0.25, 0.25}, {{}, 0.25, 0.5}}},
        {"a frame of no time takes the sample but does not advance",
         "RealAndSpeed",
         nullptr,
         {{real(0.0, 1.0), 0.0, 0.0}, {{}, 0.0, 0.0}, {{}, 0.5, 0.0}, {{}, 0.5, 0.5}}},
        {"a second sample starts on the first trajectory and joins its own",
         "RealAndSpeed",
         nullptr,
         {{real(0.0, 1.0), 0.25, 0.0},
          {{}, 0.25, 0.25},
          {{}, 0.25, 0.5},
          {real(1.0, 0.0), 0.05, 0.75},
          {{}, 0.05, 0.9},
          {{}, 0.05, 1.0},
          {{}, 0.05, 1.0}}},
        {"with no smoothing time a second sample jumps",
         "RealAndSpeed",
         "{smoothingTime = 0.0}",
         {{real(0.0, 1.0), 0.25, 0.0}, {{}, 0.25, 0.25}, {real(1.0, 0.0), 0.05, 1.0}}},
        {"angles across a full turn take the short way",
         "AngleAndSpeed",
         nullptr,
         {{angle(6.2, 0.0), 0.05, 6.2},
          {angle(0.1, 0.0), 0.05, 6.2 - twoPi},
          {{}, 0.05, 0.5 * 0.1 + 0.5 * (6.2 - twoPi)},
          {{}, 0.05, 0.1}}},
        {"angles turning opposite ways keep the long way",
         "AngleAndSpeed",
         nullptr,
         {{angle(6.2, 1.0), 0.05, 6.2}, {angle(0.1, -1.0), 0.0, 6.25}}},
        {"into a Real target",
         "RealAndSpeed",
         nullptr,
         {{real(2.0, -1.0), 0.5, 2.0}, {{}, 0.5, 1.5}, {real(0.0, 0.0), 0.05, 1.0}, {{}, 0.1, 0.475}},
         true},
    };
    for (const SpeedCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.realTarget)
            build(c.valueClass, qix::Real(0.0), {{"InterpretSpeedLinkModifier", c.members}});
        else
            build(c.valueClass, *withSpeed(c.valueClass, 0.0, 0.0), {{"InterpretSpeedLinkModifier", c.members}});
        ASSERT_FALSE(HasFatalFailure());
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            const SpeedFrame& f = c.frames[i];
            SCOPED_TRACE("frame " + juce::String(static_cast<int>(i)));
            step(f.sample.get(), f.dt);
            EXPECT_NEAR(driven(), f.expected, 1e-9);
        }
    }
}

TEST_F(StatefulModifiers, InterpretSpeedForgetsItsSamplesWhenActivatedAgain)
{
    build("RealAndSpeed", *withSpeed("RealAndSpeed", 0.0, 0.0), {{"InterpretSpeedLinkModifier"}});
    ASSERT_FALSE(HasFatalFailure());
    auto* interpret = modifierAt<kavel::InterpretSpeedLinkModifier>(0);
    ASSERT_NE(interpret, nullptr);
    step(withSpeed("RealAndSpeed", 0.0, 1.0).get(), 0.25);
    step(withSpeed("RealAndSpeed", 1.0, 0.0).get(), 0.05);
    ASSERT_TRUE(interpret->hasPreviousSampleKept());
    EXPECT_NEAR(driven(), 0.25, 1e-9) << "blended from the first trajectory";

    interpret->setActivation(qix::ActivationState::inactive);
    ASSERT_FALSE(interpret->isActive());
    interpret->setActivation(qix::ActivationState::active);
    ASSERT_TRUE(interpret->isActive());
    EXPECT_FALSE(interpret->hasLastSample());
    EXPECT_FALSE(interpret->hasPreviousSampleKept());
    EXPECT_DOUBLE_EQ(interpret->getElapsed(), 0.0);

    // The sample seen last before is new again, and nothing is blended into it.
    step(withSpeed("RealAndSpeed", 1.0, 0.0).get(), 0.05);
    EXPECT_NEAR(driven(), 1.0, 1e-9);
    EXPECT_TRUE(interpret->hasLastSample());
    EXPECT_FALSE(interpret->hasPreviousSampleKept());
}

TEST_F(StatefulModifiers, EachAsksForItsLinkAtEveryFrame)
{
    for (const char* name : {"DerivativeLinkModifier", "SmoothLinkModifier", "BounceLinkModifier",
                             "InertiaLinkModifier", "ExtrapolateLinkModifier", "InterpretSpeedLinkModifier"})
    {
        SCOPED_TRACE(name);
        const bool withSpeedValue = juce::String(name) == "InterpretSpeedLinkModifier";
        if (withSpeedValue)
            build("RealAndSpeed", *withSpeed("RealAndSpeed", 0.0, 0.0), {{name}});
        else
            build("Real", qix::Real(0.0), {{name}});
        ASSERT_FALSE(HasFatalFailure());
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_FALSE(parameter->pending);
            parameter->modifiers[0]->update(task->context.frameInformation);
            EXPECT_TRUE(parameter->pending) << "frame " << i;
            step(nullptr, 0.02);
        }
        parameter->modifiers[0]->setActivation(qix::ActivationState::inactive);
        step(nullptr, 0.02);
        EXPECT_FALSE(parameter->pending) << "an inactive modifier asks for nothing";
    }
}
// Documents of the rule era named the stateful modifiers as rule actions.
TEST_F(StatefulModifiers, OlderDocumentsLoadThemUnderTheirRuleActionNames)
{
    const qix::Ref<kavel::ParameterBank> loaded(new kavel::ParameterBank());
    ASSERT_TRUE(toolplugintest::loadText(*loaded, "{parameters = {=> 'ParameterTool(Real) {actions = {"
                                                  "=> 'InertiaRuleAction {maxSpeed = 2.0}, "
                                                  "=> 'SmoothRuleAction {negativeSpeed = 3.0}, "
                                                  "=> 'DerivativeRuleAction {gain = 4.0}}}}}"));
    ASSERT_EQ(loaded->parameters.size(), 1);
    const auto& modifiers = loaded->parameters[0]->modifiers;
    ASSERT_EQ(modifiers.size(), 3);
    const auto* inertia = dynamic_cast<kavel::InertiaLinkModifier*>(modifiers[0]);
    const auto* smooth = dynamic_cast<kavel::SmoothLinkModifier*>(modifiers[1]);
    const auto* derivative = dynamic_cast<kavel::DerivativeLinkModifier*>(modifiers[2]);
    ASSERT_NE(inertia, nullptr);
    ASSERT_NE(smooth, nullptr);
    ASSERT_NE(derivative, nullptr);
    EXPECT_DOUBLE_EQ(inertia->maxSpeed.getValue(), 2.0);
    EXPECT_DOUBLE_EQ(smooth->negativeSpeed.getValue(), 3.0);
    EXPECT_DOUBLE_EQ(derivative->gain.getValue(), 4.0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
