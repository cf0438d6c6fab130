#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/Generator/ProceduralTestSupport.h"

#include <Plugins/Layer/Generator/CustomShaderGenerators.h>
#include <Plugins/Layer/Generator/ProceduralTextures.h>
#include <Plugins/Layer/Generator/ShaderTextureGenerators.h>

#include <Plugins/Tool/Function/Color/ColorFunctions.h>
#include <Plugins/Tool/Function/ScalarFunctions.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/state/DynamicVariable.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using proceduraltest::Lookup;
using proceduraltest::pixelLookup;

class ProceduralGenerators : public proceduraltest::ProceduralGeneratorTest
{
protected:
    template <class X>
    X* showTexture(const juce::String& generatorClass, int w = width, int h = height)
    {
        return textureOf<X>(show(generatorClass, w, h));
    }

    static glm::vec2 frame() { return {static_cast<float>(width), static_cast<float>(height)}; }
};

TEST_F(ProceduralGenerators, AGeneratorListsItsBaseThenItsTexturesMembersWhichAreTheTexturesOwn)
{
    const qix::Class* base = qix::findClass("ShaderBasedLayerGenerator(BrickTexture)");
    ASSERT_NE(base, nullptr);
    const sdktest::MemberRow rows[] = {
        {"gradient", "OwnedPointer(Function({input = Percentage, output = ColorWithAlpha}))"},
        {"brickSize", "Canvas2dSize"},
        {"brickRatioWidth", "Percentage"},
        {"brickRatioHeight", "Percentage"},
        {"offsetPositionX", "Percentage"},
        {"offsetPositionY", "Percentage"}};
    sdktest::expectMemberRows(qix::findClass("BrickLayerGenerator"), rows, base->getNumVariables());
    EXPECT_EQ(base->getVariableDeclaration(base->getNumVariables() - 1)->name, "resolution");

    auto* brick = show("BrickLayerGenerator");
    auto* texture = textureOf<kavel::BrickTexture>(brick);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(brick->getVariableByName("brickSize"), &texture->brickSize);
    auto* size = qix::Object::castTo<kavel::Canvas2dSize>(brick->getVariableByName("brickSize"));
    ASSERT_NE(size, nullptr);
    size->setSize(0.25, 0.125, true);
    EXPECT_FLOAT_EQ(texture->brickSize.getSize().x, 0.25f);
    EXPECT_EQ(texture->brickSize.getOwner(), brick);

    // The dots' generator carries its own cost beside its texture's.
    const sdktest::ClassAttributeRow costs[] = {
        {"DotsLayerGenerator", "baseLookupCost", "0.5"},    {"DotsTexture", "baseLookupCost", "0.7"},
        {"LinearGradientTexture", "baseLookupCost", "0.7"}, {"SoftEdgeTexture", "baseLookupCost", "1.0"},
        {"RadialFunctionTexture", "baseLookupCost", "1.1"}, {"FunctionCurveTexture", "baseLookupCost", nullptr}};
    sdktest::expectClassAttributes(costs);

    // The classes that change the inherited gradient's colours say so on
    // their generators too.
    const sdktest::MemberAttributeRow defaults[] = {
        {"BrickLayerGenerator", "gradient", "default", kavel::BrickTexture::gradientDefault},
        {"SoftEdgeLayerGenerator", "gradient", "default", kavel::SoftEdgeTexture::gradientDefault},
        {"LinearGradientLayerGenerator", "gradient", "default", "=> 'BitoneColorFunction void"},
        {"DotsLayerGenerator", "gradient", "default", "=> 'BitoneColorFunction void"}};
    sdktest::expectMemberAttributes(defaults);
    auto* bitone = qix::Object::castTo<kavel::BitoneColorFunction>(texture->gradient.get());
    ASSERT_NE(bitone, nullptr);
    EXPECT_NEAR(bitone->beginColor.red.getValue(), 0.71765, 1e-9);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProceduralGenerators, EachDefaultDrawsItsReference)
{
    struct Case
    {
        const char* generator;
        std::function<glm::vec4(kavel::Texture&, const Lookup&)> reference;
    };
    const Case cases[] = {
        {"LinearGradientLayerGenerator",
         [](kavel::Texture& t, const Lookup& at) {
             auto& x = static_cast<kavel::LinearGradientTexture&>(t);
             return proceduraltest::gradientColour(x, proceduraltest::linearGradientComponent(x, at, frame()));
         }},
        {"RadialGradientLayerGenerator",
         [](kavel::Texture& t, const Lookup& at) {
             auto& x = static_cast<kavel::CircularGradientTexture&>(t);
             return proceduraltest::gradientColour(x, proceduraltest::circularGradientComponent(x, at));
         }},
        {"SoftEdgeLayerGenerator",
         [](kavel::Texture& t, const Lookup& at) {
             auto& x = static_cast<kavel::SoftEdgeTexture&>(t);
             return proceduraltest::gradientColour(x, proceduraltest::softEdgeComponent(x, at));
         }},
        {"BrickLayerGenerator",
         [](kavel::Texture& t, const Lookup& at) {
             auto& x = static_cast<kavel::BrickTexture&>(t);
             return proceduraltest::gradientColour(x, proceduraltest::brickComponent(x, at));
         }},
        {"CheckerBoardLayerGenerator",
         [](kavel::Texture& t, const Lookup& at) {
             return proceduraltest::checkerBoardColour(static_cast<kavel::CheckerBoardTexture&>(t), at);
         }},
        {"DotsLayerGenerator",
         [](kavel::Texture& t, const Lookup& at) {
             auto& x = static_cast<kavel::DotsTexture&>(t);
             return proceduraltest::gradientColour(x, proceduraltest::dotsComponent(x, at, frame()));
         }},
        {"FunctionCurveLayerGenerator",
         [](kavel::Texture& t, const Lookup& at) {
             auto& x = static_cast<kavel::FunctionCurveTexture&>(t);
             return proceduraltest::gradientColour(x, proceduraltest::functionCurveComponent(x, at));
         }},
        {"RadialFunctionLayerGenerator",
         [](kavel::Texture& t, const Lookup& at) {
             auto& x = static_cast<kavel::RadialFunctionTexture&>(t);
             return proceduraltest::gradientColour(x, proceduraltest::radialFunctionComponent(x, at));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.generator);
        kavel::ShaderBasedLayerGenerator* generator = show(c.generator);
        ASSERT_NE(generator, nullptr);
        kavel::Texture* texture = generator->getTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_TRUE(matches(renderFloat(), [&](const Lookup& at) { return c.reference(*texture, at); }));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProceduralGenerators, TheDefaultsShowWhatTheyAreMeantTo)
{
    // Linear: along v only, black at the top, whatever the aspect.
    show("LinearGradientLayerGenerator");
    std::vector<glm::vec4> p = renderFloat();
    EXPECT_NEAR(pixel(p, 0, 16).r, pixel(p, width - 1, 16).r, 1e-5f);
    EXPECT_NEAR(pixel(p, 5, 0).r, 0.5f / height, 1e-3f);
    EXPECT_NEAR(pixel(p, 5, height - 1).r, 1.0f - 0.5f / height, 1e-3f);
    // On a canvas taller than wide too.
    auto* tall = showTexture<kavel::LinearGradientTexture>("LinearGradientLayerGenerator", 48, 96);
    ASSERT_NE(tall, nullptr);
    p = renderFloat(48, 96);
    EXPECT_TRUE(matches(
        p,
        [&](const Lookup& at) {
            return proceduraltest::gradientColour(*tall,
                                                  proceduraltest::linearGradientComponent(*tall, at, {48.0f, 96.0f}));
        },
        48, 96));
    EXPECT_EQ(pixel(p, 0, 40, 48), pixel(p, 47, 40, 48));
    EXPECT_NEAR(pixel(p, 0, 40, 48).r, 40.5f / 96.0f, 1e-3f);

    // Radial: the gradient at 0 in the ellipse's centre, at 1 on its
    // outline (across the whole canvas) and beyond.
    show("RadialGradientLayerGenerator");
    p = renderFloat();
    EXPECT_LT(pixel(p, 64, 32).r, 0.05f);
    EXPECT_NEAR(pixel(p, 0, 0).r, 1.0f, 1e-6f);
    EXPECT_NEAR(pixel(p, width - 1, height - 1).r, 1.0f, 1e-6f);

    // Soft edge: in the middle of the interval 0.5^(1 / 2.2) of the way from
    // opaque black to transparent black.
    auto* soft = showTexture<kavel::SoftEdgeTexture>("SoftEdgeLayerGenerator");
    ASSERT_NE(soft, nullptr);
    Lookup middle;
    middle.x = 0.5f;
    middle.y = 0.5f;
    EXPECT_NEAR(proceduraltest::softEdgeComponent(*soft, middle), 0.7297f, 1e-4f);
    EXPECT_NEAR(proceduraltest::gradientColour(*soft, 0.7297f).a, 0.2703f, 1e-4f);
    p = renderFloat();
    EXPECT_NEAR((pixel(p, 10, 31).a + pixel(p, 10, 32).a) / 2.0f, 0.27f, 0.01f);
    EXPECT_EQ(pixel(p, 10, 31).r, 0.0f);
}

TEST_F(ProceduralGenerators, LinearGradientsHoldTheEndColoursAndLoadTheOlderEnds)
{
    auto* generator = show("LinearGradientLayerGenerator");
    auto* texture = textureOf<kavel::LinearGradientTexture>(generator);
    ASSERT_NE(texture, nullptr);
    texture->segment.begin.setPoint({0.25f, 0.5f}, true);
    texture->segment.end.setPoint({0.75f, 0.5f}, true);
    struct Case
    {
        float u;
        float component; // before clamping
    };
    const Case cases[] = {{0.0f, -0.5f}, {0.25f, 0.0f}, {0.5f, 0.5f}, {0.75f, 1.0f}, {1.0f, 1.5f}};
    for (const Case& c : cases)
    {
        Lookup at;
        at.x = c.u;
        at.y = 0.3f;
        EXPECT_NEAR(proceduraltest::linearGradientComponent(*texture, at, frame()), c.component, 1e-6f) << c.u;
    }
    const std::vector<glm::vec4> p = renderFloat();
    EXPECT_TRUE(matches(p, [&](const Lookup& at) {
        return proceduraltest::gradientColour(*texture, proceduraltest::linearGradientComponent(*texture, at, frame()));
    }));
    EXPECT_EQ(pixel(p, 2, 10), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(pixel(p, width - 3, 10), glm::vec4(1.0f));

    // Older documents stored the ends on the generator.
    ASSERT_TRUE(layerplugintest::loadText(*generator, "{beginPosition = {x = 0.1, y = 0.2}, "
                                                      "endPosition = {x = 0.9, y = 0.8}}"));
    EXPECT_NEAR(texture->segment.begin.getPoint().x, 0.1f, 1e-6f);
    EXPECT_NEAR(texture->segment.begin.getPoint().y, 0.2f, 1e-6f);
    EXPECT_NEAR(texture->segment.end.getPoint().x, 0.9f, 1e-6f);
    EXPECT_NEAR(texture->segment.end.getPoint().y, 0.8f, 1e-6f);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProceduralGenerators, SoftEdgesFollowTheirOrientationAndInterval)
{
    auto* texture = showTexture<kavel::SoftEdgeTexture>("SoftEdgeLayerGenerator");
    ASSERT_NE(texture, nullptr);
    // Each orientation reads its own axis; k at (u, v) = (0.2, 0.1).
    struct Orientation
    {
        int32_t value;
        float k;
    };
    const Orientation orientations[] = {{0, 0.9f}, {1, 0.2f}, {2, 0.1f}, {3, 0.8f}};
    texture->power.setValue(1.0, true);
    texture->centralBrightness.setValue(0.5, true);
    texture->gamma.setValue(1.0, true);
    for (const Orientation& o : orientations)
    {
        texture->orientation.setValue(o.value);
        Lookup at;
        at.x = 0.2f;
        at.y = 0.1f;
        // With power 1, brightness 0.5 and gamma 1 the ramp is straight.
        EXPECT_NEAR(proceduraltest::softEdgeComponent(*texture, at), o.k, 1e-6f) << o.value;
    }
    // Drawn, each orientation ramps along its own axis.
    for (const Orientation& o : orientations)
    {
        texture->orientation.setValue(o.value);
        EXPECT_TRUE(matches(renderFloat(), [&](const Lookup& at) {
            return proceduraltest::gradientColour(*texture, proceduraltest::softEdgeComponent(*texture, at));
        })) << o.value;
    }
    // Outside the interval: 0 below, 1 above.
    texture->orientation.setValue(1);
    texture->interval.setBounds(0.25, 0.75);
    Lookup below;
    below.x = 0.1f;
    Lookup above;
    above.x = 0.9f;
    EXPECT_EQ(proceduraltest::softEdgeComponent(*texture, below), 0.0f);
    EXPECT_EQ(proceduraltest::softEdgeComponent(*texture, above), 1.0f);
    const std::vector<glm::vec4> p = renderFloat();
    EXPECT_TRUE(matches(p, [&](const Lookup& at) {
        return proceduraltest::gradientColour(*texture, proceduraltest::softEdgeComponent(*texture, at));
    }));
    EXPECT_EQ(pixel(p, 3, 3).a, 1.0f);
    EXPECT_EQ(pixel(p, width - 3, 3).a, 0.0f);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProceduralGenerators, BricksFollowTheirRatiosRowsAndOffsets)
{
    auto* generator = show("BrickLayerGenerator");
    auto* texture = textureOf<kavel::BrickTexture>(generator);
    ASSERT_NE(texture, nullptr);
    // Point samples (no footprint) and the pixel footprint alike.
    const Lookup plain = pixelLookup(37, 21, width, height);
    Lookup point = plain;
    point.dx = point.dy = glm::vec2(0.0f);
    struct Ratio
    {
        double ratio;
        float k;
    };
    for (const Ratio& r : {Ratio{1.0, 0.0f}, Ratio{0.0, 1.0f}})
    {
        texture->brickRatioWidth.setValue(r.ratio, true);
        texture->brickRatioHeight.setValue(r.ratio, true);
        for (const Lookup& at : {plain, point})
            EXPECT_NEAR(proceduraltest::brickComponent(*texture, at), r.k, 1e-6f) << r.ratio;
    }
    texture->brickRatioWidth.setValue(0.9, true);
    texture->brickRatioHeight.setValue(0.85, true);

    // Odd rows are shifted by half a brick: with no offset the mortar of
    // row 0 starts at x = 0, that of row 1 at x = 0.15 (half of 0.3).
    texture->offsetPositionX.setValue(0.0, true);
    texture->offsetPositionY.setValue(0.0, true);
    auto sample = [&](float x, float y) {
        Lookup at;
        at.x = x;
        at.y = y;
        return proceduraltest::brickComponent(*texture, at);
    };
    EXPECT_EQ(sample(0.01f, 0.1f), 1.0f);
    EXPECT_EQ(sample(0.1f, 0.1f), 0.0f);
    EXPECT_EQ(sample(0.16f, 0.25f), 1.0f);
    EXPECT_EQ(sample(0.01f, 0.25f), 0.0f);

    // offsetPositionY 0.5 moves by one row, 1 changes nothing; offsetPositionX 1 neither.
    std::vector<float> unmoved;
    std::vector<float> oneRowDown;
    for (int k = 0; k < 50; ++k)
    {
        const float x = 0.013f + 0.0191f * static_cast<float>(k);
        const float y = 0.007f + 0.0173f * static_cast<float>(k);
        unmoved.push_back(sample(x, y));
        oneRowDown.push_back(sample(x, y + 0.15f));
    }
    auto samples = [&](double ox, double oy) {
        texture->offsetPositionX.setValue(ox, true);
        texture->offsetPositionY.setValue(oy, true);
        std::vector<float> s;
        for (int k = 0; k < 50; ++k)
            s.push_back(sample(0.013f + 0.0191f * static_cast<float>(k), 0.007f + 0.0173f * static_cast<float>(k)));
        return s;
    };
    EXPECT_EQ(samples(0.0, 0.5), oneRowDown);
    EXPECT_EQ(samples(0.0, 1.0), unmoved);
    EXPECT_EQ(samples(1.0, 0.0), unmoved);

    texture->offsetPositionY.setValue(0.5, true);
    EXPECT_TRUE(matches(renderFloat(), [&](const Lookup& at) {
        return proceduraltest::gradientColour(*texture, proceduraltest::brickComponent(*texture, at));
    }));

    // An older document's colours go into the gradient.
    ASSERT_TRUE(layerplugintest::loadText(*generator, "{beginColor = {red=0.1, green=0.2, blue=0.3, alpha=1.}, "
                                                      "endColor = {red=0.4, green=0.5, blue=0.6, alpha=1.}}"));
    auto* bitone = qix::Object::castTo<kavel::BitoneColorFunction>(texture->gradient.get());
    ASSERT_NE(bitone, nullptr);
    EXPECT_NEAR(bitone->beginColor.green.getValue(), 0.2, 1e-9);
    EXPECT_NEAR(bitone->endColor.blue.getValue(), 0.6, 1e-9);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProceduralGenerators, CheckerBoardsStartEvenAtTheOriginAndRestartAtEachUnit)
{
    auto* generator = show("CheckerBoardLayerGenerator");
    auto* texture = textureOf<kavel::CheckerBoardTexture>(generator);
    ASSERT_NE(texture, nullptr);
    texture->oddColor.setValue(0.2, 0.3, 0.4, 1.0);
    texture->evenColor.setValue(0.9, 0.8, 0.7, 1.0);
    auto point = [&](float x, float y) {
        Lookup at;
        at.x = x;
        at.y = y;
        return proceduraltest::checkerBoardColour(*texture, at);
    };
    const glm::vec4 even(0.9f, 0.8f, 0.7f, 1.0f);
    const glm::vec4 odd(0.2f, 0.3f, 0.4f, 1.0f);
    EXPECT_EQ(point(0.05f, 0.05f), even);
    EXPECT_EQ(point(0.15f, 0.05f), odd);
    EXPECT_EQ(point(0.15f, 0.15f), even);

    // Size 0.3: tiles at 0, 0.3, 0.6 and a tile of 0.1 at 0.9 before the
    // restart at 1.0.
    texture->size.setSize(0.3, 0.3, true);
    EXPECT_EQ(point(0.95f, 0.05f), odd);
    EXPECT_EQ(point(1.05f, 0.05f), even);
    EXPECT_EQ(point(0.65f, 0.05f), even);
    EXPECT_TRUE(
        matches(renderFloat(), [&](const Lookup& at) { return proceduraltest::checkerBoardColour(*texture, at); }));

    // Colours beyond [0, 1] come out clamped per component.
    texture->evenColor.setValue(1.5, -0.5, 0.5, 2.0);
    EXPECT_EQ(point(0.05f, 0.05f), glm::vec4(1.0f, 0.0f, 0.5f, 1.0f));
    const std::vector<glm::vec4> p = renderFloat();
    EXPECT_TRUE(matches(p, [&](const Lookup& at) { return proceduraltest::checkerBoardColour(*texture, at); }));

    // An older document's colours are the tiles'.
    ASSERT_TRUE(layerplugintest::loadText(*generator, "{beginColor = {red=0.1, green=0.2, blue=0.3, alpha=1.}, "
                                                      "endColor = {red=0.4, green=0.5, blue=0.6, alpha=1.}}"));
    EXPECT_NEAR(texture->oddColor.green.getValue(), 0.2, 1e-9);
    EXPECT_NEAR(texture->evenColor.blue.getValue(), 0.6, 1e-9);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProceduralGenerators, DotsSharpenBySignedPowersAndKeepTheirPeriodAtAnyAspect)
{
    EXPECT_NEAR(proceduraltest::dotsExponent(0.6f), 1.08f, 1e-6f);
    EXPECT_LT(proceduraltest::dotsExponent(-0.6f), 0.0f);
    // A negative exponent magnifies values below 1.
    EXPECT_GT(proceduraltest::signedPowerOf(0.5f, proceduraltest::dotsExponent(-0.6f)), 0.5f);

    // At 1920 x 1080, unrotated, one dot period along x is dotSize.width.
    auto* texture = showTexture<kavel::DotsTexture>("DotsLayerGenerator", 1920, 1080);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->resolution.width.getValue(), 1920);
    const glm::vec2 full(1920.0f, 1080.0f);
    for (float x : {0.03f, 0.31f, 0.77f})
    {
        Lookup at;
        at.x = x;
        at.y = 0.4f;
        Lookup next = at;
        next.x = x + 0.1f;
        EXPECT_NEAR(proceduraltest::dotsComponent(*texture, at, full),
                    proceduraltest::dotsComponent(*texture, next, full), 1e-4f)
            << x;
    }
    // The dot centre lies at `offset`.
    Lookup centre;
    centre.x = 0.5f;
    centre.y = 0.5f;
    EXPECT_NEAR(proceduraltest::dotsComponent(*texture, centre, full), 0.25f * std::pow(2.0f, 1.08f) + 0.5f, 1e-5f);

    texture = showTexture<kavel::DotsTexture>("DotsLayerGenerator");
    texture->sharpness.setValue(-0.4, true);
    texture->angle.setValue(0.3, true);
    EXPECT_TRUE(matches(renderFloat(), [&](const Lookup& at) {
        return proceduraltest::gradientColour(*texture, proceduraltest::dotsComponent(*texture, at, frame()));
    }));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProceduralGenerators, FunctionCurvesFillBetweenTheBaselineAndTheCurve)
{
    auto* texture = showTexture<kavel::FunctionCurveTexture>("FunctionCurveLayerGenerator");
    ASSERT_NE(texture, nullptr);
    // The default curve is f(u) = u over the baseline 0.
    auto at = [](float u, float y) {
        Lookup l;
        l.x = u;
        l.y = 1.0f - y;
        return l;
    };
    EXPECT_EQ(proceduraltest::functionCurveComponent(*texture, at(0.5f, 0.0f)), 1.0f);
    EXPECT_EQ(proceduraltest::functionCurveComponent(*texture, at(0.5f, 0.5f)), 0.0f);
    EXPECT_EQ(proceduraltest::functionCurveComponent(*texture, at(0.5f, 0.7f)), -1.0f);
    std::vector<glm::vec4> p = renderFloat();
    EXPECT_EQ(pixel(p, 100, 2), glm::vec4(0.0f));
    EXPECT_EQ(pixel(p, 100, height - 1).a, 1.0f);

    // With the baseline in the middle the curve below it fills downwards.
    texture->zero.setValue(0.5, true);
    EXPECT_NEAR(proceduraltest::functionCurveComponent(*texture, at(0.2f, 0.3f)), 1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(proceduraltest::functionCurveComponent(*texture, at(0.2f, 0.5f)), 1.0f);
    EXPECT_EQ(proceduraltest::functionCurveComponent(*texture, at(0.2f, 0.2f)), 0.0f);
    EXPECT_EQ(proceduraltest::functionCurveComponent(*texture, at(0.2f, 0.1f)), -1.0f);
    EXPECT_EQ(proceduraltest::functionCurveComponent(*texture, at(0.2f, 0.6f)), -1.0f);
    texture->multiplier.setValue(1.5, true);
    p = renderFloat();
    EXPECT_TRUE(matches(p, [&](const Lookup& l) {
        return proceduraltest::gradientColour(*texture, proceduraltest::functionCurveComponent(*texture, l));
    }));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProceduralGenerators, RadialFunctionsFillTheirEllipseScaledByTheFunction)
{
    kavel::ShaderBasedLayerGenerator* generator = show("RadialFunctionLayerGenerator");
    auto* texture = textureOf<kavel::RadialFunctionTexture>(generator);
    ASSERT_NE(texture, nullptr);
    auto* parametric = texture->function.get();
    ASSERT_NE(parametric, nullptr);
    auto* parameters =
        qix::Object::castTo<kavel::ParametricScalarFunctionParameters>(parametric->getVariableByName("parameters"));
    ASSERT_NE(parameters, nullptr);
    // Editing the function's own settings is a change of the generator.
    const uint64_t before = generator->getChangeCount();
    parameters->setMaximumValue(0.9);
    EXPECT_GT(generator->getChangeCount(), before);
    parameters->setMaximumValue(1.0);
    // A constant 1 (the shape's minimum raised to the maximum): exactly the
    // ellipse, 0 at its centre, 1 on its outline.
    parameters->setMinimumValue(1.0);
    auto component = [&](float x, float y) {
        Lookup l;
        l.x = x;
        l.y = y;
        return proceduraltest::radialFunctionComponent(*texture, l);
    };
    EXPECT_NEAR(component(0.5f, 0.5f), 0.0f, 1e-6f);
    // The default ellipse's radius is half the canvas.
    EXPECT_NEAR(component(0.7f, 0.5f), 0.4f, 1e-5f);
    EXPECT_EQ(component(0.95f, 0.95f), -1.0f);
    const std::vector<glm::vec4> constantOne = renderFloat();
    EXPECT_TRUE(matches(constantOne, [&](const Lookup& l) {
        return proceduraltest::gradientColour(*texture, proceduraltest::radialFunctionComponent(*texture, l));
    }));
    // A constant 0.5 halves the shape about the centre.
    parameters->setMinimumValue(0.5);
    parameters->setMaximumValue(0.5);
    EXPECT_NEAR(component(0.6f, 0.5f), 0.4f, 1e-5f);
    EXPECT_EQ(component(0.8f, 0.5f), -1.0f);

    // Moving the centre: the angle about it picks the value, the radius is
    // still from the ellipse's centre.
    parameters->setMinimumValue(0.0);
    parameters->setMaximumValue(1.0);
    texture->center.setPoint({0.3f, 0.5f}, true);
    Lookup l;
    l.x = 0.6f;
    l.y = 0.5f;
    // About (0.3, 0.5) the pixel lies a quarter turn round (+x), where the
    // ramp gives 0.25; its radius from the ellipse's centre is 0.1 / 0.5.
    EXPECT_NEAR(proceduraltest::radialFunctionComponent(*texture, l), 0.8f, 1e-4f);
    l.x = 0.7f;
    EXPECT_EQ(proceduraltest::radialFunctionComponent(*texture, l), -1.0f);
    EXPECT_TRUE(matches(renderFloat(), [&](const Lookup& at) {
        return proceduraltest::gradientColour(*texture, proceduraltest::radialFunctionComponent(*texture, at));
    }));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProceduralGenerators, WhatWouldDivideByZeroDrawsWithoutNaN)
{
    // A zero-length segment: component 0.
    auto* linear = showTexture<kavel::LinearGradientTexture>("LinearGradientLayerGenerator");
    ASSERT_NE(linear, nullptr);
    linear->segment.end.setPoint(linear->segment.begin.getPoint(), true);
    std::vector<glm::vec4> p = renderFloat();
    EXPECT_TRUE(matches(p, [](const Lookup&) { return glm::vec4(0.0f, 0.0f, 0.0f, 1.0f); }));

    // A soft edge of an empty interval: 0 below it, 1 from it on.
    auto* soft = showTexture<kavel::SoftEdgeTexture>("SoftEdgeLayerGenerator");
    ASSERT_NE(soft, nullptr);
    soft->orientation.setValue(1);
    soft->interval.setBounds(0.5, 0.5);
    Lookup on;
    on.x = 0.5f;
    EXPECT_EQ(proceduraltest::softEdgeComponent(*soft, on), 1.0f);
    EXPECT_TRUE(matches(renderFloat(), [&](const Lookup& at) {
        return proceduraltest::gradientColour(*soft, proceduraltest::softEdgeComponent(*soft, at));
    }));

    // Brick and checkerboard looked up without derivatives: the point
    // sample of the same step.
    auto* brick = showTexture<kavel::BrickTexture>("BrickLayerGenerator");
    ASSERT_NE(brick, nullptr);
    brick->offsetPositionX.setValue(0.0, true);
    brick->offsetPositionY.setValue(0.0, true);
    Lookup inside;
    inside.x = 0.1f;
    inside.y = 0.1f;
    Lookup mortar;
    mortar.x = 0.01f;
    mortar.y = 0.1f;
    EXPECT_EQ(proceduraltest::brickComponent(*brick, inside), 0.0f);
    EXPECT_EQ(proceduraltest::brickComponent(*brick, mortar), 1.0f);
    auto* checker = showTexture<kavel::CheckerBoardTexture>("CheckerBoardLayerGenerator");
    ASSERT_NE(checker, nullptr);
    Lookup oddTile;
    oddTile.x = 0.05f;
    oddTile.y = 0.15f;
    EXPECT_EQ(proceduraltest::checkerBoardColour(*checker, oddTile), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(proceduraltest::checkerBoardColour(*checker, inside), glm::vec4(1.0f));

    // Dots of sharpness 0 raise a zero field to the power 0: 0.
    auto* dots = showTexture<kavel::DotsTexture>("DotsLayerGenerator");
    ASSERT_NE(dots, nullptr);
    dots->sharpness.setValue(0.0, true);
    EXPECT_EQ(proceduraltest::signedPowerOf(0.0f, 0.0f), 0.0f);
    EXPECT_TRUE(matches(renderFloat(), [&](const Lookup& at) {
        return proceduraltest::gradientColour(*dots, proceduraltest::dotsComponent(*dots, at, frame()));
    }));

    // A function curve on its baseline (a multiplier of 0): the baseline's 1
    // up to the baseline, nothing above.
    auto* curve = showTexture<kavel::FunctionCurveTexture>("FunctionCurveLayerGenerator");
    ASSERT_NE(curve, nullptr);
    curve->multiplier.setValue(0.0, true);
    curve->zero.setValue(0.5, true);
    p = renderFloat();
    EXPECT_TRUE(matches(p, [&](const Lookup& at) {
        return proceduraltest::gradientColour(*curve, proceduraltest::functionCurveComponent(*curve, at));
    }));

    // A radial function of value 0: only the origin, which no pixel centre
    // hits exactly, so nothing shows.
    auto* radial = showTexture<kavel::RadialFunctionTexture>("RadialFunctionLayerGenerator");
    ASSERT_NE(radial, nullptr);
    auto* parameters = qix::Object::castTo<kavel::ParametricScalarFunctionParameters>(
        radial->function.get()->getVariableByName("parameters"));
    ASSERT_NE(parameters, nullptr);
    parameters->setMaximumValue(0.0);
    Lookup centre;
    centre.x = 0.5f;
    centre.y = 0.5f;
    EXPECT_EQ(proceduraltest::radialFunctionComponent(*radial, centre), 0.0f);
    EXPECT_TRUE(matches(renderFloat(), [](const Lookup&) { return glm::vec4(0.0f); }));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProceduralGenerators, BricksAndCheckerBoardsLookedUpWithoutDerivativesTakeThePointSample)
{
    // A user shader looks the generator's picture up with zero derivatives.
    auto* shader = layertest::put<kavel::ShaderLayerGenerator>(layer->generator);
    shader->resolution.width.setValue(width, false);
    shader->resolution.height.setValue(height, false);
    shader->texture.sourceCode.setValue("uniform Texture picture;\n"
                                        "vec4 main(vec2 uv, vec2 dx, vec2 dy) {return picture.compute(mat3(vec3(0.0), "
                                        "vec3(0.0), vec3(uv, 1.0)));}",
                                        true);
    for (const char* generatorClass : {"BrickLayerGenerator", "CheckerBoardLayerGenerator"})
    {
        SCOPED_TRACE(generatorClass);
        qix::Class* variableClass = qix::findClass(juce::String("DynamicVariable(") + generatorClass + ")");
        ASSERT_NE(variableClass, nullptr);
        auto* variable = qix::Object::castTo<qix::DynamicVariable>(variableClass->createObject());
        ASSERT_NE(variable, nullptr);
        shader->dynamicVariables.clear(false);
        shader->dynamicVariables.append(variable, false);
        const qix::Ref<kavel::ShaderBasedLayerGenerator> picture(
            qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(qix::findClass(generatorClass)->createObject()));
        ASSERT_NE(picture.get(), nullptr);
        picture->resolution.width.setValue(width, false);
        picture->resolution.height.setValue(height, false);
        variable->friendlyName.setValue("Picture", false);
        variable->setValueAndDefault(picture.get(), picture.get());
        auto* held = qix::Object::castTo<kavel::ShaderBasedLayerGenerator>(variable->getValue());
        ASSERT_NE(held, nullptr);
        ASSERT_NE(held->updateTexture(), nullptr);
        kavel::Texture* texture = held->getTexture();
        EXPECT_TRUE(matches(renderFloat(), [&](const Lookup& at) {
            Lookup point = at;
            point.dx = point.dy = glm::vec2(0.0f);
            if (auto* brick = qix::Object::castTo<kavel::BrickTexture>(texture))
                return proceduraltest::gradientColour(*brick, proceduraltest::brickComponent(*brick, point));
            return proceduraltest::checkerBoardColour(*static_cast<kavel::CheckerBoardTexture*>(texture), point);
        }));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ProceduralGenerators, EveryProgramLinksAsGlsl)
{
    for (const char* generator :
         {"LinearGradientLayerGenerator", "RadialGradientLayerGenerator", "SoftEdgeLayerGenerator",
          "BrickLayerGenerator", "CheckerBoardLayerGenerator", "DotsLayerGenerator", "FunctionCurveLayerGenerator",
          "RadialFunctionLayerGenerator", "MultiPointGradientLayerGenerator"})
    {
        SCOPED_TRACE(generator);
        kavel::ShaderBasedLayerGenerator* shown = show(generator);
        ASSERT_NE(shown, nullptr);
        expectValidProgram(shown->getTexture());
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
