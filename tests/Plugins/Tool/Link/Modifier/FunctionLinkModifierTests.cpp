#include "Plugins/Tool/Link/Modifier/ModifierTestSupport.h"

#include <Plugins/Tool/Function/ScalarFunctions.h>
#include <Plugins/Tool/Link/Modifier/FunctionLinkModifier.h>

#include <qix/values/Real.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using modifiertest::ChainCase;
using modifiertest::real;

constexpr char realModifier[] = "FunctionLinkModifier({input=Real,output=Real})";
// From 1 at 0 to 5 at 2, held beyond.
constexpr char linearRamp[] = "{function = => 'ParametricScalarFunction({input=Real,output=Real}) "
                              "{parameters = {period = 2.0, minimum = 1.0, maximum = 5.0, wrapMode = \"clamp\"}}}";

// The modifier passes a parameter's value through the function it owns.
class FunctionModifiers : public modifiertest::ModifierPipelineTest
{
protected:
    kavel::FunctionLinkModifier* functionModifier() const { return modifierAt<kavel::FunctionLinkModifier>(0); }

    kavel::ParametricScalarFunction* ramp() const
    {
        return dynamic_cast<kavel::ParametricScalarFunction*>(functionModifier()->function.get());
    }

    double drivenValue() const { return dynamic_cast<qix::Real&>(*driven).getValue(); }
};

TEST_F(FunctionModifiers, ALinearFunctionMapsEachInput)
{
    const ChainCase chain{"linear ramp",
                          {{realModifier, linearRamp}},
                          real(0.0),
                          {{real(0.0), real(1.0)},
                           {real(0.5), real(2.0)},
                           {real(1.5), real(4.0)},
                           {real(2.0), real(5.0)},
                           {real(7.0), real(5.0)},
                           {real(-1.0), real(1.0)}}};
    expectChain(chain);
    ASSERT_NE(ramp(), nullptr);
    juce::String message;
    EXPECT_TRUE(checkParameter(message)) << message;
}

TEST_F(FunctionModifiers, WithoutAFunctionTheCheckFailsAndNothingPasses)
{
    build("Real", qix::Real(3.0), {{realModifier, linearRamp}});
    ASSERT_FALSE(HasFatalFailure());
    functionModifier()->function.set(nullptr, true);
    juce::String message;
    EXPECT_FALSE(checkParameter(message));
    EXPECT_EQ(message, "Modifier Function does not support inputs of type Real");
    EXPECT_FALSE(evaluate(qix::Real(0.5)));
    EXPECT_DOUBLE_EQ(drivenValue(), 3.0);
    EXPECT_FALSE(functionModifier()->acceptsInputClass(qix::findClass("Real")));
    EXPECT_EQ(functionModifier()->getOutputClass(qix::findClass("Seconds")), qix::findClass("Seconds"));

    // A function of another input class takes that class and what derives
    // from it only.
    auto* seconds = dynamic_cast<kavel::Function*>(
        qix::findClass("ParametricScalarFunction({input=Seconds,output=Percentage})")->createObject());
    ASSERT_NE(seconds, nullptr);
    functionModifier()->function.set(seconds, true);
    EXPECT_TRUE(functionModifier()->acceptsInputClass(qix::findClass("Seconds")));
    EXPECT_FALSE(functionModifier()->acceptsInputClass(qix::findClass("Real")));
    EXPECT_FALSE(functionModifier()->acceptsInputClass(nullptr));
    EXPECT_EQ(functionModifier()->getOutputClass(qix::findClass("Seconds")), qix::findClass("Percentage"));
}

TEST_F(FunctionModifiers, EditingTheFunctionRunsTheLinkAgain)
{
    build("Real", qix::Real(0.0), {{realModifier, linearRamp}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(evaluate(qix::Real(1.0)));
    EXPECT_DOUBLE_EQ(drivenValue(), 3.0);
    nextFrame();
    ASSERT_FALSE(parameter->pending);

    const modifiertest::ModifierTestCounter editable(functionModifier()->editable);
    ramp()->parameters.setPeriodValue(4.0);
    EXPECT_TRUE(parameter->pending) << "marked by the edit";
    EXPECT_EQ(editable.changes, 0) << "what may be edited stays";
    nextFrame();
    EXPECT_FALSE(parameter->pending);
    EXPECT_DOUBLE_EQ(drivenValue(), 2.0) << "the same input through the new period";
}

TEST_F(FunctionModifiers, ReplacingTheFunctionChangesWhatMayBeEdited)
{
    build("Real", qix::Real(0.0), {{realModifier, linearRamp}});
    ASSERT_FALSE(HasFatalFailure());
    const modifiertest::ModifierTestCounter editable(functionModifier()->editable);
    auto* other = dynamic_cast<kavel::ParametricScalarFunction*>(
        qix::findClass("ParametricScalarFunction({input=Real,output=Real})")->createObject());
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(toolplugintest::loadText(*other, "{parameters = {period = 1.0, maximum = 10.0}}"));
    functionModifier()->function.set(other, true);
    EXPECT_GT(editable.changes, 0);
    EXPECT_TRUE(parameter->pending);
    ASSERT_TRUE(evaluate(qix::Real(0.25)));
    EXPECT_DOUBLE_EQ(drivenValue(), 2.5);
}

TEST_F(FunctionModifiers, BeforePreloadAnEditMarksNothing)
{
    const qix::Ref<kavel::FunctionLinkModifier> loose(
        dynamic_cast<kavel::FunctionLinkModifier*>(modifier(realModifier, linearRamp)));
    ASSERT_NE(loose.get(), nullptr);
    ASSERT_FALSE(loose->isLoaded());
    auto* tool = dynamic_cast<kavel::ParameterTool*>(qix::findClass("ParameterTool(Real)")->createObject());
    const qix::Ref<kavel::ParameterTool> held(tool);
    tool->modifiers.append(loose.get(), false);
    dynamic_cast<kavel::ParametricScalarFunction*>(loose->function.get())->parameters.setPeriodValue(3.0);
    EXPECT_FALSE(tool->pending);
}

// Documents of the rule era stored the function modifier as a function rule
// action of its two classes.
TEST_F(FunctionModifiers, OlderFunctionRuleActionsLoadAsFunctionModifiersWithTheirFunction)
{
    for (const char* tag : {"FunctionRuleAction(Real, Real)", "FunctionRuleAction({input=Real,output=Real})"})
    {
        SCOPED_TRACE(tag);
        const qix::Ref<kavel::ParameterBank> loaded(new kavel::ParameterBank());
        ASSERT_TRUE(toolplugintest::loadText(*loaded, "{parameters = {=> 'ParameterTool(Real) {actions = {=> '"
                                                          + juce::String(tag) + " " + linearRamp + "}}}}"));
        ASSERT_EQ(loaded->parameters.size(), 1);
        ASSERT_EQ(loaded->parameters[0]->modifiers.size(), 1);
        const auto* m = dynamic_cast<kavel::FunctionLinkModifier*>(loaded->parameters[0]->modifiers[0]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getClass()->getClassAttribute("input"), qix::findClass("Real"));
        EXPECT_EQ(m->getClass()->getClassAttribute("output"), qix::findClass("Real"));
        const auto* f = dynamic_cast<const kavel::ParametricScalarFunction*>(m->function.get());
        ASSERT_NE(f, nullptr);
        EXPECT_DOUBLE_EQ(f->parameters.getPeriodValue(), 2.0);
        double y = 0.0;
        ASSERT_TRUE(f->computeScalar(1.0, y));
        EXPECT_DOUBLE_EQ(y, 3.0);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
