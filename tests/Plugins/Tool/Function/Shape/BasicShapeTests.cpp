#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <Plugins/Tool/Function/Shape/BasicFunctionShapes.h>

#include <qix/core/ObjectExporter.h>
#include <qix/core/State.h>
#include <qix/core/View.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using toolplugintest::loadText;
using toolplugintest::makeByName;

// One value of a shape made by class name and loaded with the settings.
struct ShapeValueRow
{
    const char* className;
    const char* settings;
    double x;
    double expected;
    double tolerance;
};

const ShapeValueRow shapeValueRows[] = {
    {"LinearRampFunctionShape", "{}", 0.25, 0.25, 0.0},
    {"SquareFunctionShape", "{}", 0.49, 0.0, 0.0},
    {"SquareFunctionShape", "{}", 0.5, 1.0, 0.0},
    {"TriangleFunctionShape", "{}", 0.0, 0.0, 0.0},
    {"TriangleFunctionShape", "{}", 0.5, 1.0, 0.0},
    {"TriangleFunctionShape", "{}", 1.0, 0.0, 0.0},
    {"TriangleFunctionShape", "{}", 0.25, 0.5, 0.0},
    {"SinusFunctionShape", "{}", 0.0, 0.0, 1e-15},
    {"SinusFunctionShape", "{}", 0.5, 1.0, 1e-15},
    {"SinusFunctionShape", "{}", 1.0, 0.0, 1e-15},
    {"SinusFunctionShape", "{}", 0.25, 0.5, 1e-15},
    {"SigmoidFunctionShape", "{}", 0.0, 0.0, 1e-12},
    {"SigmoidFunctionShape", "{}", 0.5, 0.5, 1e-12},
    {"SigmoidFunctionShape", "{}", 1.0, 1.0, 1e-12},
    {"SigmoidFunctionShape", "{}", 0.25, 0.0701, 5e-5},
    // Almost a line, almost a step.
    {"SigmoidFunctionShape", "{smoothing=0.0}", 0.25, 0.24613, 1e-5},
    {"SigmoidFunctionShape", "{smoothing=1.0}", 0.45, 0.0066929, 1e-7},
    {"SigmoidFunctionShape", "{smoothing=1.0}", 1.0, 1.0, 1e-12},
    {"BrightnessContrastGammaFunctionShape", "{}", 0.0, 0.0, 1e-15},
    {"BrightnessContrastGammaFunctionShape", "{}", 0.3, 0.3, 1e-15},
    {"BrightnessContrastGammaFunctionShape", "{}", 1.0, 1.0, 1e-15},
    {"BrightnessContrastGammaFunctionShape", "{brightness=0.25}", 0.3, 0.55, 1e-15},
    // x^e, and a contrast of e^5 around the middle.
    {"BrightnessContrastGammaFunctionShape", "{gamma=0.2}", 0.5, 0.15196, 1e-5},
    {"BrightnessContrastGammaFunctionShape", "{contrast=1.0}", 0.501, 0.5 + 0.001 * 148.41316, 1e-7},
    {"BrightnessContrastGammaFunctionShape", "{contrast=-1.0}", 1.0, 0.5 + 0.5 * 0.0067379, 1e-7},
    {"SuperFormulaFunctionShape", "{}", 0.0, 1.0, 1e-15},
    {"SuperFormulaFunctionShape", "{}", 0.25, 0.70711, 1e-5},
    {"SuperFormulaFunctionShape", "{}", 0.5, 1.0, 1e-15},
    // (|cos θ / 2|² + |sin θ|²)^(−1/2) at θ = π/4.
    {"SuperFormulaFunctionShape", "{a=2.0, n2=2.0, n3=2.0, n1=2.0}", 0.25, 1.0 / std::sqrt(0.125 + 0.5), 1e-12},
};

class BasicShape : public toolplugintest::ToolPluginTest
{
};

TEST_F(BasicShape, EachShapeGivesItsValuesAndReportsTheUnitRange)
{
    for (const ShapeValueRow& row : shapeValueRows)
    {
        SCOPED_TRACE(juce::String(row.className) + " " + row.settings + " at " + juce::String(row.x));
        const auto shape = makeByName<kavel::FunctionShape>(row.className);
        ASSERT_NE(shape.get(), nullptr);
        ASSERT_TRUE(loadText(*shape, row.settings));
        EXPECT_NEAR(shape->evaluate(row.x), row.expected, row.tolerance);
        double minimum = -1.0, maximum = -1.0;
        shape->getValueRange(minimum, maximum);
        EXPECT_EQ(minimum, 0.0);
        EXPECT_EQ(maximum, 1.0);
    }
}

TEST_F(BasicShape, TheSigmoidDerivesItsScaleAndRescalingFromItsSmoothing)
{
    struct Row
    {
        double smoothing;
        double scaledSmoothing;
        double minValue;
        double valueRange;
    };
    const Row rows[] = {
        {0.5, 10.0, 0.0066929, 0.9866143},
        {0.0, 1.0, 1.0 / (1.0 + std::exp(0.5)), 1.0 / (1.0 + std::exp(-0.5)) - 1.0 / (1.0 + std::exp(0.5))},
        {1.0, 100.0, 1.0 / (1.0 + std::exp(50.0)), 1.0 - 1.0 / (1.0 + std::exp(50.0))}};
    kavel::SigmoidFunctionShape shape;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.smoothing);
        shape.smoothing.setNumericValue(row.smoothing);
        EXPECT_NEAR(shape.scaledSmoothing.getValue(), row.scaledSmoothing, 1e-12);
        EXPECT_NEAR(shape.minValue.getValue(), row.minValue, 1e-7);
        EXPECT_NEAR(shape.valueRange.getValue(), row.valueRange, 1e-7);
        EXPECT_NEAR(shape.evaluate(0.0), 0.0, 1e-12);
        EXPECT_NEAR(shape.evaluate(0.5), 0.5, 1e-12);
        EXPECT_NEAR(shape.evaluate(1.0), 1.0, 1e-12);
    }
}

TEST_F(BasicShape, TheBrightnessContrastGammaScalesAreExponentialsOfTheirMembers)
{
    kavel::BrightnessContrastGammaFunctionShape shape;
    EXPECT_EQ(shape.scaledContrast.getValue(), 1.0);
    EXPECT_EQ(shape.scaledGamma.getValue(), 1.0);
    shape.gamma.setNumericValue(0.2);
    EXPECT_NEAR(shape.scaledGamma.getValue(), std::numbers::e, 1e-12);
    EXPECT_EQ(shape.scaledContrast.getValue(), 1.0);
    shape.contrast.setNumericValue(1.0);
    EXPECT_NEAR(shape.scaledContrast.getValue(), 148.41316, 1e-5);
    EXPECT_NEAR(shape.scaledGamma.getValue(), std::numbers::e, 1e-12);
    // The brightness derives nothing.
    shape.brightness.setNumericValue(-0.5);
    EXPECT_NEAR(shape.scaledContrast.getValue(), 148.41316, 1e-5);
    EXPECT_NEAR(shape.scaledGamma.getValue(), std::numbers::e, 1e-12);
}

// Notes, at each change of the shape it watches, what a member read then.
class DerivedValueWatcher : public qix::View
{
public:
    DerivedValueWatcher(qix::Object& observed, std::function<double()> read) : object(observed), reader(std::move(read))
    {
        object.addObserver(this);
    }
    ~DerivedValueWatcher() override { object.removeObserver(this); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override { seen.push_back(reader()); }
    std::vector<double> seen;

private:
    qix::Object& object;
    std::function<double()> reader;
};

TEST_F(BasicShape, DerivedMembersAreUpToDateWhenTheShapesChangeIsSeenAndAreToldThemselves)
{
    kavel::SigmoidFunctionShape sigmoid;
    {
        DerivedValueWatcher onShape(sigmoid, [&] { return sigmoid.scaledSmoothing.getValue(); });
        DerivedValueWatcher onMember(sigmoid.valueRange, [&] { return sigmoid.valueRange.getValue(); });
        sigmoid.smoothing.setNumericValue(1.0);
        ASSERT_FALSE(onShape.seen.empty());
        for (const double seen : onShape.seen)
            EXPECT_NEAR(seen, 100.0, 1e-9);
        ASSERT_EQ(onMember.seen.size(), 1u);
        EXPECT_NEAR(onMember.seen[0], 1.0, 1e-9);
    }
    kavel::BrightnessContrastGammaFunctionShape levels;
    {
        DerivedValueWatcher onShape(levels, [&] { return levels.scaledGamma.getValue(); });
        DerivedValueWatcher onMember(levels.scaledGamma, [&] { return levels.scaledGamma.getValue(); });
        levels.gamma.setNumericValue(0.2);
        ASSERT_FALSE(onShape.seen.empty());
        for (const double seen : onShape.seen)
            EXPECT_NEAR(seen, std::numbers::e, 1e-9);
        EXPECT_EQ(onMember.seen.size(), 1u);
    }
}

TEST_F(BasicShape, DerivedMembersAreComputedForALoadedShape)
{
    const auto sigmoid = makeByName<kavel::SigmoidFunctionShape>("SigmoidFunctionShape");
    ASSERT_NE(sigmoid.get(), nullptr);
    EXPECT_NEAR(sigmoid->scaledSmoothing.getValue(), 10.0, 1e-12);
    ASSERT_TRUE(loadText(*sigmoid, "{smoothing=0.0}"));
    EXPECT_NEAR(sigmoid->scaledSmoothing.getValue(), 1.0, 1e-12);
    const auto levels = makeByName<kavel::BrightnessContrastGammaFunctionShape>("BrightnessContrastGammaFunctionShape");
    ASSERT_NE(levels.get(), nullptr);
    ASSERT_TRUE(loadText(*levels, "{contrast=0.2, gamma=-0.2}"));
    EXPECT_NEAR(levels->scaledContrast.getValue(), std::numbers::e, 1e-12);
    EXPECT_NEAR(levels->scaledGamma.getValue(), 1.0 / std::numbers::e, 1e-12);
}

TEST_F(BasicShape, AStoredShapeKeepsItsSettingsAndDerivesTheRestWhenLoaded)
{
    struct Row
    {
        const char* className;
        const char* settings;
        const char* derived;
    };
    const Row rows[] = {
        {"SigmoidFunctionShape", "{smoothing=0.9}", "scaledSmoothing"},
        {"BrightnessContrastGammaFunctionShape", "{brightness=0.1, contrast=-0.3, gamma=0.4}", "scaledGamma"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.className);
        const auto shape = makeByName<kavel::FunctionShape>(row.className);
        ASSERT_NE(shape.get(), nullptr);
        ASSERT_TRUE(loadText(*shape, row.settings));
        const qix::StatePtr stored = qix::exportObjectToState(*shape, 0);
        ASSERT_NE(stored, nullptr);
        const juce::String text = stored->toText();
        EXPECT_FALSE(text.contains(row.derived)) << text;
        const auto loaded = makeByName<kavel::FunctionShape>(row.className);
        ASSERT_TRUE(loadText(*loaded, text));
        for (const double x : {0.0, 0.3, 0.5, 0.8, 1.0})
            EXPECT_DOUBLE_EQ(loaded->evaluate(x), shape->evaluate(x)) << x;
    }
}

TEST_F(BasicShape, TheSuperFormulaLeavesDegenerateSettingsUnguarded)
{
    // A radius of 0 makes its term infinite and the value 0; an n1 of 0
    // raises the sum to an infinite power.
    kavel::SuperFormulaFunctionShape shape;
    shape.a.setNumericValue(0.0);
    EXPECT_EQ(shape.evaluate(0.25), 0.0);
    shape.a.setNumericValue(2.0);
    shape.b.setNumericValue(2.0);
    shape.n1.setNumericValue(0.0);
    EXPECT_TRUE(std::isinf(shape.evaluate(0.25)));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
