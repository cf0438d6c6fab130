#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/Generator/ProceduralTestSupport.h"

#include <Plugins/Layer/Generator/MultiPointGradient.h>

#include <qix/core/ClassRegistry.h>
#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using proceduraltest::Lookup;

class MultiPointGradients : public proceduraltest::ProceduralGeneratorTest
{
protected:
    kavel::MultiPointGradientLayerGenerator* showGradient()
    {
        return show<kavel::MultiPointGradientLayerGenerator>("MultiPointGradientLayerGenerator");
    }

    static kavel::MultiPointGradientPoint* addPoint(kavel::MultiPointGradientLayerGenerator& generator, glm::vec2 at,
                                                    glm::vec4 colour)
    {
        auto* point = new kavel::MultiPointGradientPoint();
        point->position.setPoint(at, false);
        point->color.setValue(colour.r, colour.g, colour.b, colour.a);
        generator.points.append(point, true);
        return point;
    }

    static void removeAllPoints(kavel::MultiPointGradientLayerGenerator& generator)
    {
        while (generator.points.size() > 0)
            generator.points.removeAt(generator.points.size() - 1, true);
    }

    // The drawn frame against the reference over the texture as it stands.
    ::testing::AssertionResult drawsItsReference(kavel::MultiPointGradientLayerGenerator& generator)
    {
        const std::vector<glm::vec4> p = renderFloat();
        auto* texture = generator.getGradientTexture();
        if (texture == nullptr)
            return ::testing::AssertionFailure() << "no texture";
        return matches(p, [&](const Lookup& at) {
            return proceduraltest::multiPointColour(*texture, at,
                                                    {static_cast<float>(width), static_cast<float>(height)});
        });
    }

    static glm::vec4 referenceAt(kavel::MultiPointGradientLayerGenerator& generator, float u, float v)
    {
        Lookup at;
        at.x = u;
        at.y = v;
        return proceduraltest::multiPointColour(*generator.getGradientTexture(), at,
                                                {static_cast<float>(width), static_cast<float>(height)});
    }
};

TEST_F(MultiPointGradients, TheGeneratorDeclaresFourMembersTwoOfThemTheTexturesOwn)
{
    const qix::Class* base = qix::findClass("ShaderBasedLayerGenerator(MultiPointGradientTexture)");
    ASSERT_NE(base, nullptr);
    const sdktest::MemberRow rows[] = {{"sharpness", "PositiveReal"},
                                       {"interpolator", "MultiPointGradientInterpolator"},
                                       {"points", "OwnedVector(MultiPointGradientPoint)"},
                                       {"border", "Option(MultiPointGradientBorder)"}};
    sdktest::expectMemberRows(qix::findClass("MultiPointGradientLayerGenerator"), rows, base->getNumVariables());
    const sdktest::MemberAttributeRow attributes[] = {
        {"MultiPointGradientLayerGenerator", "sharpness", "default", "5.0"},
        {"MultiPointGradientLayerGenerator", "sharpness", "maximum", "20.0"},
        {"MultiPointGradientTexture", "sharpness", "default", "2.0"}};
    sdktest::expectMemberAttributes(attributes);

    kavel::MultiPointGradientLayerGenerator* generator = showGradient();
    ASSERT_NE(generator, nullptr);
    kavel::MultiPointGradientTexture* texture = generator->getGradientTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(generator->getVariableByName("sharpness"), &texture->sharpness);
    EXPECT_EQ(generator->getVariableByName("interpolator"), &texture->interpolator);
    EXPECT_EQ(texture->sharpness.getOwner(), generator);
    // The generator's default goes into the texture's member.
    EXPECT_EQ(texture->sharpness.getValue(), 5.0);
    EXPECT_EQ(generator->getVariableByName("positions"), nullptr);

    // The default points: black at (0.25, 0.5), white at (0.75, 0.5).
    ASSERT_EQ(generator->points.size(), 2);
    EXPECT_EQ(generator->points[0]->position.getPoint(), glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(proceduraltest::colourOf(generator->points[1]->color), glm::vec4(1.0f));
    EXPECT_FALSE(generator->border.isEnabled());
    ASSERT_NE(generator->border.getValue(), nullptr);

    // A point animates as x, y, then its colour's four.
    kavel::MultiPointGradientPoint* point = generator->points[1];
    ASSERT_EQ(point->getNumNumericComponents(), 6);
    EXPECT_EQ(point->getNumericComponent(0), &point->position.x);
    EXPECT_EQ(point->getNumericComponent(1), &point->position.y);
    EXPECT_EQ(point->getNumericComponent(2), &point->color.red);
    EXPECT_EQ(point->getNumericComponent(5), &point->color.alpha);
    EXPECT_EQ(point->getNumericComponent(6), nullptr);
}

TEST_F(MultiPointGradients, TheDefaultBlendsBlackToWhiteFromLeftToRight)
{
    kavel::MultiPointGradientLayerGenerator* generator = showGradient();
    ASSERT_NE(generator, nullptr);
    const std::vector<glm::vec4> p = renderFloat();
    EXPECT_TRUE(generator->isLoaded());
    EXPECT_EQ(generator->getGradientTexture()->positions.size(), 2);
    EXPECT_TRUE(drawsItsReference(*generator));
    EXPECT_LT(pixel(p, 32, 32).r, 0.05f);
    EXPECT_GT(pixel(p, 96, 32).r, 0.95f);
    // u = 0.5 lies between pixels 63 and 64: their mean is mid-grey.
    EXPECT_NEAR((pixel(p, 63, 10).r + pixel(p, 64, 10).r) / 2.0f, 0.5f, 1e-3f);
    EXPECT_NEAR(referenceAt(*generator, 0.5f, 0.3f).r, 0.5f, 1e-5f);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(MultiPointGradients, ItsCheckCountsThePointsAndTheBorder)
{
    kavel::MultiPointGradientLayerGenerator* generator = showGradient();
    ASSERT_NE(generator, nullptr);
    const juce::String none = "No points: select \"edit on\" and create with ctrl+click";
    const juce::String few = "Not enought points: select \"edit on\" and create with ctrl+click";
    struct Case
    {
        int points;
        bool border;
        bool valid;
        juce::String message;
    };
    const Case cases[] = {{2, false, true, ""},
                          {1, true, true, ""},
                          {1, false, false, few},
                          {0, false, false, none},
                          {0, true, false, none}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.points) + (c.border ? " with border" : ""));
        while (generator->points.size() > c.points)
            generator->points.removeAt(generator->points.size() - 1, true);
        generator->border.setEnabled(c.border);
        qix::SuccessStatus status;
        EXPECT_EQ(generator->checkValidity(status), c.valid);
        if (!c.valid)
        {
            EXPECT_TRUE(status.isWarning());
            EXPECT_EQ(status.message.getValue(), c.message);
        }
    }
}

TEST_F(MultiPointGradients, ItsNameFollowsThePointCount)
{
    const qix::Ref<kavel::MultiPointGradientLayerGenerator> generator(
        layerplugintest::makeByName<kavel::MultiPointGradientLayerGenerator>("MultiPointGradientLayerGenerator"));
    ASSERT_NE(generator.get(), nullptr);
    EXPECT_EQ(generator->getDefaultFriendlyName(), "2-Points Gradient");
    generator->points.removeAt(1, true);
    EXPECT_EQ(generator->getDefaultFriendlyName(), "1-Point Gradient");
    addPoint(*generator, {0.1f, 0.1f}, glm::vec4(1.0f));
    addPoint(*generator, {0.2f, 0.1f}, glm::vec4(1.0f));
    EXPECT_EQ(generator->getDefaultFriendlyName(), "3-Points Gradient");
    removeAllPoints(*generator);
    EXPECT_EQ(generator->getDefaultFriendlyName(), "N-Points Gradient");

    // The points are among what the name depends on.
    struct Collecting : qix::VariableDependenciesDeclarator
    {
        std::vector<qix::Object*> declared;
        void declare(qix::Object* object) override { declared.push_back(object); }
    } collecting;
    generator->declareFriendlyNameDependencies(collecting);
    EXPECT_NE(std::find(collecting.declared.begin(), collecting.declared.end(), &generator->points),
              collecting.declared.end());
}

TEST_F(MultiPointGradients, ThePointsReachTheBuffersFromThePreloadOn)
{
    const qix::Ref<kavel::MultiPointGradientLayerGenerator> generator(
        layerplugintest::makeByName<kavel::MultiPointGradientLayerGenerator>("MultiPointGradientLayerGenerator"));
    ASSERT_NE(generator.get(), nullptr);
    kavel::MultiPointGradientTexture* texture = generator->getGradientTexture();
    ASSERT_NE(texture, nullptr);
    addPoint(*generator, {0.5f, 0.9f}, {0.0f, 0.0f, 1.0f, 1.0f});
    generator->border.setEnabled(true);
    EXPECT_EQ(texture->positions.size(), 0);
    EXPECT_EQ(texture->colors.size(), 0);
    EXPECT_FALSE(texture->enableBorderColor.getValue());
    EXPECT_EQ(generator->bufferChangeCount, 0u);

    ASSERT_NE(generator->updateTexture(), nullptr);
    ASSERT_TRUE(generator->isLoaded());
    ASSERT_EQ(texture->positions.size(), 3);
    EXPECT_EQ(texture->positions[2], glm::vec2(0.5f, 0.9f));
    EXPECT_EQ(texture->colors[2], glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(texture->enableBorderColor.getValue());
    EXPECT_EQ(texture->borderStrength.getValue(), 1.0);
    EXPECT_EQ(generator->bufferChangeCount, 1u);

    // From then on each change rebuilds at once, one more change each.
    const uint64_t before = generator->getChangeCount();
    const uint64_t rebuilt = generator->bufferChangeCount;
    generator->points[0]->position.x.setValue(0.3, true);
    EXPECT_EQ(texture->positions[0], glm::vec2(0.3f, 0.5f));
    EXPECT_EQ(generator->bufferChangeCount, rebuilt + 1);
    EXPECT_GT(generator->getChangeCount(), before);
    addPoint(*generator, {0.9f, 0.9f}, glm::vec4(1.0f));
    EXPECT_EQ(texture->positions.size(), 4);
    EXPECT_EQ(generator->bufferChangeCount, rebuilt + 2);
    generator->border.getValue()->strength.setValue(3.0, true);
    EXPECT_EQ(texture->borderStrength.getValue(), 3.0);
    generator->border.setEnabled(false);
    EXPECT_FALSE(texture->enableBorderColor.getValue());
}

TEST_F(MultiPointGradients, AlphaBorderAndInterpolatorShapeTheBlend)
{
    kavel::MultiPointGradientLayerGenerator* generator = showGradient();
    ASSERT_NE(generator, nullptr);
    renderFloat();

    // A transparent point adds no colour but lowers the alpha near it.
    kavel::MultiPointGradientPoint* clear = addPoint(*generator, {0.5f, 0.2f}, {1.0f, 0.0f, 0.0f, 0.0f});
    const glm::vec4 near = referenceAt(*generator, 0.5f, 0.2f);
    EXPECT_LT(near.a, 0.5f);
    EXPECT_NEAR(near.r, near.g, 1e-5f);
    EXPECT_GT(referenceAt(*generator, 0.25f, 0.5f).a, near.a + 0.3f);
    EXPECT_TRUE(drawsItsReference(*generator));
    clear->color.alpha.setValue(1.0, true);
    EXPECT_GT(referenceAt(*generator, 0.5f, 0.2f).r, 0.9f);
    generator->points.removeAt(2, true);

    // The border reaches further with a larger strength.
    generator->border.setEnabled(true);
    generator->border.getValue()->color.setValue(1.0, 0.0, 0.0, 1.0);
    // Its share of the colour (the red that the white point does not give).
    auto borderShare = [&] { return referenceAt(*generator, 0.5f, 0.35f).r - referenceAt(*generator, 0.5f, 0.35f).g; };
    const float weak = borderShare();
    generator->border.getValue()->strength.setValue(4.0, true);
    const float strong = borderShare();
    EXPECT_GT(strong, weak + 0.1f);
    EXPECT_TRUE(drawsItsReference(*generator));

    // Discriminate: each point's colour dominates near it, even where a
    // blend of sharpness 20 leaves almost nothing.
    generator->border.setEnabled(false);
    auto* sharpness = qix::Object::castTo<qix::PositiveReal>(generator->getVariableByName("sharpness"));
    ASSERT_NE(sharpness, nullptr);
    sharpness->setValue(20.0, true);
    generator->getGradientTexture()->interpolator.setValue(kavel::MultiPointGradientInterpolator::discriminate);
    EXPECT_LT(referenceAt(*generator, 0.3f, 0.5f).r, 1e-3f);
    EXPECT_GT(referenceAt(*generator, 0.7f, 0.5f).r, 0.999f);
    EXPECT_LT(referenceAt(*generator, 0.45f, 0.9f).r, 0.01f);
    EXPECT_TRUE(drawsItsReference(*generator));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(MultiPointGradients, WhatWouldDivideByZeroDrawsWithoutNaN)
{
    kavel::MultiPointGradientLayerGenerator* generator = showGradient();
    ASSERT_NE(generator, nullptr);
    renderFloat();
    auto* sharpness = qix::Object::castTo<qix::PositiveReal>(generator->getVariableByName("sharpness"));
    ASSERT_NE(sharpness, nullptr);

    // Blend weights that vanish far from every point: transparent black.
    sharpness->setValue(20.0, true);
    generator->points[0]->position.setPoint({0.02f, 0.02f}, true);
    generator->points[1]->position.setPoint({0.05f, 0.02f}, true);
    EXPECT_EQ(referenceAt(*generator, 1.0f, 1.0f), glm::vec4(0.0f));
    EXPECT_TRUE(drawsItsReference(*generator));

    // Discriminate exactly on a point with a large sharpness: held weights.
    generator->getGradientTexture()->interpolator.setValue(kavel::MultiPointGradientInterpolator::discriminate);
    removeAllPoints(*generator);
    addPoint(*generator, {0.5f / width, 0.5f / height}, {0.0f, 1.0f, 0.0f, 1.0f});
    addPoint(*generator, {1.5f / width, 0.5f / height}, {0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_TRUE(drawsItsReference(*generator));

    // The border alone in a corner, and only transparent points.
    generator->border.setEnabled(true);
    EXPECT_EQ(referenceAt(*generator, 0.0f, 0.0f).a, 1.0f);
    EXPECT_TRUE(drawsItsReference(*generator));
    generator->border.setEnabled(false);
    generator->points[0]->color.alpha.setValue(0.0, true);
    generator->points[1]->color.alpha.setValue(0.0, true);
    EXPECT_TRUE(drawsItsReference(*generator));
    removeAllPoints(*generator);
    const std::vector<glm::vec4> p = renderFloat();
    EXPECT_TRUE(matches(p, [](const Lookup&) { return glm::vec4(0.0f); }));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
