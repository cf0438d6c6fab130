#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <Plugins/Tool/Function/Color/ColorFunctions.h>
#include <Plugins/Tool/Function/PercentageFunctions.h>
#include <Plugins/Tool/Function/ScalarFunctions.h>
#include <Plugins/Tool/Function/Shape/BasicFunctionShapes.h>

#include <qix/values/Number.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using toolplugintest::loadText;
using toolplugintest::makeByName;

constexpr char percentToPercent[] = "ParametricScalarFunction({input=Percentage,output=Percentage})";
constexpr char realToReal[] = "ParametricScalarFunction({input=Real,output=Real})";

// A shape whose values run from −1 to 1.
class ScalarTestWideShape : public kavel::FunctionShape
{
public:
    double evaluate(double x) const override { return 2.0 * x - 1.0; }
    void getValueRange(double& minimum, double& maximum) const override
    {
        minimum = -1.0;
        maximum = 1.0;
    }
};

double number(const qix::Object* object)
{
    const auto* n = dynamic_cast<const qix::Number*>(object);
    return n != nullptr ? n->getNumericValue() : std::nan("");
}

class ScalarFunction : public toolplugintest::ToolPluginTest
{
protected:
    static qix::Ref<kavel::ParametricScalarFunction> parametric(const char* className, const char* settings)
    {
        auto made = makeByName<kavel::ParametricScalarFunction>(className);
        EXPECT_NE(made.get(), nullptr) << className;
        if (made.get() != nullptr)
            EXPECT_TRUE(loadText(*made, settings)) << settings;
        return made;
    }
};

TEST_F(ScalarFunction, ANewParametricFunctionHoldsARampAndSettingsOfItsClasses)
{
    const auto f =
        makeByName<kavel::ParametricScalarFunction>("ParametricScalarFunction({input=Percentage,output=Angle})");
    ASSERT_NE(f.get(), nullptr);
    ASSERT_NE(f->shape.get(), nullptr);
    EXPECT_NE(dynamic_cast<kavel::LinearRampFunctionShape*>(f->shape.get()), nullptr);
    EXPECT_TRUE(f->shape.hasFlag(qix::Object::PropagateChildrenChanges));
    EXPECT_EQ(f->getContentElement(), f->shape.get());
    EXPECT_EQ(f->getDefaultFriendlyName(), "Linear Ramp");
    EXPECT_EQ(f->parameters.getClass(),
              qix::findClass("ParametricScalarFunctionParameters({input=Percentage,output=Angle})"));
    EXPECT_EQ(f->parameters.getPeriod()->getClass(), qix::findClass("Percentage"));
    EXPECT_EQ(f->parameters.getMinimum()->getClass(), qix::findClass("Angle"));
    EXPECT_EQ(f->parameters.getMaximum()->getClass(), qix::findClass("Angle"));
    EXPECT_EQ(f->getInputEndVariable(), f->parameters.getPeriod());
    EXPECT_EQ(f->parameters.wrapMode.getValue(), kavel::FunctionWrapMode::repeat);
    EXPECT_EQ(f->parameters.phase.getValue(), 0.5);
    EXPECT_EQ(f->parameters.offset.getValue(), 0.0);
    EXPECT_EQ(f->parameters.repetitions.getValue(), 1);
    EXPECT_FALSE(f->parameters.inverse.getValue());
    f->shape.set(nullptr, true);
    EXPECT_EQ(f->getDefaultFriendlyName(), f->getClassFriendlyName());

    // The state keeps the members in the order of their declaration.
    const juce::String text = f->parameters.exportToState(false)->toString();
    EXPECT_LT(text.indexOf("minimum"), text.indexOf("maximum")) << text;
    EXPECT_LT(text.indexOf("inverse"), text.indexOf("period")) << text;
    EXPECT_LT(text.indexOf("phase"), text.indexOf("wrapMode")) << text;
    EXPECT_LT(text.indexOf("wrapMode"), text.indexOf("repetitions")) << text;
}

TEST_F(ScalarFunction, AParametricRampGivesTheValuesOfItsWrapPhaseRepetitionsAndInverse)
{
    struct Case
    {
        const char* settings;
        double x;
        double y;
    };
    const Case cases[] = {
        {"{parameters={period=1.0, maximum=1.0}}", 1.25, 0.25},
        {"{parameters={period=1.0, maximum=1.0}}", 2.0, 0.0},
        {"{parameters={period=1.0, maximum=1.0, wrapMode=\"clamp\"}}", 2.0, 1.0},
        {"{parameters={period=1.0, maximum=1.0, wrapMode=\"clamp\"}}", -1.0, 0.0},
        {"{parameters={period=1.0, maximum=1.0, wrapMode=\"mirroredRepeat\"}}", 1.5, 0.5},
        {"{parameters={period=1.0, maximum=1.0, wrapMode=\"mirroredRepeat\"}}", 1.75, 0.25},
        {"{parameters={period=1.0, maximum=1.0, phase=0.25}}", 0.125, 0.25},
        {"{parameters={period=1.0, maximum=1.0, phase=0.25}}", 0.625, 0.75},
        {"{parameters={period=1.0, maximum=1.0, repetitions=3}}", 0.5, 0.5},
        {"{parameters={period=1.0, minimum=2.0, maximum=5.0, inverse=True}}", 0.0, 5.0},
        {"{parameters={period=1.0, minimum=2.0, maximum=5.0, inverse=True}}", 0.25, 4.25},
        {"{parameters={period=2.0, minimum=-1.0, maximum=1.0, offset=0.25}}", 0.5, 0.0},
        // The phase at 1: an input from the end on stays where it is.
        {"{parameters={period=1.0, maximum=1.0, phase=1.0, wrapMode=\"clamp\"}}", 3.0, 1.0},
        {"{parameters={period=1.0, maximum=1.0, phase=1.0, wrapMode=\"clamp\"}}", 0.5, 0.25},
        {"{parameters={period=0.0005, maximum=1.0}}", 0.00025, 0.5},
        {"{shape = => 'SinusFunctionShape void, parameters={period=1.0, minimum=-1.0, maximum=1.0}}", 0.5, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.settings) + " at " + juce::String(c.x));
        const auto f = parametric(realToReal, c.settings);
        ASSERT_NE(f.get(), nullptr);
        double y = std::nan("");
        ASSERT_TRUE(f->computeScalar(c.x, y));
        EXPECT_NEAR(y, c.y, 1e-12);
    }
}

TEST_F(ScalarFunction, APeriodOfZeroOrNoShapeFailsAndTheOutputKeepsItsValue)
{
    const auto zero = parametric(realToReal, "{parameters={period=0.0, maximum=1.0}}");
    const auto shapeless = parametric(realToReal, "{parameters={period=1.0, maximum=1.0}}");
    shapeless->shape.set(nullptr, true);
    for (const kavel::ParametricScalarFunction* f : {zero.get(), shapeless.get()})
    {
        double y = 42.0;
        EXPECT_FALSE(f->computeScalar(0.5, y));
        EXPECT_EQ(y, 42.0);
        qix::Real output(7.0);
        EXPECT_FALSE(f->compute(0.5, output));
        EXPECT_EQ(output.getValue(), 7.0);
    }
}

TEST_F(ScalarFunction, ThePercentageOutputIsHeldWithinItsBoundsByCompute)
{
    const auto f = parametric(percentToPercent, "{parameters={period=1.0, maximum=1.0}}");
    qix::Percentage output;
    ASSERT_TRUE(f->compute(0.75, output));
    EXPECT_DOUBLE_EQ(output.getValue(), 0.75);
}

TEST_F(ScalarFunction, TheRangesFollowTheShapeTheWrapModeAndThePeriod)
{
    const auto f = parametric(realToReal, "{parameters={period=3.0, minimum=4.0, maximum=2.0}}");
    double lo = 0.0;
    double hi = 0.0;
    ASSERT_TRUE(f->getOutputRange(lo, hi));
    EXPECT_EQ(lo, 2.0);
    EXPECT_EQ(hi, 4.0);
    f->shape.set(new ScalarTestWideShape(), true);
    ASSERT_TRUE(f->getOutputRange(lo, hi));
    EXPECT_EQ(lo, 3.0);
    EXPECT_EQ(hi, 7.0);

    ASSERT_TRUE(f->getInputRange(lo, hi));
    EXPECT_EQ(lo, -std::numeric_limits<double>::max());
    EXPECT_EQ(hi, std::numeric_limits<double>::max());
    ASSERT_TRUE(f->getDisplayedInputRange(lo, hi));
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 3.0);
    f->parameters.wrapMode.setValue(kavel::FunctionWrapMode::clamp);
    ASSERT_TRUE(f->getInputRange(lo, hi));
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 3.0);

    const auto positive = parametric("ParametricScalarFunction({input=PositiveReal,output=Real})", "{}");
    ASSERT_TRUE(positive->getInputRange(lo, hi));
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, std::numeric_limits<double>::max());
}

TEST_F(ScalarFunction, AssignedToKeyframesTheFunctionsLeaveTheirKeys)
{
    const auto keys = makeByName<kavel::KeyframeFunction>("KeyframeFunction({input=Real,output=Real})");
    ASSERT_NE(keys.get(), nullptr);
    const auto f = parametric(realToReal, "{shape = => 'SinusFunctionShape void, parameters={period=4.0, minimum=-2.0, "
                                          "maximum=3.0, phase=0.2, repetitions=2}}");
    ASSERT_TRUE(f->canAssignTo(*keys));
    f->assignTo(*keys);
    ASSERT_EQ(keys->getNumKeyframes(), 2u);
    EXPECT_EQ(keys->getKeyframe(0)->getPositionValue(), 0.0);
    EXPECT_EQ(number(keys->getKeyframe(0)->getKeyValue()), -2.0);
    EXPECT_EQ(keys->getKeyframe(1)->getPositionValue(), 4.0);
    EXPECT_EQ(number(keys->getKeyframe(1)->getKeyValue()), 3.0);

    const auto constant = makeByName<kavel::ConstantFunction>("ConstantFunction({input=Real,output=Real})");
    ASSERT_NE(constant.get(), nullptr);
    ASSERT_TRUE(loadText(*constant, "{value=6.5}"));
    ASSERT_TRUE(constant->canAssignTo(*keys));
    constant->assignTo(*keys);
    ASSERT_EQ(keys->getNumKeyframes(), 1u);
    EXPECT_EQ(keys->getKeyframe(0)->getPositionValue(), 0.0);
    EXPECT_EQ(number(keys->getKeyframe(0)->getKeyValue()), 6.5);

    // Another input class is no target; another output class only for the
    // parametric function.
    const auto seconds = makeByName<kavel::KeyframeFunction>("KeyframeFunction({input=Seconds,output=Real})");
    const auto percentages = makeByName<kavel::KeyframeFunction>("KeyframeFunction({input=Real,output=Percentage})");
    EXPECT_FALSE(f->canAssignTo(*seconds));
    EXPECT_TRUE(f->canAssignTo(*percentages));
    EXPECT_FALSE(constant->canAssignTo(*percentages));
}

TEST_F(ScalarFunction, AConstantGivesItsValueEverywhereAndReportsItsDeprecation)
{
    const auto constant = makeByName<kavel::ConstantFunction>("ConstantFunction({input=Seconds,output=Real})");
    ASSERT_NE(constant.get(), nullptr);
    ASSERT_NE(constant->getValue(), nullptr);
    EXPECT_EQ(constant->getValue()->getClass(), qix::findClass("Real"));
    EXPECT_EQ(constant->getValue()->getOwner(), constant.get());
    EXPECT_EQ(constant->getVariableByName("value"), constant->getValue());
    ASSERT_TRUE(loadText(*constant, "{value=-3.5}"));
    for (double x : {-100.0, 0.0, 12.25})
    {
        double y = 0.0;
        ASSERT_TRUE(constant->computeScalar(x, y));
        EXPECT_EQ(y, -3.5);
        qix::Real output;
        ASSERT_TRUE(constant->compute(x, output));
        EXPECT_EQ(output.getValue(), -3.5);
    }
    double lo = 0.0;
    double hi = 0.0;
    ASSERT_TRUE(constant->getOutputRange(lo, hi));
    EXPECT_EQ(lo, -3.5);
    EXPECT_EQ(hi, -3.5);

    qix::SuccessStatus status;
    EXPECT_FALSE(constant->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Constant is deprecated.");

    // A constant of colours has no number.
    const auto colors = makeByName<kavel::ConstantFunction>("ConstantFunction({input=Real,output=ColorWithAlpha})");
    ASSERT_NE(colors.get(), nullptr);
    EXPECT_EQ(colors->getValue()->getClass(), qix::findClass("ColorWithAlpha"));
    qix::ColorWithAlpha color;
    EXPECT_TRUE(colors->compute(0.0, color));
}

TEST_F(ScalarFunction, ConversionsTakeWhatTheOtherFunctionGives)
{
    const auto source = parametric(realToReal, "{parameters={period=5.0, minimum=1.0, maximum=3.0}}");
    const auto target = parametric(realToReal, "{parameters={period=1.0, wrapMode=\"clamp\"}}");
    ASSERT_TRUE(target->canConvertFrom(*source));
    target->convertFrom(*source);
    EXPECT_EQ(target->parameters.getPeriodValue(), 5.0);
    EXPECT_EQ(target->parameters.getMinimumValue(), 1.0);
    EXPECT_EQ(target->parameters.getMaximumValue(), 3.0);
    EXPECT_EQ(target->parameters.wrapMode.getValue(), kavel::FunctionWrapMode::repeat);

    // A constant has no output width: the defaults of the classes.
    const auto constant = makeByName<kavel::ConstantFunction>("ConstantFunction({input=Real,output=Real})");
    ASSERT_TRUE(loadText(*constant, "{value=2.0}"));
    ASSERT_TRUE(target->canConvertFrom(*constant));
    target->convertFrom(*constant);
    qix::Real real;
    EXPECT_EQ(target->parameters.getMinimumValue(), real.getDefaultSmallValue());
    EXPECT_EQ(target->parameters.getMaximumValue(), real.getDefaultLargeValue());

    const auto other = parametric("ParametricScalarFunction({input=Seconds,output=Real})", "{}");
    EXPECT_FALSE(target->canConvertFrom(*other));
    EXPECT_FALSE(constant->canConvertFrom(*other));

    ASSERT_TRUE(constant->canConvertFrom(*source));
    constant->convertFrom(*source);
    EXPECT_EQ(number(constant->getValue()), 1.0 + 2.0 * 0.0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
