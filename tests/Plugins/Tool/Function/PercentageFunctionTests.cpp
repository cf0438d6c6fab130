#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Function/PercentageFunctions.h>
#include <Plugins/Tool/Function/ScalarFunctions.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/values/Real.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using toolplugintest::loadText;
using toolplugintest::makeByName;

// A function made by class name with its settings, and its values at inputs.
struct ValueRow
{
    const char* className;
    const char* settings;
    double x;
    double y;
    double tolerance = 1e-12;
};

const ValueRow valueRows[] = {
    {"ColorLevelFunction", "{}", 0.3, 0.3},
    {"ColorLevelFunction", "{}", 1.0, 1.0},
    {"ColorLevelFunction", "{inputGamma=2.0}", 0.5, 0.5672, 1e-4},
    {"ColorLevelFunction", "{inputGamma=0.5}", 0.5, 0.25},
    {"ColorLevelFunction", "{inputBlack=0.5, inputWhite=0.5, outputBlack=0.1, outputWhite=0.9}", 0.4, 0.1},
    {"ColorLevelFunction", "{inputBlack=0.5, inputWhite=0.5, outputBlack=0.1, outputWhite=0.9}", 0.5, 0.9},
    {"ColorLevelFunction", "{inputBlack=0.2, inputWhite=0.6, outputBlack=0.1, outputWhite=0.8}", 0.1, 0.1},
    {"ColorLevelFunction", "{inputBlack=0.2, inputWhite=0.6, outputBlack=0.1, outputWhite=0.8}", 0.2, 0.1},
    {"ColorLevelFunction", "{inputBlack=0.2, inputWhite=0.6, outputBlack=0.1, outputWhite=0.8}", 0.4, 0.45},
    {"ColorLevelFunction", "{inputBlack=0.2, inputWhite=0.6, outputBlack=0.1, outputWhite=0.8}", 0.6, 0.8},
    {"ColorLevelFunction", "{inputBlack=0.2, inputWhite=0.6, outputBlack=0.1, outputWhite=0.8}", 0.9, 0.8},
    {"ToneBalanceFunction", "{}", 0.0, 0.0},
    {"ToneBalanceFunction", "{}", 0.5, 1.0},
    {"ToneBalanceFunction", "{}", 1.0, 0.0},
    {"ToneBalanceFunction", "{}", 0.25, 0.125},
    {"ToneBalanceFunction", "{shadows=0.0, midtones=0.5, highlights=1.0}", 0.25, 0.0982, 1e-4},
    {"ToneBalanceFunction", "{shadows=1.0, midtones=1.0, highlights=1.0}", 0.5, 1.0},
    {"FalloffFunction(PositiveMeters)", "{}", 0.0, 1.0},
    {"FalloffFunction(PositiveMeters)", "{}", 2.5, 0.5625},
    {"FalloffFunction(PositiveMeters)", "{}", 10.0, 0.0},
    {"FalloffFunction(PositiveMeters)", "{}", 12.0, 0.0},
    {"FalloffFunction(Real)", "{}", -3.0, 1.0},
    {"FalloffFunction(Real)", "{exponent=0.0}", 9.99, 1.0},
    {"FalloffFunction(Real)", "{exponent=0.0}", 10.0, 0.0},
    {"FalloffFunction(Real)", "{exponent=1.0, interval={center=3.0, size=2.0, begin=2.0, end=4.0}}", 3.5, 0.25},
    {"FalloffFunction(Real)", "{exponent=1.0, interval={center=3.0, size=0.0, begin=3.0, end=3.0}}", 2.9, 1.0},
    {"FalloffFunction(Real)", "{exponent=1.0, interval={center=3.0, size=0.0, begin=3.0, end=3.0}}", 3.0, 0.0},
};

class PercentageFunction : public toolplugintest::ToolPluginTest
{
protected:
    static qix::Ref<kavel::ScalarFunction> make(const char* className, const char* settings)
    {
        auto made = makeByName<kavel::ScalarFunction>(className);
        EXPECT_NE(made.get(), nullptr) << className;
        if (made.get() != nullptr)
            EXPECT_TRUE(loadText(*made, settings)) << settings;
        return made;
    }
};

TEST_F(PercentageFunction, LevelsToneBalanceAndFalloffGiveTheirFormulasValues)
{
    for (const ValueRow& row : valueRows)
    {
        SCOPED_TRACE(juce::String(row.className) + " " + row.settings + " at " + juce::String(row.x));
        const auto f = make(row.className, row.settings);
        ASSERT_NE(f.get(), nullptr);
        double y = std::nan("");
        ASSERT_TRUE(f->computeScalar(row.x, y));
        EXPECT_NEAR(y, row.y, row.tolerance);
    }
}

TEST_F(PercentageFunction, TheGammaExponentJumpsAtOneAndDividesBy1099Above)
{
    EXPECT_DOUBLE_EQ(kavel::ColorLevelFunction::exponentOfGamma(1.0), 1.0);
    EXPECT_NEAR(kavel::ColorLevelFunction::exponentOfGamma(1.0001), 0.909, 1e-3);
    EXPECT_NEAR(kavel::ColorLevelFunction::exponentOfGamma(9.99), 0.091, 1e-3);
    EXPECT_DOUBLE_EQ(kavel::ColorLevelFunction::exponentOfGamma(2.0), 1.0 - 2.0 / 10.99);
}

TEST_F(PercentageFunction, TheirRangesAreThoseOfTheirClasses)
{
    struct Case
    {
        const char* className;
        double inputEnd;
    };
    for (const Case& c : {Case{"ColorLevelFunction", 1.0}, Case{"ToneBalanceFunction", 1.0},
                          Case{"FalloffFunction(PositiveMeters)", 10.0}})
    {
        SCOPED_TRACE(c.className);
        const auto f = make(c.className, "{}");
        double lo = -1.0;
        double hi = -1.0;
        ASSERT_TRUE(f->getInputRange(lo, hi));
        EXPECT_EQ(lo, 0.0);
        EXPECT_EQ(hi, c.inputEnd);
        ASSERT_TRUE(f->getOutputRange(lo, hi));
        EXPECT_EQ(lo, 0.0);
        EXPECT_EQ(hi, 1.0);
        qix::Percentage output;
        ASSERT_TRUE(f->compute(0.0, output));
        EXPECT_EQ(output.getValue(), 1.0 - (c.inputEnd == 1.0 ? 1.0 : 0.0));
    }
    const auto falloff = makeByName<kavel::FalloffFunction>("FalloffFunction(PositiveMeters)");
    EXPECT_EQ(falloff->getInputEndVariable(), falloff->interval.getEnd());
    EXPECT_EQ(falloff->interval.getClass(), qix::findClass("Interval(PositiveMeters)"));
    EXPECT_EQ(falloff->getOutputClass(), qix::findClass("Percentage"));
}

TEST_F(PercentageFunction, ConversionsSampleOrTakeTheRangesOfTheOtherFunction)
{
    // The identity over percentages.
    const auto identity = make("ParametricScalarFunction({input=Percentage,output=Percentage})",
                               "{parameters={period=1.0, maximum=1.0, wrapMode=\"clamp\"}}");
    const auto tone = makeByName<kavel::ToneBalanceFunction>("ToneBalanceFunction");
    ASSERT_TRUE(tone->canConvertFrom(*identity));
    tone->convertFrom(*identity);
    EXPECT_DOUBLE_EQ(tone->shadows.getValue(), 0.0);
    EXPECT_DOUBLE_EQ(tone->midtones.getValue(), 0.5);
    EXPECT_DOUBLE_EQ(tone->highlights.getValue(), 1.0);
    EXPECT_EQ(tone->exponent.getValue(), 3.0);
    double y = 0.0;
    ASSERT_TRUE(tone->computeScalar(0.25, y));
    EXPECT_NEAR(y, 0.0982, 1e-4);

    const auto narrow = make("ParametricScalarFunction({input=Percentage,output=Percentage})",
                             "{parameters={period=0.8, minimum=0.2, maximum=0.6}}");
    const auto level = makeByName<kavel::ColorLevelFunction>("ColorLevelFunction");
    ASSERT_TRUE(level->canConvertFrom(*narrow));
    level->convertFrom(*narrow);
    EXPECT_DOUBLE_EQ(level->inputBlack.getValue(), 0.0);
    EXPECT_DOUBLE_EQ(level->inputWhite.getValue(), 0.8);
    EXPECT_DOUBLE_EQ(level->outputBlack.getValue(), 0.2);
    EXPECT_DOUBLE_EQ(level->outputWhite.getValue(), 0.6);

    const auto meters = make("ParametricScalarFunction({input=PositiveMeters,output=Percentage})",
                             "{parameters={period=4.0, maximum=1.0}}");
    const auto falloff = makeByName<kavel::FalloffFunction>("FalloffFunction(PositiveMeters)");
    ASSERT_TRUE(falloff->canConvertFrom(*meters));
    falloff->convertFrom(*meters);
    EXPECT_EQ(falloff->interval.getBeginValue(), 0.0);
    EXPECT_EQ(falloff->interval.getEndValue(), 4.0);
    EXPECT_FALSE(falloff->canConvertFrom(*identity));
    EXPECT_FALSE(level->canConvertFrom(*meters));
}

TEST_F(PercentageFunction, StoredFalloffsOfOlderDocumentsLoadOverMeters)
{
    for (const char* stored : {"FalloffFunction", "MetersFalloffFunction"})
    {
        SCOPED_TRACE(stored);
        juce::String report;
        qix::ToStringExecutionContext context(&report);
        const qix::StatePtr state = qix::State::parse(
            context,
            "=> '" + juce::String(stored) + " {exponent=0.5, interval={center=2.0, size=4.0, begin=0.0, end=4.0}}",
            "test");
        ASSERT_NE(state.get(), nullptr);
        // Loaded as a document holds its functions.
        qix::OwnedPointer<kavel::Function> holder;
        EXPECT_TRUE(holder.loadFromState(context, *state)) << report;
        const kavel::Function* loaded = holder.get();
        ASSERT_NE(loaded, nullptr) << report;
        EXPECT_EQ(loaded->getClass(), qix::findClass("FalloffFunction(PositiveMeters)"));
        const auto* falloff = dynamic_cast<const kavel::FalloffFunction*>(loaded);
        ASSERT_NE(falloff, nullptr);
        EXPECT_EQ(falloff->exponent.getValue(), 0.5);
        EXPECT_EQ(falloff->interval.getEndValue(), 4.0);
        double y = 0.0;
        ASSERT_TRUE(falloff->computeScalar(3.0, y));
        EXPECT_DOUBLE_EQ(y, 0.5);
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
