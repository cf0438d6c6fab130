#include "Plugins/Tool/Link/Modifier/ModifierTestSupport.h"

#include <Plugins/Tool/Link/Modifier/ConvertingLinkModifiers.h>
#include <Plugins/Tool/Link/Modifier/LinkConditions.h>
#include <Plugins/Tool/Link/Modifier/NumberBasedLinkModifiers.h>
#include <Plugins/Tool/Link/Modifier/SwitchingLinkModifiers.h>

#include <KavelSDK/File/DataService.h>

#include <qix/values/StringObject.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using modifiertest::activation;
using modifiertest::boolean;
using modifiertest::ChainCase;
using modifiertest::integer;
using modifiertest::level;
using modifiertest::percentage;
using modifiertest::real;
using modifiertest::text;
using modifiertest::trigger;
using modifiertest::unbounded;
using modifiertest::Value;
using qix::ActivationState;

class NumberModifiers : public modifiertest::ModifierPipelineTest
{
};

TEST_F(NumberModifiers, EdgeCasesTable)
{
    const ChainCase cases[] = {
        {"a fresh multiply", {{"MultiplyLinkModifier"}}, real(0.0), {{real(0.3), real(0.3)}, {real(-7.0), real(-7.0)}}},
        {"a fresh divide", {{"DivideLinkModifier"}}, real(0.0), {{real(0.3), real(0.3)}, {real(-7.0), real(-7.0)}}},
        {"a fresh power", {{"PowerLinkModifier"}}, real(0.0), {{real(0.3), real(0.3)}, {real(7.0), real(7.0)}}},
        {"a fresh floor",
         {{"FloorLinkModifier"}},
         real(0.0),
         {{real(2.7), real(2.0)}, {real(-2.7), real(-2.0)}, {real(-1.5), real(-1.0)}}},
        {"floor by 2.5", {{"FloorLinkModifier", "{radix = 2.5}"}}, real(0.0), {{real(7.9), real(7.5)}}},
        {"floor beyond 32 bits",
         {{"FloorLinkModifier"}},
         real(0.0),
         {{real(1e12), real(1e12)}, {real(-3e10 - 0.5), real(-3e10)}}},
        {"floor by 0 keeps the output", {{"FloorLinkModifier", "{radix = 0.0}"}}, real(0.4), {{real(2.7), real(0.4)}}},
        {"a fresh remap", {{"RemapLinkModifier"}}, real(0.0), {{real(0.25), real(0.25)}}},
        {"remap onto a falling range",
         {{"RemapLinkModifier", "{outputRange = {center = 5.0, size = -10.0, begin = 10.0, end = 0.0}}"}},
         real(0.0),
         {{real(0.25), real(7.5)}}},
        {"remap from a range of no width keeps the output",
         {{"RemapLinkModifier", "{inputRange = {center = 0.5, size = 0.0, begin = 0.5, end = 0.5}}"}},
         real(0.3),
         {{real(0.7), real(0.3)}, {real(0.5), real(0.3)}}},
        {"a fresh clamp", {{"ClampLinkModifier"}}, real(0.0), {{real(1.5), real(1.0)}, {real(-0.5), real(0.0)}}},
        {"clamp with min above max",
         {{"ClampLinkModifier", "{min = 1.0, max = 0.0}"}},
         real(0.0),
         {{real(0.5), real(1.0)}, {real(2.0), real(0.0)}}},
        {"modulo keeps the input's sign",
         {{"ModuloLinkModifier", "{divisor = 3.0}"}},
         real(0.0),
         {{real(-5.0), real(-2.0)}}},
        {"modulo by 0 keeps the output",
         {{"ModuloLinkModifier", "{divisor = 0.0}"}},
         real(0.4),
         {{real(5.0), real(0.4)}}},
        {"divide by 0 keeps the output",
         {{"DivideLinkModifier", "{divisor = 0.0}"}},
         real(0.4),
         {{real(0.9), real(0.4)}}},
        {"invert of numbers", {{"InvertLinkModifier"}}, real(1.0), {{real(4.0), real(0.25)}, {real(0.0), real(0.0)}}},
        {"invert of a percentage", {{"InvertLinkModifier"}}, percentage(0.0), {{percentage(0.25), percentage(0.75)}}},
        {"invert of a Boolean",
         {{"InvertLinkModifier"}},
         boolean(true),
         {{boolean(true), boolean(false)}, {boolean(false), boolean(true)}}},
        {"invert of activation states",
         {{"InvertLinkModifier"}},
         activation(ActivationState::inactive),
         {{activation(ActivationState::inactive), activation(ActivationState::active)},
          {activation(ActivationState::activationRequested), activation(ActivationState::inactive)},
          {activation(ActivationState::active), activation(ActivationState::inactive)}}},
        {"multiply into a percentage is limited",
         {{"MultiplyLinkModifier", "{factor = 2.0}"}},
         percentage(0.0),
         {{percentage(0.75), percentage(1.0)}}},
        {"multiply into an unbounded percentage is not",
         {{"MultiplyLinkModifier", "{factor = 2.0}"}},
         unbounded(0.0),
         {{unbounded(0.75), unbounded(1.5)}}},
        {"a positive real output is limited at 0",
         {{"OffsetLinkModifier", "{offset = -1.0}"}},
         Value(new qix::PositiveReal(0.5)),
         {{Value(new qix::PositiveReal(0.25)), Value(new qix::PositiveReal(0.0))}}},
        {"a value read as a real is multiplied from its own value",
         {{"MultiplyLinkModifier", "{factor = 2.0}"}},
         level(5.0),
         {{level(0.25), level(0.5)}}},
        {"a value read as a real and divided by 0 passes its own value",
         {{"DivideLinkModifier", "{divisor = 0.0}"}},
         level(5.0),
         {{level(0.25), level(0.25)}}},
        {"a Boolean does not read as a real", {{"MultiplyLinkModifier"}}, boolean(false), {{boolean(true), {}}}},
        {"absolute, minimum and maximum in a row",
         {{"AbsoluteLinkModifier"}, {"MinimumLinkModifier", "{value = 2.0}"}, {"MaximumLinkModifier", "{value = 0.5}"}},
         real(0.0),
         {{real(-3.0), real(2.0)}, {real(-0.25), real(0.5)}, {real(-1.5), real(1.5)}}},
    };
    for (const ChainCase& c : cases)
        expectChain(c);
}

TEST_F(NumberModifiers, ARemapOfNoWidthNeverWritesAnUndefinedNumber)
{
    build("Real", qix::Real(0.3),
          {{"RemapLinkModifier", "{inputRange = {center = 0.5, size = 0.0, begin = 0.5, end = 0.5}, "
                                 "outputRange = {center = 0.0, size = 2.0, begin = -1.0, end = 1.0}}"}});
    for (double v : {0.5, 0.7, -1e300, 1e300})
    {
        evaluate(qix::Real(v));
        const double got = dynamic_cast<qix::Real&>(*driven).getValue();
        EXPECT_TRUE(std::isfinite(got)) << v;
        EXPECT_DOUBLE_EQ(got, 0.3) << v;
    }
}

TEST_F(NumberModifiers, DivisorsOfZeroAreReported)
{
    struct Row
    {
        const char* className;
        const char* members;
        bool valid;
    };
    const Row rows[] = {{"DivideLinkModifier", "{divisor = 0.0}", false},
                        {"ModuloLinkModifier", "{divisor = 0.0}", false},
                        {"DivideLinkModifier", "{divisor = 0.5}", true},
                        {"ModuloLinkModifier", "{divisor = -2.0}", true},
                        {"FloorLinkModifier", "{radix = 0.0}", true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(juce::String(row.className) + row.members);
        const qix::Ref<kavel::LinkModifier> m(modifier(row.className, row.members));
        qix::SuccessStatus status;
        EXPECT_EQ(m->checkValidity(status), row.valid);
        EXPECT_EQ(status.getMessage(), row.valid ? "" : "Cannot divide by 0");
        EXPECT_EQ(status.isError(), !row.valid);
    }
}

TEST_F(NumberModifiers, OffsetsComplementCancelsTheLastInputOnTheRenderingSide)
{
    build("Real", qix::Real(0.0), {{"OffsetLinkModifier"}});
    auto* offset = modifierAt<kavel::OffsetLinkModifier>(0);
    ASSERT_NE(offset, nullptr);
    EXPECT_TRUE(evaluate(qix::Real(0.7)));
    EXPECT_DOUBLE_EQ(dynamic_cast<qix::Real&>(*driven).getValue(), 0.7);
    offset->complement.trigger();
    EXPECT_DOUBLE_EQ(offset->offset.getValue(), -0.7);
    EXPECT_TRUE(parameter->pending) << "the new offset runs the link again";
    EXPECT_TRUE(evaluate(qix::Real(0.7)));
    EXPECT_DOUBLE_EQ(dynamic_cast<qix::Real&>(*driven).getValue(), 0.0);

    // Off the rendering side the trigger changes nothing.
    const qix::Ref<kavel::OffsetLinkModifier> loose(new kavel::OffsetLinkModifier());
    double result = 0.0;
    ASSERT_TRUE(loose->computeNumber(0.4, result));
    program->dataService->runOnServiceThread([&] { loose->complement.trigger(); });
    EXPECT_EQ(loose->complement.getCount(), 1u);
    EXPECT_DOUBLE_EQ(loose->offset.getValue(), 0.0);
    loose->complement.trigger();
    EXPECT_DOUBLE_EQ(loose->offset.getValue(), -0.4);

    // A stored count of fires is no fire: the stored offset stays.
    const qix::Ref<kavel::LinkModifier> stored(modifier("OffsetLinkModifier", "{offset = 0.1, complement = 2}"));
    const auto* storedOffset = dynamic_cast<const kavel::OffsetLinkModifier*>(stored.get());
    ASSERT_NE(storedOffset, nullptr);
    EXPECT_EQ(storedOffset->complement.getCount(), 2u);
    EXPECT_DOUBLE_EQ(storedOffset->offset.getValue(), 0.1);
}

class ConvertingModifiers : public modifiertest::ModifierPipelineTest
{
};

TEST_F(ConvertingModifiers, EdgeCasesTable)
{
    const ChainCase cases[] = {
        {"to percentage from 10 to 20",
         {{"ToPercentageLinkModifier", "{minimum = 10.0, maximum = 20.0}"}},
         percentage(0.3),
         {{real(15.0), percentage(0.5)}, {real(25.0), percentage(1.0)}, {real(5.0), percentage(0.0)}}},
        {"to percentage from 20 down to 10",
         {{"ToPercentageLinkModifier", "{minimum = 20.0, maximum = 10.0}"}},
         percentage(0.3),
         {{real(12.5), percentage(0.75)}}},
        {"to percentage between equal bounds",
         {{"ToPercentageLinkModifier", "{minimum = 10.0, maximum = 10.0}"}},
         percentage(0.3),
         {{real(15.0), percentage(0.0)}, {real(-3.0), percentage(0.0)}}},
        {"to percentage of Booleans",
         {{"ToPercentageLinkModifier"}},
         percentage(0.3),
         {{boolean(true), percentage(1.0)}, {boolean(false), percentage(0.0)}}},
        {"to percentage of activation states",
         {{"ToPercentageLinkModifier"}},
         percentage(0.3),
         {{activation(ActivationState::active), percentage(1.0)},
          {activation(ActivationState::activationRequested), percentage(0.0)},
          {activation(ActivationState::active), percentage(1.0)},
          {activation(ActivationState::inactive), percentage(0.0)}}},
        {"to real of an integer", {{"ToRealLinkModifier"}}, real(0.5), {{integer(3), real(3.0)}}},
        {"to real of a percentage", {{"ToRealLinkModifier"}}, real(0.5), {{percentage(0.25), real(0.25)}}},
        {"to real of a value read as a real", {{"ToRealLinkModifier"}}, real(0.5), {{level(-3.5), real(-3.5)}}},
        {"to real of a Boolean", {{"ToRealLinkModifier"}}, real(0.5), {{boolean(true), {}}}},
        {"trig fires at each evaluation",
         {{"TrigLinkModifier"}},
         trigger(0),
         {{real(0.5), trigger(1)}, {real(0.5), trigger(2)}, {real(-2.0), trigger(3)}}},
        {"trig after a stop fires only for what passes",
         {{"IfGreaterThanLinkCondition", "{value = => 'Real 0.0}"}, {"TrigLinkModifier"}},
         trigger(0),
         {{real(0.5), trigger(1)}, {real(-0.5), {}}, {real(0.25), trigger(2)}}},
    };
    for (const ChainCase& c : cases)
        expectChain(c);
}

class LinkConditions : public modifiertest::ModifierPipelineTest
{
};

TEST_F(LinkConditions, EdgeCasesTable)
{
    const ChainCase cases[] = {
        {"greater than 0.5",
         {{"IfGreaterThanLinkCondition", "{value = => 'Real 0.5}"}},
         real(0.0),
         {{real(0.7), real(0.7)}, {real(0.5), {}}, {real(0.2), {}}}},
        {"greater than or equal to 0.5",
         {{"IfGreaterThanOrEqualLinkCondition", "{value = => 'Real 0.5}"}},
         real(0.0),
         {{real(0.5), real(0.5)}, {real(0.4), {}}}},
        {"less than 0.5",
         {{"IfLessThanLinkCondition", "{value = => 'Real 0.5}"}},
         real(1.0),
         {{real(0.3), real(0.3)}, {real(0.5), {}}}},
        {"less than or equal to 0.5",
         {{"IfLessThanOrEqualLinkCondition", "{value = => 'Real 0.5}"}},
         real(1.0),
         {{real(0.5), real(0.5)}, {real(0.6), {}}}},
        {"a percentage compared as a real passes into its own class",
         {{"IfGreaterThanLinkCondition", "{value = => 'Real 0.5}"}},
         percentage(0.0),
         {{percentage(0.75), percentage(0.75)}}},
        {"an empty greater than", {{"IfGreaterThanLinkCondition"}}, real(0.0), {{real(0.7), {}}, {real(-0.7), {}}}},
        {"an empty less than", {{"IfLessThanOrEqualLinkCondition"}}, real(0.0), {{real(-0.7), {}}}},
        {"an empty equal", {{"IfEqualLinkCondition"}}, real(0.0), {{real(0.0), {}}}},
        {"an empty not equal", {{"IfNotEqualLinkCondition"}}, real(0.0), {{real(0.5), {}}}},
        {"an empty threshold", {{"IfCrossedThresholdLinkCondition"}}, real(0.0), {{real(0.2), {}}, {real(0.9), {}}}},
        {"crossing 0.5 rising",
         {{"IfCrossedThresholdLinkCondition", "{value = => 'Real 0.5}"}},
         real(0.0),
         {{real(0.2), {}}, {real(0.6), real(0.6)}, {real(0.7), {}}, {real(0.3), {}}, {real(0.5), real(0.5)}}},
        {"rising from the threshold itself is no crossing",
         {{"IfCrossedThresholdLinkCondition", "{value = => 'Real 0.5}"}},
         real(0.0),
         {{real(0.5), {}}, {real(0.7), {}}, {real(0.4), {}}, {real(0.5), real(0.5)}}},
        {"falling from the threshold itself",
         {{"IfCrossedThresholdLinkCondition", "{direction = \"fallingEdge\", value = => 'Real 0.5}"}},
         real(0.0),
         {{real(0.5), {}}, {real(0.4), real(0.4)}}},
        {"the first evaluation never crosses",
         {{"IfCrossedThresholdLinkCondition", "{value = => 'Real 0.5}"}},
         real(0.0),
         {{real(0.9), {}}, {real(0.1), {}}, {real(0.9), real(0.9)}}},
        {"falling to the threshold is no crossing",
         {{"IfCrossedThresholdLinkCondition", "{direction = \"fallingEdge\", value = => 'Real 0.5}"}},
         real(0.0),
         {{real(0.6), {}}, {real(0.5), {}}}},
        {"falling below the threshold",
         {{"IfCrossedThresholdLinkCondition", "{direction = \"fallingEdge\", value = => 'Real 0.5}"}},
         real(0.0),
         {{real(0.6), {}}, {real(0.4), real(0.4)}, {real(0.3), {}}}},
        {"equal to the real 1",
         {{"IfEqualLinkCondition", "{value = => 'Real 1.0}"}},
         real(0.0),
         {{real(1.0), real(1.0)}, {real(0.5), {}}}},
        {"an integer is no real", {{"IfEqualLinkCondition", "{value = => 'Real 1.0}"}}, integer(0), {{integer(1), {}}}},
        {"not equal passes the integer",
         {{"IfNotEqualLinkCondition", "{value = => 'Real 1.0}"}},
         integer(0),
         {{integer(1), integer(1)}}},
        {"not equal stops the real",
         {{"IfNotEqualLinkCondition", "{value = => 'Real 1.0}"}},
         real(0.0),
         {{real(1.0), {}}, {real(2.0), real(2.0)}}},
        {"equal texts",
         {{"IfEqualLinkCondition", "{value = => 'String \"on\"}"}},
         text(""),
         {{text("on"), text("on")}, {text("off"), {}}}},
    };
    for (const ChainCase& c : cases)
        expectChain(c);
}

TEST_F(LinkConditions, NumbersThatAreNotANumberCompareFalse)
{
    const double nan = std::nan("");
    for (const char* className : {"IfLessThanLinkCondition", "IfLessThanOrEqualLinkCondition",
                                  "IfGreaterThanLinkCondition", "IfGreaterThanOrEqualLinkCondition"})
    {
        SCOPED_TRACE(className);
        build("Real", qix::Real(0.0), {{className, "{value = => 'Real 0.5}"}});
        EXPECT_FALSE(evaluate(qix::Real(nan)));
    }
}

class SwitchingModifiers : public modifiertest::ModifierPipelineTest
{
};

TEST_F(SwitchingModifiers, EdgeCasesTable)
{
    std::vector<ChainCase> cases = {
        {"toggle flips the target at each evaluation",
         {{"ToggleLinkModifier"}},
         boolean(false),
         {{real(0.5), boolean(true)}, {real(0.5), boolean(false)}, {real(0.0), boolean(true)}}},
        {"enable of a trigger",
         {{"EnableLinkModifier"}},
         boolean(false),
         {{trigger(1), boolean(true)}, {trigger(2), boolean(true)}}},
        {"disable of a trigger", {{"DisableLinkModifier"}}, boolean(true), {{trigger(1), boolean(false)}}},
        {"enable of a real", {{"EnableLinkModifier"}}, boolean(false), {{real(0.0), boolean(true)}}},
        {"to string of a Boolean", {{"ToStringLinkModifier"}}, text(""), {{boolean(true), text("True")}}},
        {"to string of a real",
         {{"ToStringLinkModifier"}},
         text(""),
         {{real(0.5), text(qix::Real(0.5).toString().toRawUTF8())}}},
    };
    // A constant reaches the target whatever the input's class.
    const Value inputs[] = {real(0.7), percentage(0.9), boolean(true), activation(ActivationState::inactive),
                            text("x"), trigger(3),      integer(4),    unbounded(-2.0)};
    for (const Value& input : inputs)
        cases.push_back({"set to the real 0.25",
                         {{"SetConstantLinkModifier", "{value = => 'Real 0.25}"}},
                         real(0.0),
                         {{input, real(0.25)}}});
    for (const ChainCase& c : cases)
        expectChain(c);
}

TEST_F(SwitchingModifiers, AnEmptyConstantGivesNothing)
{
    build("Real", qix::Real(0.3), {{"SetConstantLinkModifier"}});
    EXPECT_FALSE(evaluate(qix::Real(0.5)));
    EXPECT_DOUBLE_EQ(dynamic_cast<qix::Real&>(*driven).getValue(), 0.3);
}

// Changes of a modifier's parameters run the link again at the next update
// even when the value stays; other settings wait for the next value.
class ModifierHostUpdates : public modifiertest::ModifierPipelineTest
{
};

TEST_F(ModifierHostUpdates, ParameterChangesReapplyTheValue)
{
    struct Row
    {
        const char* what;
        const char* className;
        std::function<void(kavel::LinkModifier&)> change;
        double expected;
    };
    const auto setMember = [](const char* member, double v) {
        return [member, v](kavel::LinkModifier& m) {
            qix::Object::castTo<qix::Number>(m.getVariableByName(member))->setNumericValue(v);
        };
    };
    const auto setRange = [](const char* member, double begin, double end) {
        return [member, begin, end](kavel::LinkModifier& m) {
            dynamic_cast<kavel::Interval*>(m.getVariableByName(member))->setBounds(begin, end);
        };
    };
    const Row rows[] = {
        {"factor", "MultiplyLinkModifier", setMember("factor", 2.0), 1.0},
        {"divisor", "DivideLinkModifier", setMember("divisor", 2.0), 0.25},
        {"modulo's divisor", "ModuloLinkModifier", setMember("divisor", 0.3), 0.2},
        {"radix", "FloorLinkModifier", setMember("radix", 0.3), 0.3},
        {"power", "PowerLinkModifier", setMember("power", 2.0), 0.25},
        {"minimum's value", "MinimumLinkModifier", setMember("value", 0.2), 0.2},
        {"maximum's value", "MaximumLinkModifier", setMember("value", 0.8), 0.8},
        {"clamp's min", "ClampLinkModifier", setMember("min", 0.6), 0.6},
        {"clamp's max", "ClampLinkModifier", setMember("max", 0.4), 0.4},
        {"offset", "OffsetLinkModifier", setMember("offset", 0.25), 0.75},
        {"input range", "RemapLinkModifier", setRange("inputRange", 0.0, 2.0), 0.25},
        {"output range", "RemapLinkModifier", setRange("outputRange", 0.0, 2.0), 1.0},
        {"absolute deactivated", "AbsoluteLinkModifier",
         [](kavel::LinkModifier& m) { m.activation.setValue(ActivationState::inactive); }, 0.5},
        {"invert deactivated", "InvertLinkModifier",
         [](kavel::LinkModifier& m) { m.activation.setValue(ActivationState::inactive); }, 0.5},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        build("Real", qix::Real(0.0), {{row.className}});
        ASSERT_FALSE(HasFatalFailure());
        evaluate(qix::Real(0.5));
        nextFrame();
        ASSERT_FALSE(parameter->pending);
        row.change(*parameter->modifiers[0]);
        EXPECT_TRUE(parameter->pending);
        nextFrame();
        EXPECT_FALSE(parameter->pending);
        EXPECT_DOUBLE_EQ(dynamic_cast<qix::Real&>(*driven).getValue(), row.expected);
    }
}

TEST_F(ModifierHostUpdates, ActivatingAbsoluteOrInvertReappliesTheValue)
{
    for (const char* className : {"AbsoluteLinkModifier", "InvertLinkModifier"})
    {
        SCOPED_TRACE(className);
        build("Real", qix::Real(0.0), {{className}});
        parameter->modifiers[0]->activation.setValue(ActivationState::inactive);
        evaluate(qix::Real(-4.0));
        EXPECT_DOUBLE_EQ(dynamic_cast<qix::Real&>(*driven).getValue(), -4.0);
        ASSERT_FALSE(parameter->pending);
        parameter->modifiers[0]->activation.setValue(ActivationState::active);
        EXPECT_TRUE(parameter->pending);
        nextFrame();
        EXPECT_DOUBLE_EQ(dynamic_cast<qix::Real&>(*driven).getValue(),
                         juce::String(className) == "AbsoluteLinkModifier" ? 4.0 : -0.25);
    }
}

TEST_F(ModifierHostUpdates, OtherSettingsWaitForTheNextValue)
{
    struct Row
    {
        const char* what;
        modifiertest::ModifierSpec modifier;
        std::function<void(kavel::LinkModifier&)> change;
    };
    const auto setMember = [](const char* member, double v) {
        return [member, v](kavel::LinkModifier& m) {
            qix::Object::castTo<qix::Number>(m.getVariableByName(member))->setNumericValue(v);
        };
    };
    const auto setValue = [](double v) {
        return [v](kavel::LinkModifier& m) {
            dynamic_cast<qix::ObjectOwnedPointer*>(m.getVariableByName("value"))->set(new qix::Real(v), true);
        };
    };
    const Row rows[] = {
        {"to percentage's minimum", {"ToPercentageLinkModifier"}, setMember("minimum", -1.0)},
        {"to percentage's maximum", {"ToPercentageLinkModifier"}, setMember("maximum", 4.0)},
        {"a condition's value", {"IfGreaterThanLinkCondition", "{value = => 'Real 0.0}"}, setValue(0.9)},
        {"a condition's number",
         {"IfLessThanLinkCondition", "{value = => 'Real 1.0}"},
         [](kavel::LinkModifier& m) {
             dynamic_cast<kavel::IfLessThanLinkCondition&>(m).value.get()->setNumericValue(0.1);
         }},
        {"a threshold's direction",
         {"IfCrossedThresholdLinkCondition", "{value = => 'Real 0.0}"},
         [](kavel::LinkModifier& m) {
             dynamic_cast<kavel::IfCrossedThresholdLinkCondition&>(m).direction.setValue(
                 kavel::EdgeDirection::fallingEdge);
         }},
        {"a constant", {"SetConstantLinkModifier", "{value = => 'Real 0.0}"}, setValue(0.9)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        build("Real", qix::Real(0.0), {row.modifier});
        ASSERT_FALSE(HasFatalFailure());
        evaluate(qix::Real(0.5));
        ASSERT_FALSE(parameter->pending);
        row.change(*parameter->modifiers[0]);
        EXPECT_FALSE(parameter->pending);
    }
}

class ModifierChainChecks : public modifiertest::ModifierPipelineTest
{
};

TEST_F(ModifierChainChecks, MessagesTable)
{
    struct Row
    {
        const char* what;
        const char* valueClass;
        modifiertest::Value start;
        std::vector<modifiertest::ModifierSpec> modifiers;
        juce::String message;
    };
    const Row rows[] = {
        {"a text into multiply",
         "Real",
         real(0.0),
         {{"ToStringLinkModifier"}, {"MultiplyLinkModifier"}},
         "Modifier Multiply does not support inputs of type " + qix::StringObject::getStaticClass()->getFriendlyName()},
        {"a Boolean into multiply",
         "Boolean",
         boolean(false),
         {{"MultiplyLinkModifier"}},
         "Modifier Multiply does not support inputs of type " + qix::Boolean::getStaticClass()->getFriendlyName()},
        {"a level into multiply", "ModifierTestLevel", modifiertest::level(0.0), {{"MultiplyLinkModifier"}}, ""},
        {"an empty constant before multiply",
         "Real",
         real(0.0),
         {{"SetConstantLinkModifier"}, {"MultiplyLinkModifier"}},
         "Modifier Multiply does not have any input."},
        {"a text into a comparison",
         "String",
         real(0.0),
         {{"IfGreaterThanLinkCondition"}},
         "Modifier If Greater Than does not support inputs of type "
             + qix::StringObject::getStaticClass()->getFriendlyName()},
        {"a number chain",
         "Real",
         percentage(0.0),
         {{"MultiplyLinkModifier"}, {"ClampLinkModifier"}, {"ToPercentageLinkModifier"}, {"InvertLinkModifier"}},
         ""},
        {"a Boolean through invert and toggle",
         "Boolean",
         boolean(false),
         {{"InvertLinkModifier"}, {"ToggleLinkModifier"}},
         ""},
        {"an integer through a condition to real",
         "Integer",
         real(0.0),
         {{"IfCrossedThresholdLinkCondition"}, {"ToRealLinkModifier"}, {"TrigLinkModifier"}, {"EnableLinkModifier"}},
         "Cannot convert " + qix::Boolean::getStaticClass()->getName() + " to Real for target: "},
        {"a constant into a real", "Boolean", real(0.0), {{"SetConstantLinkModifier", "{value = => 'Real 0.25}"}}, ""},
        {"to string into a text", "ActivationState", text(""), {{"ToStringLinkModifier"}}, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        build(row.valueClass, *row.start, row.modifiers);
        ASSERT_FALSE(HasFatalFailure());
        juce::String message;
        const bool valid = checkParameter(message);
        EXPECT_EQ(valid, row.message.isEmpty()) << message;
        if (row.message.startsWith("Cannot convert"))
            EXPECT_TRUE(message.startsWith(row.message)) << message;
        else
            EXPECT_EQ(message, row.message);
    }
}

// Documents of the rule era stored the modifiers and conditions under
// their older class names, as the parameter's "actions".
class OlderModifierDocuments : public modifiertest::ModifierPipelineTest
{
};

TEST_F(OlderModifierDocuments, RuleActionsAndConditionsLoadAsModifiers)
{
    const qix::Ref<kavel::ParameterBank> loaded(new kavel::ParameterBank());
    ASSERT_TRUE(toolplugintest::loadText(
        *loaded, "{parameters = {=> 'ParameterTool(Real) {actions = {"
                 "=> 'MultiplyRuleAction {factor = 2.5}, "
                 "=> 'ToPercentageRuleAction {minimum = 10.0, maximum = 30.0}, "
                 "=> 'IfCrossedThresholdRuleCondition {direction = \"fallingEdge\", value = => 'Real 0.75}}}}}"));
    ASSERT_EQ(loaded->parameters.size(), 1);
    const auto& modifiers = loaded->parameters[0]->modifiers;
    ASSERT_EQ(modifiers.size(), 3);
    const auto* multiply = dynamic_cast<kavel::MultiplyLinkModifier*>(modifiers[0]);
    const auto* toPercentage = dynamic_cast<kavel::ToPercentageLinkModifier*>(modifiers[1]);
    const auto* threshold = dynamic_cast<kavel::IfCrossedThresholdLinkCondition*>(modifiers[2]);
    ASSERT_NE(multiply, nullptr);
    ASSERT_NE(toPercentage, nullptr);
    ASSERT_NE(threshold, nullptr);
    EXPECT_DOUBLE_EQ(multiply->factor.getValue(), 2.5);
    EXPECT_DOUBLE_EQ(toPercentage->minimum.getValue(), 10.0);
    EXPECT_DOUBLE_EQ(toPercentage->maximum.getValue(), 30.0);
    EXPECT_EQ(threshold->direction.getValue(), kavel::EdgeDirection::fallingEdge);
    ASSERT_NE(threshold->value.get(), nullptr);
    EXPECT_DOUBLE_EQ(threshold->value.get()->getNumericValue(), 0.75);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
