// The function model on the CPU: typed classes from the generators, the
// classes a function learns from them, the base operations and those of
// the scalar, sampled and colour functions and of the easing shapes.

#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/Tool/Function/FunctionTestSupport.h"

#include <KavelSDK/Tool/Function/ColorFunction.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <KavelSDK/Tool/Function/FunctionShape.h>
#include <KavelSDK/Tool/Function/Keyframe.h>
#include <KavelSDK/Tool/Function/SampledRealFunction.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/values/Color.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using functiontest::ProbeColorFunction;
using functiontest::ProbeEasingShape;
using functiontest::ProbeFunction;
using functiontest::ProbeScalarFunction;
using functiontest::ProbeShape;
using kavel::SampledRealFunction;

class FunctionModel : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new functiontest::FunctionTestLibrary(); }

    static qix::Class* named(const char* name)
    {
        qix::Class* c = qix::findClass(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

qix::StatePtr parse(const juce::String& text)
{
    qix::ExecutionContext context;
    return qix::State::parse(context, text, "function");
}

TEST_F(FunctionModel, TypedClassesAreMadeOnceAndRecordTheirArguments)
{
    qix::Class* seconds = named("Seconds");
    qix::Class* real = named("Real");
    qix::Class* typed = kavel::findFunctionClass("ScalarFunction", seconds, real);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(kavel::findFunctionClass("ScalarFunction", seconds, real), typed);
    EXPECT_EQ(qix::findClass("ScalarFunction({input = Seconds, output = Real})"), typed) << "the same text, spaced";
    EXPECT_EQ(typed->getClassAttribute("input"), seconds);
    EXPECT_EQ(typed->getClassAttribute("output"), real);
    EXPECT_TRUE(typed->isAbstract());
    EXPECT_EQ(typed->getBaseClass()->getName(), "Function({input = Seconds, output = Real})");
    EXPECT_EQ(typed->getBaseClass()->getBaseClass(), named("Function"));

    struct Refused
    {
        const char* what;
        const char* family;
        qix::Class* input;
        qix::Class* output;
    };
    const Refused refused[] = {{"an unregistered family", "NoSuchFunction", seconds, real},
                               {"no input class", "ScalarFunction", nullptr, real},
                               {"no output class", "Function", seconds, nullptr}};
    for (const Refused& r : refused)
        EXPECT_EQ(kavel::findFunctionClass(r.family, r.input, r.output), nullptr) << r.what;

    for (const char* expression : {"ScalarFunction({input = Seconds, speed = Real})", "Function({ratio = Real})"})
    {
        juce::String error;
        EXPECT_EQ(qix::ClassRegistry::getInstance().findClassWithError(expression, error), nullptr) << expression;
        EXPECT_TRUE(error.startsWith("Could not find parameter ")) << expression << ": " << error;
    }
}

// SampledRealFunction(X) and the plain class make the same objects; only
// the plain class declares the samples.
TEST_F(FunctionModel, SampledFunctionsOfEitherClassAreTheSameObjects)
{
    qix::Class* plain = named("SampledRealFunction");
    qix::Class* generated = named("SampledRealFunction(Real)");
    ASSERT_NE(plain, generated);
    for (qix::Class* c : {plain, generated})
    {
        SCOPED_TRACE(c->getName());
        const qix::Ref<qix::Object> made(c->createObject());
        auto* sampled = dynamic_cast<SampledRealFunction*>(made.get());
        ASSERT_NE(sampled, nullptr);
        EXPECT_EQ(made->getClass(), c);
        EXPECT_EQ(sampled->getInputClass(), named("PositiveInteger"));
        EXPECT_EQ(sampled->getOutputClass(), named("Real"));
    }
    EXPECT_NE(plain->findVariableDeclaration("values"), nullptr);
    EXPECT_EQ(generated->findVariableDeclaration("values"), nullptr);
    EXPECT_EQ(generated->getNumVariables(), kavel::Element::numElementVariables);
    EXPECT_EQ(generated->getClassAttribute("value"), named("Real"));
    EXPECT_EQ(generated->getBaseClass()->getName(), "ScalarFunction({input = PositiveInteger, output = Real})");
    EXPECT_EQ(named("SampledRealFunction(Percentage)")->getClassAttribute("output"), named("Percentage"));
}

// The classes are looked up on the object's class once, and kept.
TEST_F(FunctionModel, AFunctionMadeByClassNameLearnsItsClassesOnce)
{
    qix::Class* c = named("SampledRealFunction(Real)");
    const qix::Ref<qix::Object> made(c->createObject());
    auto* function = dynamic_cast<kavel::Function*>(made.get());
    ASSERT_NE(function, nullptr);
    ASSERT_EQ(function->getInputClass(), named("PositiveInteger"));

    const qix::StatePtr before = c->getAttribute("input");
    qix::StatePtr other = new qix::State();
    other->setClassValue(named("Seconds"));
    c->setAttributeSilently("input", other);
    EXPECT_EQ(function->getInputClass(), named("PositiveInteger"));
    c->setAttributeSilently("input", before);

    ProbeFunction untyped;
    EXPECT_EQ(untyped.getInputClass(), nullptr) << "the plain class records no input";
    EXPECT_EQ(untyped.getOutputClass(), nullptr);
    ProbeFunction given(named("Seconds"), named("Percentage"));
    EXPECT_EQ(given.getInputClass(), named("Seconds"));
    EXPECT_EQ(given.getOutputClass(), named("Percentage"));
}

TEST_F(FunctionModel, TheBaseInputRangeIsThatOfABoundedInputNumber)
{
    struct Case
    {
        const char* input;
        bool known;
        double begin;
        double end;
    };
    const Case cases[] = {{"Percentage", true, 0.0, 1.0},
                          {"Real", false, 0.0, 0.0},
                          {"Seconds", false, 0.0, 0.0},
                          {"ColorWithAlpha", false, 0.0, 0.0},
                          {nullptr, false, 0.0, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input != nullptr ? c.input : "no input class");
        ProbeFunction function(c.input != nullptr ? named(c.input) : nullptr, named("Real"));
        double begin = -7.0;
        double end = -7.0;
        ASSERT_EQ(function.getInputRange(begin, end), c.known);
        EXPECT_EQ(begin, c.known ? c.begin : -7.0) << "untouched when unknown";
        EXPECT_EQ(end, c.known ? c.end : -7.0);
        double shownBegin = -7.0;
        double shownEnd = -7.0;
        EXPECT_EQ(function.getDisplayedInputRange(shownBegin, shownEnd), c.known);
        EXPECT_EQ(shownBegin, begin);
        EXPECT_EQ(shownEnd, end);
        std::set<double> keys;
        function.collectKeyInputs(keys);
        const std::set<double> expectedKeys = c.known ? std::set<double>{c.begin, c.end} : std::set<double>{};
        EXPECT_EQ(keys, expectedKeys);
        double minimum = -7.0;
        double maximum = -7.0;
        EXPECT_FALSE(function.getOutputRange(minimum, maximum));
        // A key of the value there for every typed function; none without an input class.
        const qix::Ref<kavel::Keyframe> key(function.createKeyframe(0.5));
        EXPECT_EQ(key.get() != nullptr, c.input != nullptr);
        EXPECT_EQ(function.getInputEndVariable(), nullptr);
    }
}

TEST_F(FunctionModel, TheBaseScalarIsTheValueComputedIntoAnObjectOfTheOutputClass)
{
    struct Case
    {
        const char* what;
        const char* output;
        double slope;
        bool fails;
        double x;
        std::optional<double> y;
    };
    const Case cases[] = {
        {"a real", "Real", 2.0, false, 1.5, 3.0},
        {"a percentage, as the function wrote it", "Percentage", 1.0, false, 0.75, 0.75},
        {"a failed compute", "Real", 1.0, true, 1.0, std::nullopt},
        {"an output that is no number", "ColorWithAlpha", 1.0, false, 1.0, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProbeFunction function(named("Real"), named(c.output));
        function.slope.setValue(c.slope);
        function.fails.setValue(c.fails);
        double y = -7.0;
        ASSERT_EQ(function.computeScalar(c.x, y), c.y.has_value());
        EXPECT_DOUBLE_EQ(y, c.y.value_or(-7.0));
    }
    ProbeFunction untyped;
    double y = -7.0;
    EXPECT_FALSE(untyped.computeScalar(1.0, y)) << "no output class";

    // A colour answers its first component.
    ProbeColorFunction gradient;
    ASSERT_TRUE(gradient.computeScalar(0.5, y));
    EXPECT_DOUBLE_EQ(y, 1.0);
}

// Evaluating never writes into the class's default instance, from which
// every new object of the class is made.
TEST_F(FunctionModel, EvaluatingLeavesTheOutputClassDefaultsAlone)
{
    qix::Class* percentage = named("Percentage");
    const double declared = dynamic_cast<qix::Number*>(percentage->getPrototype())->getNumericValue();
    ProbeFunction function(named("Real"), percentage);
    double y = 0.0;
    ASSERT_TRUE(function.computeScalar(0.7, y));
    EXPECT_DOUBLE_EQ(y, 0.7);
    const qix::Ref<qix::Object> made(percentage->createObject());
    EXPECT_EQ(dynamic_cast<qix::Number*>(made.get())->getNumericValue(), declared);
    EXPECT_EQ(dynamic_cast<qix::Number*>(percentage->getPrototype())->getNumericValue(), declared);
}

TEST_F(FunctionModel, TwoThreadsEvaluatingFunctionsOfOneOutputClassGetTheirOwnValues)
{
    constexpr int evaluations = 10000;
    const double slopes[] = {2.0, -3.0};
    std::vector<std::unique_ptr<ProbeFunction>> functions;
    for (const double slope : slopes)
    {
        functions.push_back(std::make_unique<ProbeFunction>(named("Real"), named("Real")));
        functions.back()->slope.setValue(slope);
    }
    int wrong[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < evaluations; ++i)
            {
                double y = 0.0;
                if (!functions[static_cast<size_t>(t)]->computeScalar(i, y) || y != slopes[t] * i)
                    ++wrong[t];
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

TEST_F(FunctionModel, AScalarFunctionWritesTheHeldValueOrLeavesTheOutput)
{
    struct Case
    {
        const char* what;
        const char* output;
        double value;
        bool fails;
        bool written;
        double expected;
    };
    const Case cases[] = {
        {"within the bounds", "Percentage", 0.4, false, true, 0.4},
        {"above them", "Percentage", 1.7, false, true, 1.0},
        {"below them", "Percentage", -3.0, false, true, 0.0},
        {"an unbounded output", "Real", 1.7, false, true, 1.7},
        {"a failed scalar", "Percentage", 0.9, true, false, 0.25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProbeScalarFunction function;
        function.value.setValue(c.value);
        function.fails.setValue(c.fails);
        const qix::Ref<qix::Object> output(named(c.output)->createObject());
        auto* number = dynamic_cast<qix::Number*>(output.get());
        ASSERT_NE(number, nullptr);
        number->setNumericValue(0.25);
        EXPECT_EQ(function.compute(0.0, *output), c.written);
        EXPECT_DOUBLE_EQ(number->getNumericValue(), c.expected);
    }
    ProbeScalarFunction function;
    qix::ColorWithAlpha colour(0.1, 0.2, 0.3, 0.4);
    EXPECT_FALSE(function.compute(0.0, colour)) << "a colour is no number";
}

TEST_F(FunctionModel, ASampledFunctionLooksUpBetweenItsSamples)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<double> samples;
        double x;
        std::optional<double> y;
    };
    const Case cases[] = {
        {"before the first sample", {0, 10, 20}, -0.5, std::nullopt},
        {"between two samples", {0, 10, 20}, 0.25, 2.5},
        {"between the next two", {0, 10, 20}, 1.5, 15.0},
        {"at the last sample", {0, 10, 20}, 2.0, 20.0},
        {"past it", {0, 10, 20}, 7.0, 20.0},
        {"not a number", {0, 10, 20}, nan, std::nullopt},
        {"one sample", {5}, 0.0, 5.0},
        {"one sample, further on", {5}, 3.0, 5.0},
        {"no sample", {}, 0.0, std::nullopt},
        {"in single precision", {0, 1}, 1.0 / 3.0, static_cast<double>(static_cast<float>(1.0 / 3.0))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SampledRealFunction function;
        function.setValues(c.samples);
        double y = -7.0;
        ASSERT_EQ(function.computeScalar(c.x, y), c.y.has_value());
        EXPECT_EQ(y, c.y.value_or(-7.0));
    }
}

TEST_F(FunctionModel, ASampledFunctionsRangesFollowItsSamples)
{
    struct Case
    {
        std::vector<double> samples;
        double inputEnd;
        std::optional<std::pair<double, double>> output;
    };
    const Case cases[] = {{{0, 10, 20}, 2.0, std::pair{0.0, 20.0}},
                          {{4, -1, 3, 2}, 3.0, std::pair{-1.0, 4.0}},
                          {{5}, 1.0, std::nullopt},
                          {{}, 1.0, std::nullopt}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.samples.size());
        SampledRealFunction function;
        function.setValues(c.samples);
        double begin = -7.0;
        double end = -7.0;
        ASSERT_TRUE(function.getInputRange(begin, end));
        EXPECT_EQ(begin, 0.0);
        EXPECT_EQ(end, c.inputEnd);
        double minimum = -7.0;
        double maximum = -7.0;
        ASSERT_EQ(function.getOutputRange(minimum, maximum), c.output.has_value());
        EXPECT_EQ(minimum, c.output ? c.output->first : -7.0);
        EXPECT_EQ(maximum, c.output ? c.output->second : -7.0);
    }

    // The scalar path writes the sample into the output number.
    SampledRealFunction function;
    function.setValues(std::vector<double>{0, 10, 20});
    qix::Real output;
    ASSERT_TRUE(function.compute(0.25, output));
    EXPECT_EQ(output.getValue(), 2.5);
}

TEST_F(FunctionModel, AColourFunctionHoldsItsInputAndEveryComponentWithinZeroAndOne)
{
    struct Case
    {
        double x;
        double evaluatedAt;
    };
    const Case cases[] = {{0.5, 0.5}, {3.0, 1.0}, {-2.0, 0.0}, {1.0, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        ProbeColorFunction gradient;
        qix::ColorWithAlpha output;
        ASSERT_TRUE(gradient.compute(c.x, output));
        EXPECT_EQ(gradient.lastX, c.evaluatedAt);
        EXPECT_EQ(output.red.getValue(), 1.0);
        EXPECT_EQ(output.green.getValue(), 0.0);
        EXPECT_EQ(output.blue.getValue(), 0.5);
        EXPECT_EQ(output.alpha.getValue(), 1.0);
    }
    ProbeColorFunction gradient;
    qix::Real notAColour;
    EXPECT_FALSE(gradient.compute(0.5, notAColour));
    EXPECT_EQ(gradient.getInputClass(), named("Percentage"));
    EXPECT_EQ(gradient.getOutputClass(), named("ColorWithAlpha"));
}

TEST_F(FunctionModel, AnEasingShapeFollowsItsFlags)
{
    constexpr double x = 0.3;
    struct Case
    {
        bool in;
        bool out;
        double expected;
    };
    const Case cases[] = {{false, false, x},
                          {true, false, x * x},
                          {false, true, 1.0 - (1.0 - x) * (1.0 - x)},
                          {true, true, 0.25 + 0.5 * x}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(static_cast<int>(c.in)) + juce::String(static_cast<int>(c.out)));
        ProbeEasingShape shape;
        shape.easeIn.setValue(c.in);
        shape.easeOut.setValue(c.out);
        EXPECT_DOUBLE_EQ(shape.evaluate(x), c.expected);
    }
    ProbeEasingShape fresh;
    EXPECT_TRUE(fresh.easeIn.getValue());
    EXPECT_TRUE(fresh.easeOut.getValue());
    const qix::Ref<qix::Object> made(named("ProbeEasingShape")->createObject());
    EXPECT_TRUE(dynamic_cast<ProbeEasingShape*>(made.get())->easeIn.getValue());
    EXPECT_TRUE(dynamic_cast<ProbeEasingShape*>(made.get())->easeOut.getValue());
}

TEST_F(FunctionModel, AnEasingShapeTakesTheFlagsOfAnotherAndOnlyEasingShapesAreIncreasing)
{
    const bool flagPairs[][2] = {{false, true}, {true, false}, {false, false}};
    for (const auto& flags : flagPairs)
    {
        ProbeEasingShape source;
        source.easeIn.setValue(flags[0]);
        source.easeOut.setValue(flags[1]);
        ProbeEasingShape target;
        ASSERT_TRUE(target.canConvertFrom(source));
        target.convertFrom(source);
        EXPECT_EQ(target.easeIn.getValue(), flags[0]);
        EXPECT_EQ(target.easeOut.getValue(), flags[1]);
    }
    ProbeEasingShape easing;
    ProbeShape plain;
    EXPECT_FALSE(easing.canConvertFrom(plain));
    EXPECT_TRUE(easing.isIncreasingFunction());
    EXPECT_FALSE(plain.isIncreasingFunction());
    double minimum = -7.0;
    double maximum = -7.0;
    plain.getValueRange(minimum, maximum);
    EXPECT_EQ(minimum, 0.0);
    EXPECT_EQ(maximum, 1.0);
}

TEST_F(FunctionModel, AStoredToolsEntryLoadsSilentlyAndCopiesCopyTheFunction)
{
    const auto state = parse("'ProbeScalarFunction {tools = {=> 'ProbeShape {}}, value = 2.5}");
    ASSERT_NE(state, nullptr);
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    ProbeScalarFunction loaded;
    EXPECT_TRUE(loaded.loadFromState(context, *state));
    EXPECT_EQ(report, "");
    EXPECT_EQ(loaded.value.getValue(), 2.5);

    ProbeScalarFunction copy;
    loaded.copyFunction(12.0, copy);
    EXPECT_EQ(copy.value.getValue(), 2.5);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
