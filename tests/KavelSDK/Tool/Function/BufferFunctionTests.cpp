// The buffer-backed functions on the CPU: the buffer scalar function's lookup
// and smoothing, the conversion of any function into an owned one, the
// bufferisation of functions into records, and the buffer shape's samples,
// convolution and window.

#include "KavelSDK/Animation/AnimationTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/Tool/Function/BufferFunctionTestSupport.h"
#include "qix/HistorySpaceTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Tool/Function/BufferFunctionShape.h>
#include <KavelSDK/Tool/Function/BufferScalarFunction.h>
#include <KavelSDK/Tool/Function/BufferisableFunction.h>
#include <KavelSDK/Tool/Function/Function.h>
#include <Plugins/Tool/Function/Shape/EasingFunctionShapes.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>
#include <qix/values/Color.h>
#include <qix/values/Number.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using bufferfunctiontest::SamplesProbeShape;

// slope · x + offset, failing on [failFrom, failTo), over a displayed range
// when it has one.
class LineProbeFunction : public kavel::Function
{
public:
    LineProbeFunction() = default;
    LineProbeFunction(qix::Class* input, qix::Class* output) : kavel::Function(input, output) {}

    double slope = 3.0;
    double offset = 1.0;
    std::optional<std::pair<double, double>> range = std::pair{2.0, 4.0};
    double failFrom = 0.0;
    double failTo = 0.0;

    bool compute(double x, qix::Object& output) const override
    {
        auto* number = castTo<qix::Number>(&output);
        if (number == nullptr || (x >= failFrom && x < failTo))
            return false;
        number->setNumericValue(slope * x + offset);
        return true;
    }
    bool getDisplayedInputRange(double& begin, double& end) const override
    {
        if (!range)
            return false;
        begin = range->first;
        end = range->second;
        return true;
    }

    QIX_CLASS(LineProbeFunction, Function)
};

// Writes component j of its output as gain · x + 0.1 · (j + 1), failing on
// [failFrom, failTo), over a displayed range when it has one.
class ComponentProbeFunction : public kavel::BufferisableFunction
{
public:
    ComponentProbeFunction() = default;
    ComponentProbeFunction(qix::Class* input, qix::Class* output) : kavel::BufferisableFunction(input, output) {}

    qix::Real gain{0.5};
    std::optional<std::pair<double, double>> range = std::pair{0.0, 1.0};
    double failFrom = 0.0;
    double failTo = 0.0;

    static double componentAt(double g, double x, int j) { return g * x + 0.1 * (j + 1); }

    bool compute(double x, qix::Object& output) const override
    {
        if (x >= failFrom && x < failTo)
            return false;
        const int n = output.getNumNumericComponents();
        for (int j = 0; j < n; ++j)
            if (auto* number = castTo<qix::Number>(output.getNumericComponent(j)))
                number->setNumericValue(componentAt(gain.getValue(), x, j));
        return n > 0;
    }
    bool getDisplayedInputRange(double& begin, double& end) const override
    {
        if (!range)
            return false;
        begin = range->first;
        end = range->second;
        return true;
    }

    QIX_CLASS(ComponentProbeFunction, BufferisableFunction, .members = {{QIX_MEMBER(gain)}})
};

// A window falling linearly from 1 in the centre.
class LinearWindowProbe : public kavel::FunctionShape
{
public:
    double evaluate(double x) const override { return x; }

    QIX_CLASS(LinearWindowProbe, FunctionShape)
};

class BufferFunctionTestLibrary : public qix::Library
{
public:
    explicit BufferFunctionTestLibrary(bool withQuadWindow)
    {
        declare<LineProbeFunction>();
        declare<ComponentProbeFunction>();
        declare<SamplesProbeShape>();
        declare<LinearWindowProbe>();
        if (withQuadWindow)
            declare<kavel::QuadFunctionShape>();
    }
    juce::String getName() const override { return "BufferFunctionTest"; }
};

class BufferFunctions : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new BufferFunctionTestLibrary(true); }

    static qix::Class* named(const char* name)
    {
        qix::Class* c = qix::findClass(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    // A new owned buffer function of the classes, made by its class.
    static qix::Ref<qix::Object> makeOwned(const char* input, const char* output)
    {
        qix::Class* c = kavel::findFunctionClass("OwnedBufferScalarFunction", named(input), named(output));
        EXPECT_NE(c, nullptr);
        return qix::Ref<qix::Object>(c != nullptr ? c->createObject() : nullptr);
    }

    static void setSamples(kavel::BufferScalarFunction& function, const std::vector<float>& samples)
    {
        function.values.resize(samples.size(), false);
        for (size_t i = 0; i < samples.size(); ++i)
            function.values[i] = samples[i];
        function.values.changed();
    }
};

// The same without the quad shape's class.
class BufferFunctionsWithoutQuad : public BufferFunctions
{
protected:
    qix::Library* makeTestClassesFirst() override { return new BufferFunctionTestLibrary(false); }
};

// The smoothed samples as the kernel of d taps gives them, in floats.
std::vector<float> smoothedReference(const std::vector<float>& v, int d)
{
    std::vector<float> kernel(static_cast<size_t>(d));
    float sum = 0.0f;
    for (int i = 0; i < d; ++i)
    {
        const float c = (static_cast<float>(i) / static_cast<float>(d - 1) - 0.5f) * 3.0f;
        kernel[static_cast<size_t>(i)] = std::exp(-0.5f * c * c);
        sum += kernel[static_cast<size_t>(i)];
    }
    for (float& k : kernel)
        k /= sum;
    const int n = static_cast<int>(v.size());
    std::vector<float> s(v.size(), 0.0f);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < d; ++j)
            s[static_cast<size_t>(i)] +=
                v[static_cast<size_t>(std::clamp(i + j - d / 2, 0, n - 1))] * kernel[static_cast<size_t>(j)];
    return s;
}

TEST_F(BufferFunctions, TheLookupReadsTheSamplesOverTheRange)
{
    const qix::Ref<qix::Object> made = makeOwned("Real", "Real");
    auto* function = dynamic_cast<kavel::OwnedBufferScalarFunction*>(made.get());
    ASSERT_NE(function, nullptr);
    const std::vector<float> samples{0.0f, 1.0f, 2.0f, 3.0f};
    const std::vector<float> smoothedHalf = smoothedReference(samples, 3);
    struct Case
    {
        const char* what;
        double begin;
        double end;
        double smoothing;
        double x;
        double y;
    };
    const Case cases[] = {
        {"index 2", 0.0, 1.0, 0.0, 0.5, 2.0},
        {"index 3.2, past the last sample", 0.0, 1.0, 0.0, 0.8, 3.0},
        {"the range's end, one step past the last sample", 0.0, 1.0, 0.0, 1.0, 3.0},
        {"before the range", 0.0, 1.0, 0.0, -0.1, 0.0},
        {"index 0.5", 0.0, 1.0, 0.0, 0.125, 0.5},
        {"an empty range reads index 0", 0.5, 0.5, 0.0, 7.0, 0.0},
        {"an empty range reads the first smoothed sample", 0.5, 0.5, 0.5, -3.0, smoothedHalf[0]},
        {"smoothed, before the range: the raw first sample", 0.0, 1.0, 0.5, -0.5, 0.0},
        {"smoothed, past the range: the raw last sample", 0.0, 1.0, 0.5, 1.5, 3.0},
        {"smoothed, inside the range: between smoothed samples", 0.0, 1.0, 0.5, 0.3,
         smoothedHalf[1] + (static_cast<double>(smoothedHalf[2]) - smoothedHalf[1]) * 0.2},
        {"a range of its own", 2.0, 6.0, 0.0, 3.0, 1.0},
    };
    setSamples(*function, samples);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(function->setRange(c.begin, c.end));
        function->smoothing.setValue(c.smoothing, true);
        double y = -7.0;
        ASSERT_TRUE(function->computeScalar(c.x, y));
        EXPECT_EQ(y, static_cast<double>(static_cast<float>(c.y)));
    }

    ASSERT_TRUE(function->setRange(0.0, 1.0));
    function->smoothing.setValue(0.0, true);
    qix::Real output;
    ASSERT_TRUE(function->compute(0.125, output)) << "the scalar path writes a number";
    EXPECT_FLOAT_EQ(static_cast<float>(output.getValue()), 0.5f);
    function->values.clear(true);
    double y = -7.0;
    EXPECT_FALSE(function->computeScalar(0.5, y)) << "no samples";
    EXPECT_EQ(y, -7.0);
    double begin = 0.0;
    double end = 0.0;
    EXPECT_TRUE(function->getInputRange(begin, end)) << "the range answers without samples";
    EXPECT_EQ(begin, 0.0);
    EXPECT_EQ(end, 1.0);
}

// The kernel is ⌊N · smoothing⌋ + 1 taps of a Gaussian cut at ±1.5 standard
// deviations; samples beyond either end repeat the end sample.
TEST_F(BufferFunctions, SmoothingRunsTheKernelOfItsLengthOverTheSamples)
{
    const qix::Ref<qix::Object> made = makeOwned("Real", "Real");
    auto* function = dynamic_cast<kavel::BufferScalarFunction*>(made.get());
    ASSERT_NE(function, nullptr);
    struct Case
    {
        const char* what;
        std::vector<float> samples;
        double smoothing;
        int taps;
    };
    const Case cases[] = {
        {"0.5 of 4 samples: 3 taps", {0.0f, 1.0f, 2.0f, 3.0f}, 0.5, 3},
        {"below 1/N: a copy", {0.0f, 1.0f, 2.0f, 3.0f}, 0.2, 1},
        {"none: a copy", {4.0f, -1.0f, 2.5f}, 0.0, 1},
        {"all of 5 samples: 6 taps", {1.0f, 0.0f, 0.0f, 8.0f, 0.0f}, 1.0, 6},
        {"0.4 of 10 samples: 5 taps", {0, 0, 0, 0, 10, 0, 0, 0, 0, -10}, 0.4, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        setSamples(*function, c.samples);
        function->smoothing.setValue(c.smoothing, true);
        function->refreshSmoothing();
        const std::vector<float> expected = c.taps == 1 ? c.samples : smoothedReference(c.samples, c.taps);
        ASSERT_EQ(function->smoothedValues.getNumElements(), c.samples.size());
        for (size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_FLOAT_EQ(function->smoothedValues[i], expected[i]) << "sample " << i;
    }

    // A change of the samples after a lookup is smoothed at the next one.
    function->smoothing.setValue(0.5, true);
    setSamples(*function, {0.0f, 0.0f, 0.0f, 0.0f});
    double y = -1.0;
    ASSERT_TRUE(function->setRange(0.0, 1.0));
    ASSERT_TRUE(function->computeScalar(0.3, y));
    EXPECT_EQ(y, 0.0);
    setSamples(*function, {0.0f, 4.0f, 4.0f, 0.0f});
    ASSERT_TRUE(function->computeScalar(0.3, y));
    const std::vector<float> s = smoothedReference({0.0f, 4.0f, 4.0f, 0.0f}, 3);
    EXPECT_EQ(y, static_cast<double>(static_cast<float>(s[1] + (static_cast<double>(s[2]) - s[1]) * 0.2)));
}

TEST_F(BufferFunctions, TheOutputRangeIsThatOfTheRawSamples)
{
    const qix::Ref<qix::Object> made = makeOwned("Real", "Real");
    auto* function = dynamic_cast<kavel::BufferScalarFunction*>(made.get());
    ASSERT_NE(function, nullptr);
    double minimum = -7.0;
    double maximum = -7.0;
    EXPECT_FALSE(function->getOutputRange(minimum, maximum)) << "no samples";
    EXPECT_EQ(minimum, -7.0);
    setSamples(*function, {0.0f, 5.0f, -2.0f, 3.0f});
    function->smoothing.setValue(1.0, true);
    function->refreshSmoothing();
    ASSERT_TRUE(function->getOutputRange(minimum, maximum));
    EXPECT_EQ(minimum, -2.0);
    EXPECT_EQ(maximum, 5.0);
    setSamples(*function, {-4.5f});
    ASSERT_TRUE(function->getOutputRange(minimum, maximum)) << "one sample is a range";
    EXPECT_EQ(minimum, -4.5);
    EXPECT_EQ(maximum, -4.5);
}

// The class gives the range ends objects of the input class, each the
// function's own.
TEST_F(BufferFunctions, TheClassGivesTheRangeEndsObjectsOfTheInputClass)
{
    struct Case
    {
        const char* input;
        const char* output;
    };
    for (const Case& c : {Case{"Seconds", "Real"}, Case{"PositiveInteger", "Real"}, Case{"Real", "Percentage"}})
    {
        SCOPED_TRACE(c.input);
        const qix::Ref<qix::Object> made = makeOwned(c.input, c.output);
        auto* function = dynamic_cast<kavel::OwnedBufferScalarFunction*>(made.get());
        ASSERT_NE(function, nullptr);
        ASSERT_NE(function->getBegin(), nullptr);
        ASSERT_NE(function->getEnd(), nullptr);
        EXPECT_NE(function->getBegin(), function->getEnd());
        EXPECT_EQ(function->getBegin()->getClass(), named(c.input));
        EXPECT_EQ(function->getEnd()->getClass(), named(c.input));
        EXPECT_EQ(function->getInputEndVariable(), function->getEnd());
        EXPECT_EQ(function->getVariableByName("begin"), function->getBegin());
        EXPECT_EQ(function->getVariableByName("end"), function->getEnd());
        EXPECT_EQ(function->getVariableByName("values"), &function->values);
        EXPECT_EQ(function->getVariableByName("smoothedValues"), &function->smoothedValues);
        EXPECT_EQ(function->getBegin()->getOwner(), function);
        EXPECT_EQ(function->getInputClass(), named(c.input));
        EXPECT_EQ(function->getOutputClass(), named(c.output));
        const qix::Ref<qix::Object> other = makeOwned(c.input, c.output);
        EXPECT_NE(dynamic_cast<kavel::OwnedBufferScalarFunction*>(other.get())->getBegin(), function->getBegin());
    }
    kavel::OwnedBufferScalarFunction untyped;
    EXPECT_EQ(untyped.getBegin(), nullptr) << "empty until the class is known";
    double begin = 0.0;
    double end = 0.0;
    EXPECT_FALSE(untyped.getInputRange(begin, end));
    // The text the parameter curves declare their history with resolves.
    const qix::Ref<qix::Object> curveValues(
        named("OwnedBufferScalarFunction({input=PositiveInteger,output=Real})")->createObject());
    EXPECT_NE(dynamic_cast<kavel::OwnedBufferScalarFunction*>(curveValues.get()), nullptr);
}

TEST_F(BufferFunctions, ConversionSamplesTheSourceOverItsDisplayedRange)
{
    struct Case
    {
        const char* what;
        std::optional<std::pair<double, double>> range;
        double failFrom;
        double failTo;
        double begin;
        double end;
    };
    const Case cases[] = {
        {"the displayed range", std::pair{2.0, 4.0}, 0.0, 0.0, 2.0, 4.0},
        {"failures write 0 and the pass goes on", std::pair{2.0, 4.0}, 2.5, 3.0, 2.0, 4.0},
        {"without a displayed range, [0, 1]", std::nullopt, 0.0, 0.0, 0.0, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const qix::Ref<qix::Object> made = makeOwned("Real", "Real");
        auto* function = dynamic_cast<kavel::OwnedBufferScalarFunction*>(made.get());
        ASSERT_NE(function, nullptr);
        function->smoothing.setValue(0.5, true);
        setSamples(*function, {9.0f, 9.0f});
        double y = 0.0;
        ASSERT_TRUE(function->computeScalar(0.0, y));
        LineProbeFunction source(named("Real"), named("Real"));
        source.range = c.range;
        source.failFrom = c.failFrom;
        source.failTo = c.failTo;
        ASSERT_TRUE(function->canConvertFrom(source));
        function->convertFrom(source);
        double begin = 0.0;
        double end = 0.0;
        ASSERT_TRUE(function->getInputRange(begin, end));
        EXPECT_EQ(begin, c.begin);
        EXPECT_EQ(end, c.end);
        ASSERT_EQ(function->values.getNumElements(), 1024u);
        int mismatches = 0;
        for (int i = 0; i < 1024; ++i)
        {
            const double x = c.begin + (c.end - c.begin) * i / 1024.0;
            const float expected = x >= c.failFrom && x < c.failTo ? 0.0f : static_cast<float>(3.0 * x + 1.0);
            if (function->values[static_cast<size_t>(i)] != expected && ++mismatches < 4)
                ADD_FAILURE() << "sample " << i << ": " << function->values[static_cast<size_t>(i)] << " instead of "
                              << expected;
        }
        EXPECT_EQ(mismatches, 0);
        // The lookups read the new samples, smoothed anew.
        const std::vector<float> converted(&function->values[0], &function->values[0] + 1024);
        const std::vector<float> smoothed = smoothedReference(converted, 513);
        ASSERT_TRUE(function->computeScalar(c.begin + (c.end - c.begin) * 100.5 / 1024.0, y));
        EXPECT_NEAR(y, 0.5 * (static_cast<double>(smoothed[100]) + smoothed[101]), 1e-4);
    }
}

TEST_F(BufferFunctions, OnlyFunctionsOfTheSameClassesConvert)
{
    const qix::Ref<qix::Object> made = makeOwned("Real", "Real");
    auto* function = dynamic_cast<kavel::OwnedBufferScalarFunction*>(made.get());
    ASSERT_NE(function, nullptr);
    struct Case
    {
        const char* what;
        const char* input;
        const char* output;
        bool converts;
    };
    const Case cases[] = {
        {"the same classes", "Real", "Real", true},
        {"another input class", "Seconds", "Real", false},
        {"another output class", "Real", "Percentage", false},
    };
    for (const Case& c : cases)
    {
        LineProbeFunction source(named(c.input), named(c.output));
        EXPECT_EQ(function->canConvertFrom(source), c.converts) << c.what;
    }
    LineProbeFunction untyped;
    EXPECT_FALSE(function->canConvertFrom(untyped)) << "a function of no classes";
    qix::Real number;
    EXPECT_FALSE(function->canConvertFrom(number)) << "no function";
    const qix::Ref<qix::Object> twin = makeOwned("Real", "Real");
    EXPECT_TRUE(function->canConvertFrom(*twin)) << "another custom curve";
}

TEST_F(BufferFunctions, BufferisationFillsOneRecordPerSampleOfTheRange)
{
    struct Case
    {
        const char* what;
        const char* output;
        int components;
        std::pair<double, double> range;
        double failFrom;
        double failTo;
    };
    const Case cases[] = {
        {"a real", "Real", 1, {-2.0, 6.0}, 0.0, 0.0},
        {"a colour with alpha", "ColorWithAlpha", 4, {0.0, 1.0}, 0.0, 0.0},
        {"failures give records of zeros", "Real", 1, {0.0, 1.0}, 0.25, 0.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ComponentProbeFunction function(named("Real"), named(c.output));
        function.range = c.range;
        function.failFrom = c.failFrom;
        function.failTo = c.failTo;
        const uint64_t before = function.getChangeCount();
        function.bufferise();
        ASSERT_EQ(function.bufferData.getNumElements(), static_cast<uint64_t>(1024 * c.components));
        EXPECT_EQ(function.bufferComponents.getValue(), c.components);
        EXPECT_EQ(function.bufferBegin.getValue(), c.range.first);
        EXPECT_EQ(function.bufferEnd.getValue(), c.range.second);
        EXPECT_EQ(function.getChangeCount(), before) << "the refill is no change of the function";
        int mismatches = 0;
        for (int i = 0; i < 1024; ++i)
        {
            const double x = c.range.first + (c.range.second - c.range.first) * i / 1023.0;
            const bool fails = x >= c.failFrom && x < c.failTo;
            for (int j = 0; j < c.components; ++j)
            {
                const float expected =
                    fails ? 0.0f : static_cast<float>(ComponentProbeFunction::componentAt(0.5, x, j));
                const float actual = function.bufferData[static_cast<size_t>(i * c.components + j)];
                if (std::abs(actual - expected) > 1e-6f && ++mismatches < 4)
                    ADD_FAILURE() << "record " << i << " component " << j << ": " << actual << " instead of "
                                  << expected;
            }
        }
        EXPECT_EQ(mismatches, 0);

        const uint64_t dataChanges = function.bufferData.getNumChanges();
        function.bufferise();
        EXPECT_EQ(function.bufferData.getNumChanges(), dataChanges) << "nothing changed: no refill";
        EXPECT_EQ(function.getChangeCount(), before);

        function.gain.setValue(0.25, true);
        function.bufferise();
        EXPECT_GT(function.bufferData.getNumChanges(), dataChanges) << "a change refills";
        EXPECT_FLOAT_EQ(function.bufferData[static_cast<size_t>(1023 * c.components)],
                        static_cast<float>(ComponentProbeFunction::componentAt(0.25, c.range.second, 0)));
    }
}

// Without numeric components or a displayed range nothing is filled, and the
// next update tries again.
TEST_F(BufferFunctions, AnUnfillableFunctionIsTriedAgainAtTheNextUpdate)
{
    ComponentProbeFunction textual(named("Real"), named("String"));
    textual.bufferise();
    EXPECT_EQ(textual.bufferData.getNumElements(), 0u) << "no numeric components";

    ComponentProbeFunction function(named("Real"), named("Real"));
    function.range.reset();
    const kavel::FrameInformation frame;
    function.update(frame);
    EXPECT_EQ(function.bufferData.getNumElements(), 0u) << "no displayed range";
    EXPECT_EQ(function.bufferData.getNumChanges(), 0u);
    function.range = std::pair{1.0, 3.0};
    function.update(frame);
    ASSERT_EQ(function.bufferData.getNumElements(), 1024u) << "filled at the next update, though nothing changed";
    EXPECT_FLOAT_EQ(function.bufferData[0], static_cast<float>(ComponentProbeFunction::componentAt(0.5, 1.0, 0)));
}

class BufferShapes : public BufferFunctions
{
protected:
    static std::vector<float> refreshed(SamplesProbeShape& shape)
    {
        shape.invalidateBuffer();
        shape.refreshBuffer();
        const qix::Float32Buffer& values = shape.getShapeValues();
        EXPECT_EQ(values.getNumElements(), 1024u);
        std::vector<float> out;
        for (size_t i = 0; i < values.getNumElements(); ++i)
            out.push_back(values[i]);
        return out;
    }
};

// A single sample v at i spreads to the samples within f = ⌊1023 · width + 1⌋
// of it as window(1 − d / f) · v, and every sum is divided by the divisor.
TEST_F(BufferShapes, ConvolutionSpreadsEachNonZeroSampleOverTheWindow)
{
    struct Case
    {
        const char* what;
        double width;
        double divisor;
        int at;
        float value;
        int reach;
    };
    const Case cases[] = {
        {"width 0.01, the default divisor", 0.01, 2.0, 500, 2.0f, 11},
        {"near the start", 0.01, 2.0, 3, 1.0f, 11},
        {"near the end", 0.01, 2.0, 1020, 1.0f, 11},
        {"a wider window and another divisor", 0.05, 4.0, 400, -3.0f, 52},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SamplesProbeShape shape;
        shape.convolution.shape.set(new LinearWindowProbe(), false);
        shape.convolution.windowWidth.setValue(c.width, true);
        shape.convolution.divisionFactor.setValue(c.divisor, true);
        shape.samples[static_cast<size_t>(c.at)] = c.value;
        const std::vector<float> out = refreshed(shape);
        int mismatches = 0;
        for (int k = 0; k < 1024; ++k)
        {
            const int d = std::abs(k - c.at);
            const float spread = d == 0         ? c.value
                                 : d <= c.reach ? static_cast<float>((1.0 - static_cast<double>(d) / c.reach) * c.value)
                                                : 0.0f;
            const float expected = spread / static_cast<float>(c.divisor);
            if (out[static_cast<size_t>(k)] != expected && ++mismatches < 4)
                ADD_FAILURE() << "sample " << k << ": " << out[static_cast<size_t>(k)] << " instead of " << expected;
        }
        EXPECT_EQ(mismatches, 0);
    }

    // With width 0 the samples stay as written, with or without a window.
    SamplesProbeShape shape;
    for (int k = 0; k < 1024; ++k)
        shape.samples[static_cast<size_t>(k)] = static_cast<float>((k * 37) % 11) - 5.0f;
    EXPECT_EQ(refreshed(shape), shape.samples);
    shape.convolution.shape.set(new LinearWindowProbe(), true);
    EXPECT_EQ(refreshed(shape), shape.samples);

    // A NaN sample is spread too.
    SamplesProbeShape spread;
    spread.convolution.shape.set(new LinearWindowProbe(), false);
    spread.convolution.windowWidth.setValue(0.01, true);
    spread.samples[100] = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> out = refreshed(spread);
    for (int k = 89; k <= 111; ++k)
        EXPECT_TRUE(std::isnan(out[static_cast<size_t>(k)])) << k;
    EXPECT_EQ(out[88], 0.0f);
    EXPECT_EQ(out[112], 0.0f);
}

TEST_F(BufferShapes, TheSamplesAreRefilledOnlyWhenInvalidated)
{
    SamplesProbeShape shape;
    shape.samples[0] = 1.0f;
    EXPECT_EQ(shape.evaluate(0.0), 1.0) << "the first lookup fills";
    EXPECT_EQ(shape.fills, 1);
    shape.samples[0] = 2.0f;
    EXPECT_EQ(shape.evaluate(0.0), 1.0) << "not invalidated";
    const kavel::FrameInformation frame;
    shape.update(frame);
    EXPECT_EQ(shape.fills, 1);
    shape.invalidateBuffer();
    shape.update(frame);
    EXPECT_EQ(shape.fills, 2) << "the update refills";
    EXPECT_EQ(shape.evaluate(0.0), 2.0);
    shape.convolution.divisionFactor.setValue(3.0, true);
    EXPECT_EQ(shape.evaluate(0.0), 2.0) << "a closed window spreads nothing";
    EXPECT_EQ(shape.fills, 3) << "a change of the convolution refills";
}

TEST_F(BufferShapes, EvaluationIsBetweenTheSamplesOfTheClampedInput)
{
    SamplesProbeShape shape;
    for (int k = 0; k < 1024; ++k)
        shape.samples[static_cast<size_t>(k)] = static_cast<float>(k) * 0.5f;
    struct Case
    {
        double x;
        double y;
    };
    const Case cases[] = {{1.0, 511.5}, {-3.0, 0.0},          {0.0, 0.0},       {7.0, 511.5},
                          {0.5, 256.0}, {1.5 / 1024.0, 0.75}, {0.999, 511.488}, {1023.0 / 1024.0, 511.5}};
    for (const Case& c : cases)
        EXPECT_NEAR(shape.evaluate(c.x), c.y, 1e-9) << c.x;
    EXPECT_EQ(shape.shapeSampler.samplingParameters.horizontalWrapMode.getValue(), graphics::TextureWrapMode::repeat);
    const qix::Ref<qix::Object> byClass(named("SamplesProbeShape")->createObject());
    auto* made = dynamic_cast<SamplesProbeShape*>(byClass.get());
    ASSERT_NE(made, nullptr);
    const graphics::SamplingParameters& sampling = made->shapeSampler.samplingParameters;
    EXPECT_EQ(sampling.horizontalWrapMode.getValue(), graphics::TextureWrapMode::repeat);
    EXPECT_FALSE(sampling.bindFilters.getValue());
    EXPECT_TRUE(sampling.minificationFilter.getValue());
    EXPECT_FALSE(sampling.magnificationFilter.getValue());
    EXPECT_EQ(made->getVariableByName("samplingParameters"), &made->shapeSampler.samplingParameters);
}

TEST_F(BufferShapes, TheChangeCountAddsTheSamplersAndTheSamples)
{
    SamplesProbeShape shape;
    const auto extra = [&shape] { return shape.getChangeCount() - shape.kavel::FunctionShape::getChangeCount(); };
    EXPECT_EQ(extra(), shape.shapeSampler.getNumChanges() + shape.getShapeValues().getNumChanges());
    const uint64_t before = shape.getChangeCount();
    shape.refreshBuffer();
    EXPECT_GT(shape.getShapeValues().getNumChanges(), 0u);
    EXPECT_EQ(extra(), shape.shapeSampler.getNumChanges() + shape.getShapeValues().getNumChanges());
    EXPECT_GT(shape.getChangeCount(), before);
}

TEST_F(BufferShapes, WideningAWindowWithoutAShapeGivesItTheQuadShape)
{
    SamplesProbeShape shape;
    shape.samples[500] = 2.0f;
    kavel::ConvolutionParameters& convolution = shape.convolution;
    EXPECT_EQ(convolution.windowWidth.getValue(), 0.0);
    EXPECT_EQ(convolution.divisionFactor.getValue(), 2.0);
    EXPECT_EQ(convolution.shape.get(), nullptr);
    // Editable only while the window is open.
    EXPECT_TRUE(convolution.windowWidth.isEditable());
    EXPECT_FALSE(convolution.shape.isEditable());
    EXPECT_FALSE(convolution.divisionFactor.isEditable());

    convolution.windowWidth.setValue(0.2, true);
    ASSERT_NE(convolution.shape.get(), nullptr);
    EXPECT_EQ(convolution.shape.get()->getClass(), named("QuadFunctionShape"));
    EXPECT_TRUE(convolution.shape.isEditable());
    EXPECT_TRUE(convolution.divisionFactor.isEditable());
    std::vector<float> out = refreshed(shape);
    EXPECT_NE(out[490], 0.0f) << "convolved";

    kavel::FunctionShape* quad = convolution.shape.get();
    convolution.windowWidth.setValue(0.0, true);
    EXPECT_EQ(convolution.shape.get(), quad) << "kept";
    out = refreshed(shape);
    EXPECT_EQ(out, shape.samples) << "no convolution";
    convolution.windowWidth.setValue(0.1, true);
    EXPECT_EQ(convolution.shape.get(), quad) << "a window that has a shape keeps it";

    const qix::Ref<qix::Object> made(named("ConvolutionParameters")->createObject());
    auto* parameters = dynamic_cast<kavel::ConvolutionParameters*>(made.get());
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->windowWidth.getValue(), 0.0);
    EXPECT_EQ(parameters->divisionFactor.getValue(), 2.0);
}

// In a space with undo, the quad shape is given in a volatile edit: it forms
// no undo step of its own.
TEST_F(BufferShapes, TheQuadShapeIsGivenInAVolatileEdit)
{
    startServices();
    historytest::HistorySpace space("shape");
    historytest::DiscardingProcessor sink;
    program->rendering()->addObjectSpace(&space);
    auto* shape = static_cast<SamplesProbeShape*>(named("SamplesProbeShape")->createObject());
    space.setRootObject(shape, true);
    space.enableTransactions(&sink);
    {
        animationtest::VolatileWriteLog windows(shape->convolution.shape);
        animationtest::VolatileWriteLog widths(shape->convolution.windowWidth);
        shape->convolution.windowWidth.setValue(0.2, true);
        ASSERT_NE(shape->convolution.shape.get(), nullptr);
        EXPECT_EQ(windows.writes, std::vector<bool>{true});
        EXPECT_EQ(widths.writes, std::vector<bool>{false}) << "the user's edit is not volatile";
    }
    program->rendering()->removeObjectSpace(&space);
}

TEST_F(BufferFunctionsWithoutQuad, WithoutTheQuadShapesClassTheWindowStaysEmpty)
{
    SamplesProbeShape shape;
    shape.samples[500] = 2.0f;
    shape.convolution.windowWidth.setValue(0.2, true);
    EXPECT_EQ(shape.convolution.shape.get(), nullptr);
    shape.refreshBuffer();
    EXPECT_EQ(shape.evaluate(500.0 / 1024.0), 2.0) << "no convolution";
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
