#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Function/Shape/EasingFunctionShapes.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using toolplugintest::makeByName;

const char* const easingClassNames[] = {
    "SineFunctionShape", "QuadFunctionShape", "CubicFunctionShape", "QuartFunctionShape",   "QuintFunctionShape",
    "ExpoFunctionShape", "CircFunctionShape", "BackFunctionShape",  "ElasticFunctionShape", "BounceFunctionShape"};

enum class Curve
{
    in,
    out,
    inOut,
    neither
};

qix::Ref<kavel::EasingFunctionShape> makeEasing(const char* className, Curve curve)
{
    auto shape = makeByName<kavel::EasingFunctionShape>(className);
    if (shape.get() != nullptr)
    {
        shape->easeIn.setValue(curve == Curve::in || curve == Curve::inOut, true);
        shape->easeOut.setValue(curve == Curve::out || curve == Curve::inOut, true);
    }
    return shape;
}

// One value of one curve of a shape.
struct EasingValueRow
{
    const char* className;
    Curve curve;
    double x;
    double expected;
    double tolerance;
};

const EasingValueRow easingValueRows[] = {
    {"CubicFunctionShape", Curve::inOut, 0.25, 0.0625, 1e-15},
    {"CubicFunctionShape", Curve::inOut, 0.5, 0.5, 1e-15},
    {"CubicFunctionShape", Curve::inOut, 0.75, 0.9375, 1e-15},
    {"QuadFunctionShape", Curve::out, 0.5, 0.75, 1e-15},
    {"QuadFunctionShape", Curve::in, 0.5, 0.25, 1e-15},
    {"QuartFunctionShape", Curve::in, 0.5, 0.0625, 1e-15},
    {"QuintFunctionShape", Curve::out, 0.5, 1.0 - 1.0 / 32.0, 1e-15},
    {"SineFunctionShape", Curve::in, 0.5, 1.0 - std::cos(std::numbers::pi / 4.0), 1e-15},
    {"SineFunctionShape", Curve::in, 0.5, 0.29289, 1e-5},
    {"CircFunctionShape", Curve::out, 0.5, std::sqrt(0.75), 1e-15},
    // The formula would give 2^−10 at 0 and 1 − 2^−10 at 1.
    {"ExpoFunctionShape", Curve::in, 0.0, 0.0, 0.0},
    {"ExpoFunctionShape", Curve::out, 1.0, 1.0, 0.0},
    {"ExpoFunctionShape", Curve::in, 0.5, std::pow(2.0, -5.0), 1e-15},
    {"ExpoFunctionShape", Curve::inOut, 0.0, 0.0, 0.0},
    {"ExpoFunctionShape", Curve::inOut, 1.0, 1.0, 0.0},
    {"BackFunctionShape", Curve::in, 0.42, -0.1, 2e-3},
    {"BounceFunctionShape", Curve::out, 1.5 / 2.75, 0.75, 1e-6},
    {"BounceFunctionShape", Curve::out, 2.25 / 2.75, 0.9375, 1e-6},
    {"BounceFunctionShape", Curve::out, 1.0, 1.0, 1e-6},
    {"BounceFunctionShape", Curve::out, 0.5 / 2.75, 7.5625 * (0.5 / 2.75) * (0.5 / 2.75), 1e-15},
    {"BounceFunctionShape", Curve::in, 0.25, 1.0 - 7.5625 * (0.75 - 2.25 / 2.75) * (0.75 - 2.25 / 2.75) - 0.9375, 1e-6},
    {"ElasticFunctionShape", Curve::in, 0.0, 0.0, 0.0},
    {"ElasticFunctionShape", Curve::in, 1.0, 1.0, 0.0},
    {"ElasticFunctionShape", Curve::out, 0.0, 0.0, 0.0},
    {"ElasticFunctionShape", Curve::out, 1.0, 1.0, 0.0},
    {"ElasticFunctionShape", Curve::inOut, 0.0, 0.0, 0.0},
    {"ElasticFunctionShape", Curve::inOut, 1.0, 1.0, 0.0},
};

class EasingShape : public toolplugintest::ToolPluginTest
{
};

TEST_F(EasingShape, TheCurvesGiveTheirValues)
{
    for (const EasingValueRow& row : easingValueRows)
    {
        SCOPED_TRACE(juce::String(row.className) + " curve " + juce::String(static_cast<int>(row.curve)) + " at "
                     + juce::String(row.x));
        const auto shape = makeEasing(row.className, row.curve);
        ASSERT_NE(shape.get(), nullptr);
        EXPECT_NEAR(shape->evaluate(row.x), row.expected, row.tolerance);
    }
}

TEST_F(EasingShape, ANewShapeEasesInAndOutAndWithNeitherFlagItIsX)
{
    for (const char* name : easingClassNames)
    {
        SCOPED_TRACE(name);
        const auto made = makeByName<kavel::EasingFunctionShape>(name);
        ASSERT_NE(made.get(), nullptr);
        EXPECT_TRUE(made->easeIn.getValue());
        EXPECT_TRUE(made->easeOut.getValue());
        EXPECT_EQ(made->evaluate(0.3), made->computeEaseInOut(0.3));
        const auto plain = makeEasing(name, Curve::neither);
        for (const double x : {-0.5, 0.0, 0.1, 0.37, 0.5, 0.9, 1.0, 1.5})
            EXPECT_EQ(plain->evaluate(x), x) << x;
    }
}

TEST_F(EasingShape, EveryCurveRunsFromZeroToOneAndTheInOutCurvesPassTheMiddle)
{
    for (const char* name : easingClassNames)
        for (const Curve curve : {Curve::in, Curve::out, Curve::inOut})
        {
            SCOPED_TRACE(juce::String(name) + " curve " + juce::String(static_cast<int>(curve)));
            const auto shape = makeEasing(name, curve);
            ASSERT_NE(shape.get(), nullptr);
            // Bounce's single-precision breakpoints leave it a few ulps of
            // a float away.
            EXPECT_NEAR(shape->evaluate(0.0), 0.0, 1e-6);
            EXPECT_NEAR(shape->evaluate(1.0), 1.0, 1e-6);
            if (curve == Curve::inOut)
                EXPECT_NEAR(shape->evaluate(0.5), 0.5, 1e-6);
        }
}

// The least and the greatest value over a fine sweep of [0, 1].
void sweep(const kavel::FunctionShape& shape, double& lowest, double& highest)
{
    lowest = std::numeric_limits<double>::infinity();
    highest = -lowest;
    for (int i = 0; i <= 100000; ++i)
    {
        const double y = shape.evaluate(i / 100000.0);
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
}

TEST_F(EasingShape, TheElasticCurvesSwingAroundTheirEnds)
{
    struct Row
    {
        Curve curve;
        double lowest;
        double highest;
    };
    const Row rows[] = {{Curve::in, -0.373, 1.0}, {Curve::out, 0.0, 1.373}, {Curve::inOut, -0.118, 1.118}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(static_cast<int>(row.curve));
        double lowest = 0.0, highest = 0.0;
        sweep(*makeEasing("ElasticFunctionShape", row.curve), lowest, highest);
        EXPECT_NEAR(lowest, row.lowest, 1e-3);
        EXPECT_NEAR(highest, row.highest, 1e-3);
    }
}

TEST_F(EasingShape, BackAndElasticReportTheRangesOfTheirOvershoots)
{
    struct Row
    {
        const char* className;
        Curve curve;
        double minimum;
        double maximum;
    };
    const Row rows[] = {
        {"BackFunctionShape", Curve::neither, 0.0, 1.0},    {"BackFunctionShape", Curve::in, -0.11, 1.0},
        {"BackFunctionShape", Curve::out, 0.0, 1.11},       {"BackFunctionShape", Curve::inOut, -0.11, 1.11},
        {"ElasticFunctionShape", Curve::neither, 0.0, 1.0}, {"ElasticFunctionShape", Curve::in, -0.4, 1.0},
        {"ElasticFunctionShape", Curve::out, 0.0, 1.38},    {"ElasticFunctionShape", Curve::inOut, -0.14, 1.13}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(juce::String(row.className) + " curve " + juce::String(static_cast<int>(row.curve)));
        const auto shape = makeEasing(row.className, row.curve);
        double minimum = 0.0, maximum = 0.0;
        shape->getValueRange(minimum, maximum);
        EXPECT_EQ(minimum, row.minimum);
        EXPECT_EQ(maximum, row.maximum);
        // The curve stays inside what it reports.
        double lowest = 0.0, highest = 0.0;
        sweep(*shape, lowest, highest);
        EXPECT_GE(lowest, minimum);
        EXPECT_LE(highest, maximum);
    }
    for (const char* name : easingClassNames)
    {
        if (juce::String(name) == "BackFunctionShape" || juce::String(name) == "ElasticFunctionShape")
            continue;
        for (const Curve curve : {Curve::in, Curve::out, Curve::inOut, Curve::neither})
        {
            SCOPED_TRACE(juce::String(name) + " curve " + juce::String(static_cast<int>(curve)));
            double minimum = -1.0, maximum = -1.0;
            makeEasing(name, curve)->getValueRange(minimum, maximum);
            EXPECT_EQ(minimum, 0.0);
            EXPECT_EQ(maximum, 1.0);
        }
    }
}

// The out curve of Bounce halved, so that the in and in-out curves show
// they are made of it.
class HalvedBounceShape : public kavel::BounceFunctionShape
{
public:
    double computeEaseOut(double x) const override { return 0.5 * x; }

    QIX_CLASS(HalvedBounceShape, BounceFunctionShape)
};

TEST_F(EasingShape, BouncesInCurvesFollowAnOverriddenOutCurve)
{
    HalvedBounceShape shape;
    EXPECT_DOUBLE_EQ(shape.computeEaseIn(0.4), 1.0 - 0.5 * 0.6);
    EXPECT_DOUBLE_EQ(shape.computeEaseInOut(0.2), 0.5 * (1.0 - 0.5 * 0.6));
    EXPECT_DOUBLE_EQ(shape.computeEaseInOut(0.7), 0.5 * 0.5 * 0.4 + 0.5);
}

TEST_F(EasingShape, ConvertingOneEasingShapeIntoAnotherKeepsTheFlags)
{
    const auto back = makeEasing("BackFunctionShape", Curve::out);
    for (const char* name : easingClassNames)
    {
        SCOPED_TRACE(name);
        const auto target = makeByName<kavel::EasingFunctionShape>(name);
        ASSERT_TRUE(target->canConvertFrom(*back));
        target->convertFrom(*back);
        EXPECT_FALSE(target->easeIn.getValue());
        EXPECT_TRUE(target->easeOut.getValue());
        EXPECT_EQ(target->evaluate(0.3), target->computeEaseOut(0.3));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
