// The marble, wood, noise and white-noise generators drawn at 64 x 64 into a
// float target against their references (a noise of the tests' own where
// the texture samples one), and what their members, names, transports and
// seeds do.
#include "KavelSDK/CatalogueTestSupport.h"
#include "Plugins/Layer/Generator/NoiseFormulaTestSupport.h"

#include <Plugins/Layer/Generator/NoiseTextures.h>
#include <Plugins/Layer/Generator/ShaderTextureGenerators.h>

#include <Plugins/Tool/Function/Color/ColorFunctions.h>

#include <KavelSDK/Animation/AnimationTransport.h>
#include <KavelSDK/Animation/StandalonePlayer.h>
#include <KavelSDK/Engine/FrameInformation.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/VariableDependencies.h>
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
using noiseformulatest::GeneratorTestRampNoise;
using proceduraltest::Lookup;

struct DeclaredToNoiseGenerator : qix::VariableDependenciesDeclarator
{
    std::vector<qix::Object*> declared;
    void declare(qix::Object* object) override { declared.push_back(object); }
};

class NoiseGenerators : public noiseformulatest::NoiseFormulaTest
{
protected:
    static glm::vec4 marbleColour(const kavel::MarbleTexture& t, const Lookup& at)
    {
        return proceduraltest::gradientColour(t, noiseformulatest::marbleComponent(t, at, &GeneratorTestRampNoise::at));
    }
    static glm::vec4 woodColour(const kavel::WoodTexture& t, const Lookup& at)
    {
        return proceduraltest::gradientColour(t, noiseformulatest::woodRing(t, at, &GeneratorTestRampNoise::at).k);
    }
    static glm::vec4 noiseColour(const kavel::NoiseTexture& t, const Lookup& at)
    {
        return proceduraltest::gradientColour(t, noiseformulatest::noiseComponent(t, at, &GeneratorTestRampNoise::at));
    }
};

TEST_F(NoiseGenerators, TheGeneratorsShowTheirTexturesMembersAfterTheirBase)
{
    const qix::Class* base = qix::findClass("ShaderBasedLayerGenerator(NoiseTexture)");
    ASSERT_NE(base, nullptr);
    const int first = base->getNumVariables();
    const sdktest::MemberRow marbleRows[] = {
        {"gradient", "OwnedPointer(Function({input = Percentage, output = ColorWithAlpha}))"},
        {"function", "OwnedPointer(NoiseFunction)"},
        {"noiseScale", "Size3d(Real)"},
        {"amplify", "PositiveReal"}};
    sdktest::expectMemberRows(qix::findClass("MarbleLayerGenerator"), marbleRows, first);
    const sdktest::MemberRow woodRows[] = {
        {"gradient", "OwnedPointer(Function({input = Percentage, output = ColorWithAlpha}))"},
        {"function", "OwnedPointer(NoiseFunction)"},
        {"noiseScale", "Size2d(Real)"},
        {"noisiness", "PositiveReal"},
        {"ringFrequency", "PositiveReal"}};
    sdktest::expectMemberRows(qix::findClass("WoodLayerGenerator"), woodRows, first);
    const sdktest::MemberRow noiseRows[] = {
        {"gradient", "OwnedPointer(Function({input = Percentage, output = ColorWithAlpha}))"},
        {"function", "OwnedPointer(NoiseFunction)"},
        {"seed", "Seed"},
        {"scale", "Size2d(PositiveReal)"},
        {"offset", "Canvas2dPosition"},
        {"transport", "StandalonePlayableCueTransport"},
        {"fractalize", "Percentage"},
        {"octaves", "StrictlyPositiveInteger"},
        {"frequencyMultiplier", "Percentage"},
        {"absolute", "Boolean"}};
    sdktest::expectMemberRows(qix::findClass("NoiseLayerGenerator"), noiseRows, first);
    const sdktest::MemberRow whiteNoise[] = {{"transport", "StandalonePlayableCueTransport"},
                                             {"centralColor", "ColorWithAlpha"},
                                             {"hueRandom", "Percentage"},
                                             {"saturationRandom", "Percentage"},
                                             {"lightnessRandom", "Percentage"},
                                             {"alphaRandom", "Percentage"}};
    sdktest::expectMemberRows(qix::findClass("WhiteNoiseLayerGenerator"), whiteNoise, first);
    const sdktest::MemberAttributeRow attributes[] = {
        {"MarbleLayerGenerator", "gradient", "default", kavel::MarbleTexture::gradientDefault},
        {"WoodLayerGenerator", "gradient", "default", kavel::WoodTexture::gradientDefault},
        {"NoiseLayerGenerator", "gradient", "default", "=> 'BitoneColorFunction void"},
        {"NoiseLayerGenerator", "transport", "excludeFromPresets", "True"},
        {"NoiseLayerGenerator", "fractalize", "advanced", "True"},
        {"NoiseLayerGenerator", "frequencyMultiplier", "advanced", "True"},
        {"WhiteNoiseLayerGenerator", "transport", "excludeFromPresets", "True"}};
    sdktest::expectMemberAttributes(attributes);

    // Made as documents make them: the declared defaults, the Perlin noise,
    // an endless transport that the generator finds as its own.
    auto* generator = show("NoiseLayerGenerator");
    auto* texture = textureOf<kavel::NoiseTexture>(generator);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->function.get(), nullptr);
    EXPECT_EQ(texture->function->getClassName(), "PerlinNoiseFunction");
    EXPECT_EQ(texture->transport.length.getValue(), kavel::CueTransport::endless);
    EXPECT_EQ(generator->findTransport(), &texture->transport);
    EXPECT_EQ(texture->octaves.getValue(), 1);
    EXPECT_DOUBLE_EQ(texture->scale.getWidthValue(), 0.1);
    EXPECT_TRUE(texture->scale.linked.getValue());
    EXPECT_EQ(texture->offset.getPoint(), glm::vec2(0.5f));
    EXPECT_FALSE(texture->seed.incrementAtActivation.getValue());
    auto* marble = showTexture<kavel::MarbleTexture>("MarbleLayerGenerator");
    ASSERT_NE(marble, nullptr);
    EXPECT_EQ(marble->noiseScale.getValues(), glm::dvec3(0.5, 0.1, 0.1));
    auto* bitone = qix::Object::castTo<kavel::BitoneColorFunction>(marble->gradient.get());
    ASSERT_NE(bitone, nullptr);
    EXPECT_DOUBLE_EQ(bitone->endColor.blue.getValue(), 1.0);
    auto* wood = showTexture<kavel::WoodTexture>("WoodLayerGenerator");
    ASSERT_NE(wood, nullptr);
    bitone = qix::Object::castTo<kavel::BitoneColorFunction>(wood->gradient.get());
    ASSERT_NE(bitone, nullptr);
    EXPECT_DOUBLE_EQ(bitone->endColor.alpha.getValue(), 0.0);
    auto* white = showTexture<kavel::WhiteNoiseTexture>("WhiteNoiseLayerGenerator");
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->transport.length.getValue(), kavel::CueTransport::endless);
    EXPECT_EQ(layer->generator.get()->findTransport(), &white->transport);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(NoiseGenerators, EachDefaultDrawsItsReference)
{
    auto* marble = showTexture<kavel::MarbleTexture>("MarbleLayerGenerator");
    ASSERT_NE(marble, nullptr);
    useRampNoise(marble->function);
    EXPECT_TRUE(squareMatches([&](const Lookup& at) { return marbleColour(*marble, at); })) << "marble";

    auto* wood = showTexture<kavel::WoodTexture>("WoodLayerGenerator");
    ASSERT_NE(wood, nullptr);
    useRampNoise(wood->function);
    EXPECT_TRUE(squareMatches([&](const Lookup& at) { return woodColour(*wood, at); })) << "wood";

    auto* noise = showTexture<kavel::NoiseTexture>("NoiseLayerGenerator");
    ASSERT_NE(noise, nullptr);
    useRampNoise(noise->function);
    EXPECT_TRUE(squareMatches([&](const Lookup& at) { return noiseColour(*noise, at); })) << "noise";

    auto* white = showTexture<kavel::WhiteNoiseTexture>("WhiteNoiseLayerGenerator");
    ASSERT_NE(white, nullptr);
    white->transport.position.setValue(3.0);
    EXPECT_TRUE(squareMatches([&](const Lookup& at) { return noiseformulatest::whiteNoiseColour(*white, at); }))
        << "white noise";
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(NoiseGenerators, MarbleBendsItsBandsByTheNoise)
{
    auto* marble = showTexture<kavel::MarbleTexture>("MarbleLayerGenerator");
    ASSERT_NE(marble, nullptr);
    EXPECT_FLOAT_EQ(noiseformulatest::marbleIntensity(0.5f), 0.0f);
    EXPECT_FLOAT_EQ(noiseformulatest::marbleIntensity(-1.0f), 6.0f);
    auto bands = [](float phase) {
        return [phase](const Lookup& at) { return 0.5f * std::sin(6.0f * at.y + phase) + 0.5f; };
    };
    struct Case
    {
        const char* what;
        bool ramp;
        double constant;
        double amplify;
        std::function<float(const Lookup&)> component;
    };
    const Case cases[] = {
        {"n = 0.5: plain bands", false, 0.5, 0.5, bands(0.0f)},
        // Intensity 6, times 0.5, clamped to 1.
        {"n = -1: bands moved by 12", false, -1.0, 0.5, bands(12.0f)},
        {"amplify 0: plain bands whatever the noise", true, 0.0, 0.0, bands(0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.ramp)
            useRampNoise(marble->function);
        else
            useConstantNoise(marble->function, c.constant);
        marble->amplify.setValue(c.amplify, true);
        EXPECT_TRUE(
            squareMatches([&](const Lookup& at) { return proceduraltest::gradientColour(*marble, c.component(at)); }));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(NoiseGenerators, WoodRingsLieInThePlaneOfXAndW)
{
    auto* wood = showTexture<kavel::WoodTexture>("WoodLayerGenerator");
    ASSERT_NE(wood, nullptr);
    useRampNoise(wood->function);
    wood->noisiness.setValue(0.0, true);
    const auto noise = &GeneratorTestRampNoise::at;
    Lookup left;
    left.y = 0.3f;
    EXPECT_FLOAT_EQ(noiseformulatest::woodRing(*wood, left, noise).d, 10.0f);
    EXPECT_FLOAT_EQ(noiseformulatest::woodRing(*wood, left, noise).k, 0.0f);
    Lookup right = left;
    right.x = 1.0f;
    EXPECT_NEAR(noiseformulatest::woodRing(*wood, right, noise).d, 14.1421f, 1e-4f);

    // Without noise every row is the same: k depends on x and w only.
    const std::vector<glm::vec4> p = renderSquare();
    EXPECT_TRUE(matches(
        p, [&](const Lookup& at) { return woodColour(*wood, at); }, side, side));
    for (int j = 1; j < side; ++j)
        for (int i = 0; i < side; i += 7)
            EXPECT_EQ(pixel(p, i, j, side), pixel(p, i, 0, side)) << i << ", " << j;

    // The gradient's transparent end leaves the ring peaks transparent.
    float peak = 0.0f;
    int peakColumn = 0;
    for (int i = 0; i < side; ++i)
    {
        const float k = noiseformulatest::woodRing(*wood, proceduraltest::pixelLookup(i, 0, side, side), noise).k;
        if (k > peak)
        {
            peak = k;
            peakColumn = i;
        }
    }
    EXPECT_GT(peak, 0.95f);
    EXPECT_LT(pixel(p, peakColumn, 10, side).a, 1.0f - peak + 1e-3f);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(NoiseGenerators, MarbleAndWoodAreDeprecatedAndStillDraw)
{
    for (const char* name : {"MarbleLayerGenerator", "WoodLayerGenerator"})
    {
        SCOPED_TRACE(name);
        kavel::ShaderBasedLayerGenerator* generator = show(name);
        ASSERT_NE(generator, nullptr);
        qix::SuccessStatus status;
        EXPECT_FALSE(generator->checkValidity(status));
        EXPECT_TRUE(status.isWarning());
        EXPECT_EQ(status.getMessage(), qix::findClass(name)->getFriendlyName() + " is deprecated.");
        // The real Perlin noise: drawn, opaque where the gradient is, never NaN.
        const std::vector<glm::vec4> p = renderSquare();
        int shown = 0;
        for (const glm::vec4& v : p)
        {
            EXPECT_FALSE(std::isnan(v.r) || std::isnan(v.a));
            shown += v.a > 0.0f ? 1 : 0;
        }
        EXPECT_GT(shown, side * side / 4);
    }
}

TEST_F(NoiseGenerators, NoiseSumsItsOctavesWithTheWeightTwice)
{
    auto* texture = showTexture<kavel::NoiseTexture>("NoiseLayerGenerator");
    ASSERT_NE(texture, nullptr);
    // The real noise compiles, draws and stays in [0, 1].
    for (const glm::vec4& v : renderSquare())
    {
        EXPECT_GE(v.r, 0.0f);
        EXPECT_LE(v.r, 1.0f);
    }
    useRampNoise(texture->function);
    texture->scale.setSize(2.0, 2.0, true);
    struct Case
    {
        const char* what;
        int octaves;
        double fractalize;
        double frequencyMultiplier;
        bool absolute;
        double lookupCost;
    };
    const Case cases[] = {{"one octave", 1, 1.0, 0.5, false, 1.2},
                          {"one octave, no fractal", 1, 0.0, 0.5, false, 1.2},
                          {"absolute, unmapped", 3, 0.7, 0.5, true, 2.2},
                          {"one frequency", 3, 0.5, 0.0, false, 2.2},
                          {"four octaves", 4, 0.6, 0.5, false, 2.7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        texture->octaves.setValue(c.octaves);
        texture->fractalize.setValue(c.fractalize);
        texture->frequencyMultiplier.setValue(c.frequencyMultiplier);
        texture->absolute.setValue(c.absolute);
        EXPECT_NEAR(texture->getLookupCost(), c.lookupCost, 1e-12);
        EXPECT_TRUE(squareMatches([&](const Lookup& at) { return noiseColour(*texture, at); }));
    }

    // The closed forms the reference sums to. One octave weighs 1 whatever
    // `fractalize`: the noise at q, mapped to [0, 1].
    Lookup at;
    at.x = 0.3f;
    at.y = 0.8f;
    const glm::vec2 q = (glm::vec2(at.x, at.y) - 0.5f) / 2.0f + 0.5f;
    texture->octaves.setValue(1);
    texture->absolute.setValue(false);
    for (const double fractalize : {0.0, 0.3, 1.0})
    {
        texture->fractalize.setValue(fractalize);
        EXPECT_FLOAT_EQ(noiseformulatest::noiseComponent(*texture, at, &GeneratorTestRampNoise::at),
                        (GeneratorTestRampNoise::at(q.x, q.y, 0.0f) + 1.0f) / 2.0f);
    }
    // Absolute: the mean of |noise| w^2 over the weights, unmapped; with one
    // frequency the octaves differ only along the third axis.
    texture->octaves.setValue(2);
    texture->fractalize.setValue(0.5);
    texture->frequencyMultiplier.setValue(0.0);
    texture->absolute.setValue(true);
    const float w1 = 1.0f - std::pow(0.5f, std::pow(10.0f, -1.0f));
    const float n0 = std::abs(GeneratorTestRampNoise::at(q.x, q.y, 0.0f));
    const float n1 = std::abs(GeneratorTestRampNoise::at(q.x, q.y, 1664.51f));
    EXPECT_NE(n0, n1);
    EXPECT_NEAR(noiseformulatest::noiseComponent(*texture, at, &GeneratorTestRampNoise::at),
                (n0 + n1 * w1 * w1) / (1.0f + w1), 1e-6f);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(NoiseGenerators, TheTransportMovesTheNoiseOnlyWhilePlaying)
{
    auto* texture = showTexture<kavel::NoiseTexture>("NoiseLayerGenerator");
    ASSERT_NE(texture, nullptr);
    useRampNoise(texture->function);
    texture->scale.setSize(2.0, 2.0, true);

    // Stopped, it keeps the picture.
    const std::vector<glm::vec4> still = renderSquare();
    EXPECT_EQ(renderSquare(), still);

    // Playing, its player advances it by the frame's duration: 0.2 noise
    // units per second along the third axis.
    texture->transport.player.set(new kavel::StandalonePlayer(), true);
    kavel::StandalonePlayer* player = texture->transport.getPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->getTargetTransport(), &texture->transport);
    EXPECT_TRUE(player->activate());
    texture->transport.setState(kavel::AnimationState::playing, true);
    kavel::FrameInformation frame;
    frame.number.setValue(1);
    frame.deltaTime.setValue(2.5);
    player->update(frame);
    EXPECT_NEAR(texture->transport.position.getValue(), 2.5, 1e-9);
    const std::vector<glm::vec4> moved = renderSquare();
    EXPECT_NE(moved, still);
    EXPECT_TRUE(matches(
        moved, [&](const Lookup& at) { return noiseColour(*texture, at); }, side, side));
    Lookup at;
    at.x = 0.25f;
    at.y = 0.5f;
    const glm::vec2 q = (glm::vec2(at.x, at.y) - 0.5f) / 2.0f + 0.5f;
    EXPECT_FLOAT_EQ(noiseformulatest::noiseComponent(*texture, at, &GeneratorTestRampNoise::at),
                    (GeneratorTestRampNoise::at(q.x, q.y, 0.5f) + 1.0f) / 2.0f);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(NoiseGenerators, AnIncrementingSeedGivesAnotherPatternAtEachActivation)
{
    kavel::ShaderBasedLayerGenerator* generator = show("NoiseLayerGenerator");
    auto* texture = textureOf<kavel::NoiseTexture>(generator);
    ASSERT_NE(texture, nullptr);
    useRampNoise(texture->function);
    texture->scale.setSize(2.0, 2.0, true);
    texture->seed.value.setValue(4);
    for (const bool increments : {false, true})
    {
        SCOPED_TRACE(increments);
        texture->seed.incrementAtActivation.setValue(increments);
        const int64_t before = texture->seed.value.getValue();
        const std::vector<glm::vec4> first = renderSquare();
        generator->deactivate(false, false);
        EXPECT_TRUE(generator->activate());
        EXPECT_EQ(texture->seed.value.getValue(), before + (increments ? 1 : 0));
        const std::vector<glm::vec4> second = renderSquare();
        EXPECT_EQ(second != first, increments);
        EXPECT_TRUE(matches(
            second, [&](const Lookup& at) { return noiseColour(*texture, at); }, side, side));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(NoiseGenerators, AnUnlabelledNoiseGeneratorIsNamedAfterItsFunction)
{
    auto* generator = qix::Object::castTo<kavel::NoiseLayerGenerator>(show("NoiseLayerGenerator"));
    ASSERT_NE(generator, nullptr);
    auto* texture = textureOf<kavel::NoiseTexture>(generator);
    ASSERT_NE(texture, nullptr);
    const juce::String perlin = texture->function.get()->getFriendlyName();
    EXPECT_FALSE(perlin.isEmpty());
    EXPECT_EQ(generator->getDefaultFriendlyName(), perlin + " Noise");
    EXPECT_EQ(generator->getFriendlyName(), perlin + " Noise");

    // The function comes first among what the name follows.
    DeclaredToNoiseGenerator declared;
    generator->declareFriendlyNameDependencies(declared);
    ASSERT_FALSE(declared.declared.empty());
    EXPECT_EQ(declared.declared.front(), &texture->function);
    EXPECT_EQ(declared.declared.at(1), &generator->label);

    // Another function renames it; none gives the element's default.
    useConstantNoise(texture->function, 0.25);
    EXPECT_EQ(generator->getFriendlyName(), texture->function.get()->getFriendlyName() + " Noise");
    EXPECT_NE(generator->getFriendlyName(), perlin + " Noise");
    texture->function.set(nullptr, true);
    EXPECT_EQ(generator->getDefaultFriendlyName(),
              generator->kavel::ShaderBasedLayerGenerator::getDefaultFriendlyName());
    EXPECT_FALSE(generator->getDefaultFriendlyName().endsWith(" Noise"));
    // A label wins.
    generator->label.setValue("Clouds");
    EXPECT_EQ(generator->getFriendlyName(), "Clouds");
}

TEST_F(NoiseGenerators, WhiteNoiseShowsOneFieldPerSecondCrossFaded)
{
    auto* texture = showTexture<kavel::WhiteNoiseTexture>("WhiteNoiseLayerGenerator");
    ASSERT_NE(texture, nullptr);
    texture->hueRandom.setValue(0.7);
    texture->saturationRandom.setValue(0.4);
    texture->alphaRandom.setValue(0.3);
    texture->centralColor.setValue(0.7, 0.3, 0.2, 0.6);
    auto field = [&](float second) {
        return [&, second](const Lookup& at) {
            return noiseformulatest::whiteNoiseField(*texture, noiseformulatest::whiteNoiseCell(*texture, at), second);
        };
    };
    // At a whole second exactly that second's field.
    texture->transport.position.setValue(5.0);
    const std::vector<glm::vec4> five = renderSquare();
    EXPECT_TRUE(matches(five, field(5.0f), side, side));
    texture->transport.position.setValue(6.0);
    const std::vector<glm::vec4> six = renderSquare();
    EXPECT_TRUE(matches(six, field(6.0f), side, side));
    EXPECT_NE(five, six);
    // At half a second the even mix of two fields.
    texture->transport.position.setValue(5.5);
    EXPECT_TRUE(squareMatches([&](const Lookup& at) { return 0.5f * (field(5.0f)(at) + field(6.0f)(at)); }));
    EXPECT_TRUE(squareMatches([&](const Lookup& at) { return noiseformulatest::whiteNoiseColour(*texture, at); }));

    // Cells are whole pixels of the generator's resolution, each drawn alike.
    auto* coarse = showTexture<kavel::WhiteNoiseTexture>("WhiteNoiseLayerGenerator");
    ASSERT_NE(coarse, nullptr);
    coarse->resolution.width.setValue(8);
    coarse->resolution.height.setValue(8);
    const std::vector<glm::vec4> blocks = renderSquare();
    EXPECT_TRUE(matches(
        blocks, [&](const Lookup& at) { return noiseformulatest::whiteNoiseColour(*coarse, at); }, side, side));
    EXPECT_EQ(pixel(blocks, 0, 0, side), pixel(blocks, 7, 7, side));
    EXPECT_NE(pixel(blocks, 0, 0, side), pixel(blocks, 8, 0, side));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(NoiseGenerators, WhiteNoiseWithoutRandomnessIsTheCentralColour)
{
    auto* texture = showTexture<kavel::WhiteNoiseTexture>("WhiteNoiseLayerGenerator");
    ASSERT_NE(texture, nullptr);
    texture->lightnessRandom.setValue(0.0);
    texture->centralColor.setValue(0.2, 0.6, 0.4, 0.8);
    texture->transport.position.setValue(1.25);
    const glm::vec3 back = noiseformulatest::hslToRgb(noiseformulatest::rgbToHsl({0.2f, 0.6f, 0.4f}));
    EXPECT_NEAR(back.r, 0.2f, 1e-6f);
    EXPECT_NEAR(back.g, 0.6f, 1e-6f);
    EXPECT_NEAR(back.b, 0.4f, 1e-6f);
    EXPECT_TRUE(squareMatches([&](const Lookup&) { return glm::vec4(back, 0.8f); }));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
