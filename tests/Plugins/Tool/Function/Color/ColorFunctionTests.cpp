#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Tool/ToolPluginTestSupport.h"

#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <Plugins/Tool/Function/Color/ColorFunctions.h>

#include <qix/core/Library.h>
#include <qix/core/State.h>
#include <qix/core/VariableDependencies.h>

#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using toolplugintest::loadText;
using toolplugintest::makeByName;

const glm::vec4 black{0.0f, 0.0f, 0.0f, 1.0f};
const glm::vec4 grey{0.5f, 0.5f, 0.5f, 1.0f};
const glm::vec4 white{1.0f, 1.0f, 1.0f, 1.0f};

void expectColor(const glm::vec4& actual, const glm::vec4& expected, double tolerance = 1e-6)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// A gradient made by class name with its settings, and its colour at x.
struct ColorRow
{
    const char* className;
    const char* settings;
    double x;
    glm::vec4 color;
};

const ColorRow colorRows[] = {
    {"UniformColorFunction", "{}", 0.0, white},
    {"UniformColorFunction", "{}", 0.7, white},
    {"UniformColorFunction", "{color={red=0.2, green=0.3, blue=0.4, alpha=0.5}}", 1.0, {0.2f, 0.3f, 0.4f, 0.5f}},
    {"BitoneColorFunction", "{}", 0.0, black},
    {"BitoneColorFunction", "{}", 0.5, grey},
    {"BitoneColorFunction", "{}", 1.0, white},
    {"BitoneColorFunction", "{midPoint=0.25}", 0.25, grey},
    {"BitoneColorFunction", "{midPoint=0.25}", 0.625, {0.75f, 0.75f, 0.75f, 1.0f}},
    // Per component on what is stored, alpha included.
    {"BitoneColorFunction",
     "{beginColor={red=1., green=0., blue=0.2, alpha=0.}, endColor={red=0., green=1., blue=0.6, alpha=1.}}",
     0.25,
     {0.75f, 0.25f, 0.3f, 0.25f}},
    {"BitoneColorFunction", "{quantize=True}", 0.49, black},
    {"BitoneColorFunction", "{quantize=True}", 0.5, white},
    {"BitoneColorFunction", "{quantize=True}", 1.0, white},
    {"BitoneColorFunction", "{quantize=True, steps=4}", 0.1, black},
    {"BitoneColorFunction", "{quantize=True, steps=4}", 0.3, {1.f / 3, 1.f / 3, 1.f / 3, 1.f}},
    {"BitoneColorFunction", "{quantize=True, steps=4}", 0.6, {2.f / 3, 2.f / 3, 2.f / 3, 1.f}},
    {"BitoneColorFunction", "{quantize=True, steps=4}", 0.8, white},
    {"BitoneColorFunction", "{quantize=True, steps=4}", 1.0, white},
    // Half a level of ramp across each jump: at the jump half way, a
    // quarter level off it a quarter of the way.
    {"BitoneColorFunction", "{quantize=True, steps=4, smoothing=0.5}", 0.25, {1.f / 6, 1.f / 6, 1.f / 6, 1.f}},
    {"BitoneColorFunction",
     "{quantize=True, steps=4, smoothing=0.5}",
     0.25 - 0.0625 / 2,
     {1.f / 12, 1.f / 12, 1.f / 12, 1.f}},
    {"BitoneColorFunction",
     "{quantize=True, steps=4, smoothing=0.5}",
     0.25 + 0.0625 / 2,
     {3.f / 12, 3.f / 12, 3.f / 12, 1.f}},
    {"BitoneColorFunction", "{quantize=True, steps=4, smoothing=0.5}", 0.4, {1.f / 3, 1.f / 3, 1.f / 3, 1.f}},
    {"BitoneColorFunction", "{quantize=True, steps=4, smoothing=0.5}", 1.0, white},
    // The mended corners: a mid point of 1 at its end, fewer than 2 steps.
    {"BitoneColorFunction", "{midPoint=1.0}", 1.0, white},
    {"BitoneColorFunction", "{midPoint=1.0}", 0.5, {0.25f, 0.25f, 0.25f, 1.f}},
    {"BitoneColorFunction", "{midPoint=0.0}", 0.0, grey},
    {"TritoneColorFunction", "{}", 0.25, {0.25f, 0.25f, 0.25f, 1.f}},
    {"TritoneColorFunction", "{intermediatePosition=0.3}", 0.3, grey},
    {"TritoneColorFunction", "{intermediatePosition=0.3}", 0.65, {0.75f, 0.75f, 0.75f, 1.f}},
    {"TritoneColorFunction", "{intermediatePosition=1.0}", 1.0, grey},
    {"TritoneColorFunction", "{intermediatePosition=0.0}", 0.0, black},
    {"TritoneColorFunction", "{intermediatePosition=0.0}", 0.5, {0.75f, 0.75f, 0.75f, 1.f}},
    {"TritoneColorFunction", "{quantize=True, steps1=2, steps2=3}", 0.75, {0.75f, 0.75f, 0.75f, 1.f}},
    {"QuadritoneColorFunction", "{}", 0.0, black},
    {"QuadritoneColorFunction", "{}", 0.333333 / 2, {0.25f, 0.25f, 0.25f, 1.f}},
    {"QuadritoneColorFunction", "{}", 0.333333, grey},
    {"QuadritoneColorFunction", "{}", 0.5, grey},
    {"QuadritoneColorFunction", "{}", 0.666666, grey},
    {"QuadritoneColorFunction", "{}", (0.666666 + 1.0) / 2, {0.75f, 0.75f, 0.75f, 1.f}},
    {"QuadritoneColorFunction", "{}", 1.0, white},
    // Each segment with its own levels: 2, then 3 (of equal colours), then 4.
    {"QuadritoneColorFunction",
     "{quantize=True, steps1=2, steps2=3, steps3=4, intermediatePosition1=0.25, "
     "intermediatePosition2=0.5}",
     0.2, grey},
    {"QuadritoneColorFunction",
     "{quantize=True, steps1=2, steps2=3, steps3=4, intermediatePosition1=0.25, "
     "intermediatePosition2=0.5}",
     0.1, black},
    {"QuadritoneColorFunction",
     "{quantize=True, steps1=2, steps2=3, steps3=4, intermediatePosition1=0.25, "
     "intermediatePosition2=0.5}",
     0.65,
     {0.5f + 0.5f / 3, 0.5f + 0.5f / 3, 0.5f + 0.5f / 3, 1.f}},
    {"QuadritoneColorFunction",
     "{quantize=True, steps1=2, steps2=3, steps3=4, intermediatePosition1=0.25, "
     "intermediatePosition2=0.5}",
     0.8,
     {0.5f + 1.f / 3, 0.5f + 1.f / 3, 0.5f + 1.f / 3, 1.f}},
};

class ColorFunction : public toolplugintest::ToolPluginTest
{
protected:
    static qix::Ref<kavel::ColorFunction> make(const char* className, const char* settings)
    {
        auto made = makeByName<kavel::ColorFunction>(className);
        EXPECT_NE(made.get(), nullptr) << className;
        if (made.get() != nullptr)
            EXPECT_TRUE(loadText(*made, settings)) << settings;
        return made;
    }
};

TEST_F(ColorFunction, EachGradientGivesTheColoursOfItsStopsSegmentsAndLevels)
{
    for (const ColorRow& row : colorRows)
    {
        SCOPED_TRACE(juce::String(row.className) + " " + row.settings + " at " + juce::String(row.x));
        const auto f = make(row.className, row.settings);
        ASSERT_NE(f.get(), nullptr);
        const glm::vec4 c = f->computeColor(row.x);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(std::isnan(c[i]));
        expectColor(c, row.color);
    }
}

TEST_F(ColorFunction, TheCoefficientsQuantizationRampsAndDitherAreThoseOfTheFormula)
{
    struct Case
    {
        kavel::GradientSegment segment;
        double x;
        double k;
    };
    const Case cases[] = {
        {{.midPoint = 0.5}, 0.3, 0.3},
        {{.midPoint = 0.2}, 0.1, 0.25},
        {{.midPoint = 0.2}, 0.6, 0.75},
        {{.midPoint = 1.0}, 1.0, 1.0},
        {{.midPoint = 1.0}, 0.999, 0.4995},
        {{.quantize = true, .steps = 4}, 0.74, 2.0 / 3.0},
        {{.quantize = true, .steps = 4}, 0.75, 1.0},
        {{.quantize = true, .steps = 0}, 0.2, 0.0},
        {{.quantize = true, .steps = 1}, 0.9, 1.0},
        {{.quantize = true, .steps = 3, .smoothing = 1.0}, 1.0 / 3.0, 0.5 / 2.0},
        {{.quantize = true, .steps = 3, .smoothing = 1.0}, 1.0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(kavel::computeBitoneCoefficient(c.x, c.segment), c.k, 1e-12)
            << c.x << " midPoint " << c.segment.midPoint << " steps " << c.segment.steps;

    // The dither moves by the random number of the float of x, up to a level.
    for (double x : {0.1, 0.37, 0.5, 0.9})
    {
        const double r = kavel::randomOfFloat(static_cast<float>(x));
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
        EXPECT_DOUBLE_EQ(kavel::computeBitoneCoefficient(x, {.ditherize = 0.5}), x + (2.0 * r - 1.0) * 0.5 / 256.0);
        const double quantized = kavel::computeBitoneCoefficient(x, {.quantize = true, .steps = 5, .ditherize = 1.0});
        const double level = std::round(quantized * 4.0) / 4.0;
        EXPECT_DOUBLE_EQ(quantized, level) << "still a level";
        EXPECT_LE(std::abs(quantized - x), 0.5) << x;
    }
    // The hash keeps 0 at 0.
    EXPECT_FLOAT_EQ(kavel::randomOfFloat(0.0f), 0.0f);
    const auto bitone = make("BitoneColorFunction", "{ditherize=0.0}");
    const auto again = make("BitoneColorFunction", "{ditherize=0.0}");
    for (double x = 0.0; x <= 1.0; x += 0.0625)
        expectColor(bitone->computeColor(x), again->computeColor(x), 0.0);
}

// A step count below the declared minimum is refused by loading; set in
// code, it reads as 2.
TEST_F(ColorFunction, AStepCountBelowTwoReadsAsTwo)
{
    const auto bitone = makeByName<kavel::BitoneColorFunction>("BitoneColorFunction");
    ASSERT_NE(bitone.get(), nullptr);
    EXPECT_FALSE(loadText(*bitone, "{quantize=True, steps=1}"));
    bitone->quantize.setValue(true);
    for (int64_t steps : {1, 0})
    {
        bitone->steps.setValue(steps);
        expectColor(bitone->computeColor(0.3), black);
        expectColor(bitone->computeColor(0.7), white);
        expectColor(bitone->computeColor(1.0), white);
    }
}

TEST_F(ColorFunction, TheQuadritoneKeepsItsPositionsInOrderExceptWhileLoading)
{
    const auto quad = makeByName<kavel::QuadritoneColorFunction>("QuadritoneColorFunction");
    ASSERT_NE(quad.get(), nullptr);
    EXPECT_TRUE(quad->isTransactionUnit());
    quad->intermediatePosition1.setValue(0.8);
    EXPECT_DOUBLE_EQ(quad->intermediatePosition1.getValue(), 0.8);
    EXPECT_DOUBLE_EQ(quad->intermediatePosition2.getValue(), 0.8);
    quad->intermediatePosition2.setValue(0.2);
    EXPECT_DOUBLE_EQ(quad->intermediatePosition2.getValue(), 0.2);
    EXPECT_DOUBLE_EQ(quad->intermediatePosition1.getValue(), 0.2);
    quad->intermediatePosition1.setValue(0.1);
    EXPECT_DOUBLE_EQ(quad->intermediatePosition2.getValue(), 0.2) << "nothing to correct";

    const auto loaded = makeByName<kavel::QuadritoneColorFunction>("QuadritoneColorFunction");
    ASSERT_TRUE(loadText(*loaded, "{intermediatePosition1=0.9, intermediatePosition2=0.4}"));
    EXPECT_DOUBLE_EQ(loaded->intermediatePosition1.getValue(), 0.9);
    EXPECT_DOUBLE_EQ(loaded->intermediatePosition2.getValue(), 0.4);
    quad->copyTo(*loaded);
    EXPECT_DOUBLE_EQ(loaded->intermediatePosition1.getValue(), 0.1);
    EXPECT_DOUBLE_EQ(loaded->intermediatePosition2.getValue(), 0.2);
}

TEST_F(ColorFunction, StepsAndSmoothingAreEditableOnlyWhileQuantized)
{
    struct Case
    {
        const char* className;
        const char* member;
        bool needsQuantize;
    };
    const Case cases[] = {
        {"BitoneColorFunction", "steps", true},       {"BitoneColorFunction", "smoothing", true},
        {"BitoneColorFunction", "ditherize", false},  {"BitoneColorFunction", "midPoint", false},
        {"TritoneColorFunction", "steps1", true},     {"TritoneColorFunction", "steps2", true},
        {"TritoneColorFunction", "smoothing", true},  {"TritoneColorFunction", "ditherize", false},
        {"QuadritoneColorFunction", "steps1", false}, {"QuadritoneColorFunction", "smoothing", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.className) + "::" + c.member);
        const auto f = make(c.className, "{}");
        qix::Object* member = f->getVariableByName(c.member);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->isEditable(), !c.needsQuantize);
        ASSERT_TRUE(loadText(*f, "{quantize=True}"));
        EXPECT_TRUE(member->isEditable());
    }
}

TEST_F(ColorFunction, ConversionsSampleTheOtherGradient)
{
    const auto tritone =
        make("TritoneColorFunction", "{beginColor={red=0.1, green=0.2, blue=0.3, alpha=1.}, intermediatePosition=0.2, "
                                     "endColor={red=0.9, green=0.8, blue=0.7, alpha=0.5}}");
    const auto bitone = make("BitoneColorFunction", "{midPoint=0.3, steps=5}");
    ASSERT_TRUE(bitone->canConvertFrom(*tritone));
    bitone->convertFrom(*tritone);
    const auto* b = dynamic_cast<const kavel::BitoneColorFunction*>(bitone.get());
    expectColor(bitone->computeColor(0.0), {0.1f, 0.2f, 0.3f, 1.f});
    expectColor(bitone->computeColor(1.0), {0.9f, 0.8f, 0.7f, 0.5f});
    EXPECT_DOUBLE_EQ(b->midPoint.getValue(), 0.3) << "the rest stays";
    EXPECT_EQ(b->steps.getValue(), 5);

    const auto quad = makeByName<kavel::QuadritoneColorFunction>("QuadritoneColorFunction");
    ASSERT_TRUE(quad->canConvertFrom(*bitone));
    quad->convertFrom(*bitone);
    expectColor(toolplugintest::makeByName<kavel::UniformColorFunction>("UniformColorFunction")->computeColor(0.0),
                white);
    const glm::vec4 at1 = bitone->computeColor(0.333333);
    const glm::vec4 at2 = bitone->computeColor(0.666666);
    expectColor(quad->computeColor(quad->intermediatePosition1.getValue()), at1);
    expectColor(quad->computeColor(quad->intermediatePosition2.getValue()), at2);

    const auto uniform = makeByName<kavel::UniformColorFunction>("UniformColorFunction");
    uniform->convertFrom(*bitone);
    expectColor(uniform->computeColor(0.0), bitone->computeColor(0.5));
    const auto tri = makeByName<kavel::TritoneColorFunction>("TritoneColorFunction");
    tri->convertFrom(*tritone);
    expectColor(tri->computeColor(0.5), tritone->computeColor(0.5));

    qix::Real notAGradient;
    EXPECT_FALSE(bitone->canConvertFrom(notAGradient));
}

TEST_F(ColorFunction, ExportedToKeyframesEachStopIsOneKeyInOrder)
{
    struct Case
    {
        const char* className;
        const char* settings;
        std::vector<double> positions;
    };
    const Case cases[] = {{"UniformColorFunction", "{}", {0.0}},
                          {"BitoneColorFunction", "{}", {0.0, 1.0}},
                          {"TritoneColorFunction", "{intermediatePosition=0.3}", {0.0, 0.3, 1.0}},
                          {"QuadritoneColorFunction", "{}", {0.0, 0.333333, 0.666666, 1.0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        const auto f = make(c.className, c.settings);
        const auto keys =
            makeByName<kavel::KeyframeFunction>("KeyframeFunction({input=Percentage,output=ColorWithAlpha})");
        ASSERT_NE(keys.get(), nullptr);
        keys->addKeyframe(0.5, qix::ColorWithAlpha(0.3, 0.3, 0.3, 1.0), true, true);
        ASSERT_TRUE(f->canAssignTo(*keys));
        f->assignTo(*keys);
        ASSERT_EQ(keys->getNumKeyframes(), c.positions.size());
        for (size_t i = 0; i < c.positions.size(); ++i)
        {
            EXPECT_NEAR(keys->getKeyframe(i)->getPositionValue(), c.positions[i], 1e-12) << i;
            const auto* value = dynamic_cast<const qix::ColorWithAlpha*>(keys->getKeyframe(i)->getKeyValue());
            ASSERT_NE(value, nullptr);
            expectColor(glm::vec4(value->red.getValue(), value->green.getValue(), value->blue.getValue(),
                                  value->alpha.getValue()),
                        f->computeColor(c.positions[i] == 1.0 ? 1.0 : c.positions[i]), 1e-5);
        }
    }
}

// A derived single-component texture with nothing of its own.
class ColorFunctionComponentTexture : public kavel::SingleComponentTexture
{
public:
    QIX_CLASS(ColorFunctionComponentTexture, SingleComponentTexture)
};

class ColorFunctionTextureLibrary : public qix::Library
{
public:
    ColorFunctionTextureLibrary() { declare<ColorFunctionComponentTexture>(); }
    juce::String getName() const override { return "ColorFunctionTextureTest"; }
};

class ColorFunctionTexture : public ColorFunction
{
protected:
    void SetUp() override
    {
        ColorFunction::SetUp();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new ColorFunctionTextureLibrary());
    }

    void TearDown() override
    {
        qix::TopLevelLibrary::getInstance().releasePrototypes();
        qix::TopLevelLibrary::getInstance().removeSubLibrary("ColorFunctionTextureTest");
        ColorFunction::TearDown();
    }
};

TEST_F(ColorFunctionTexture, ASingleComponentTextureStartsWithItsOwnBlackToWhiteBitone)
{
    qix::Class* c = qix::findClass("ColorFunctionComponentTexture");
    ASSERT_NE(c, nullptr);
    const qix::Ref<qix::Object> first(c->createObject());
    const qix::Ref<qix::Object> second(c->createObject());
    auto* texture = dynamic_cast<ColorFunctionComponentTexture*>(first.get());
    auto* other = dynamic_cast<ColorFunctionComponentTexture*>(second.get());
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(other, nullptr);
    auto* bitone = dynamic_cast<kavel::BitoneColorFunction*>(texture->gradient.get());
    ASSERT_NE(bitone, nullptr);
    EXPECT_EQ(bitone->getOwner(), &texture->gradient);
    EXPECT_NE(other->gradient.get(), bitone) << "each texture owns its own";
    expectColor(bitone->computeColor(0.0), black);
    expectColor(bitone->computeColor(0.5), grey);
    expectColor(bitone->computeColor(1.0), white);
    EXPECT_DOUBLE_EQ(texture->getLookupCost(), 1.0);
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
