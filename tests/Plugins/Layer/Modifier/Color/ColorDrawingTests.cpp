// The colour blocks drawn on the GPU through their layer and fragment
// modifiers, against their formulas on the CPU.

#include "Plugins/Layer/Modifier/ColorReference.h"
#include "Plugins/Layer/Modifier/ModifierTestSupport.h"

#include <Plugins/Layer/Generator/UniformLayerGenerator.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
namespace ref = colorreference;
using modifiertest::ModifierDrawing;

// Opaque, half-transparent and transparent colours inside 0..1.
const std::vector<glm::vec4> inRange = {
    {0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.25f, 0.5f, 0.75f, 1.0f}, {0.9f, 0.1f, 0.4f, 1.0f},
    {0.2f, 0.3f, 0.4f, 0.5f}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f},   {0.6f, 0.05f, 0.95f, 0.25f}};
// Colours above 1, for the blocks that clamp nothing.
const std::vector<glm::vec4> aboveRange = {{1.5f, 0.25f, 2.0f, 1.0f}, {0.3f, 1.2f, 0.0f, 0.8f}};

std::vector<glm::vec4> allColours()
{
    std::vector<glm::vec4> colours = inRange;
    colours.insert(colours.end(), aboveRange.begin(), aboveRange.end());
    return colours;
}

struct BlockCase
{
    const char* what;
    const char* className;
    // The modifier's members, as state text.
    const char* state;
    std::function<glm::vec4(const glm::vec4&)> reference;
    // Whether the colours above 1 are drawn too.
    bool unclamped;
    // What state text cannot set: the level curve held by the probe.
    std::function<void(kavel::ColorLevelCurve&)> curve = nullptr;
};

// The level curve of the probe modifier.
kavel::ColorLevelCurve* curveOf(kavel::LayerModifier& modifier)
{
    auto* held = dynamic_cast<qix::OwnedPointer<kavel::ColorLevelCurve>*>(modifier.getVariableByName("curve"));
    return held != nullptr ? held->get() : nullptr;
}

const BlockCase blockCases[] = {
    {"brightness, contrast and gamma at their defaults", "BrightnessContrastGammaLayerModifier", "{}",
     [](const glm::vec4& c) { return c; }, true},
    {"brightness, contrast and gamma", "BrightnessContrastGammaLayerModifier",
     "{brightness = 0.2, contrast = 0.3, gamma = -0.2}",
     [](const glm::vec4& c) { return ref::brightnessContrastGamma(c, 0.2f, 0.3f, -0.2f); }, true},
    {"brightness 1 lifts black to white", "BrightnessContrastGammaLayerModifier", "{brightness = 1.0}",
     [](const glm::vec4& c) { return ref::brightnessContrastGamma(c, 1.0f, 0.0f, 0.0f); }, true},
    {"contrast -1", "BrightnessContrastGammaLayerModifier", "{contrast = -1.0, gamma = 0.5}",
     [](const glm::vec4& c) { return ref::brightnessContrastGamma(c, 0.0f, -1.0f, 0.5f); }, true},
    {"exposure at its defaults", "ExposureLayerModifier", "{}",
     [](const glm::vec4& c) { return ref::exposure(c, 0.0f, 0.0f, glm::vec3(1.0f)); }, false},
    {"exposure, offset and gamma", "ExposureLayerModifier",
     "{exposure = 4.0, offset = 0.1, gamma = {uniform = False, red = 2.0, green = 1.0, blue = 0.5}}",
     [](const glm::vec4& c) {
         return ref::exposure(c, 4.0f, 0.1f, {2.0f, 1.0f, 0.5f});
     },
     true},
    {"exposure -20", "ExposureLayerModifier", "{exposure = -20.0}",
     [](const glm::vec4& c) { return ref::exposure(c, -20.0f, 0.0f, glm::vec3(1.0f)); }, true},
    {"invert", "InvertLayerModifier", "{}", [](const glm::vec4& c) { return ref::invert(c); }, true},
    {"grayscale at its defaults", "GrayscaleLayerModifier", "{}",
     [](const glm::vec4& c) { return ref::grayscale(c, 0.2989f, 0.587f, 0.114f); }, true},
    {"grayscale with every power at 1", "GrayscaleLayerModifier", "{redPower = 1.0, greenPower = 1.0, bluePower = 1.0}",
     [](const glm::vec4& c) { return ref::grayscale(c, 1.0f, 1.0f, 1.0f); }, true},
    {"red, green and blue at their defaults", "RedGreenBlueLayerModifier", "{}", [](const glm::vec4& c) { return c; },
     true},
    {"red, green and blue", "RedGreenBlueLayerModifier", "{color = {red = 1.0, green = 0.5, blue = 0.0}}",
     [](const glm::vec4& c) {
         return ref::redGreenBlue(c, {1.0f, 0.5f, 0.0f});
     },
     true},
    {"level curve at its defaults", "LevelCurveProbeLayerModifier", "{}", [](const glm::vec4& c) { return c; }, false},
    {"level curve with input gamma 2", "LevelCurveProbeLayerModifier", "{}",
     [](const glm::vec4& c) {
         glm::vec4 out = c;
         for (int k = 0; k < 3; ++k)
             out[k] = ref::levelCurve(c[k], 0.0f, 2.0f, 0.9f, 0.2f, 0.8f);
         return out;
     },
     false,
     [](kavel::ColorLevelCurve& curve) {
         curve.inputGamma.setValue(2.0, false);
         curve.inputWhite.setValue(0.9, false);
         curve.outputBlack.setValue(0.2, false);
         curve.outputWhite.setValue(0.8, false);
     }},
    {"level curve with input gamma 0.5", "LevelCurveProbeLayerModifier", "{}",
     [](const glm::vec4& c) {
         glm::vec4 out = c;
         for (int k = 0; k < 3; ++k)
             out[k] = ref::levelCurve(c[k], 0.0f, 0.5f, 1.0f, 0.0f, 1.0f);
         return out;
     },
     false, [](kavel::ColorLevelCurve& curve) { curve.inputGamma.setValue(0.5, false); }}};

class ColorDrawing : public ModifierDrawing
{
};

TEST_F(ColorDrawing, EachBlockRecoloursEveryTestColourAsItsFormulaSays)
{
    for (const BlockCase& c : blockCases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<glm::vec4> colours = c.unclamped ? allColours() : inRange;
        qix::OwnedVector<kavel::LayerModifier> modifiers;
        kavel::LayerModifier* modifier = append(modifiers, c.className);
        ASSERT_NE(modifier, nullptr);
        ASSERT_TRUE(layerplugintest::loadText(*modifier, c.state));
        if (c.curve)
        {
            kavel::ColorLevelCurve* curve = curveOf(*modifier);
            ASSERT_NE(curve, nullptr);
            c.curve(*curve);
        }
        std::vector<glm::vec4> expected;
        for (const glm::vec4& colour : colours)
            expected.push_back(c.reference(colour));
        EXPECT_TRUE(near(modifyColours(modifiers, colours), premultiplied(expected)));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ColorDrawing, TheFormulasEdgeCasesHoldOnTheGpu)
{
    struct Edge
    {
        const char* what;
        const char* className;
        const char* state;
        glm::vec4 input;
        glm::vec4 expected;
        double inputGamma = 1.0;
    };
    const float e5 = std::exp(-5.0f);
    // Black lifted to white, then its distance from 0.5 scaled by e^(5 x 0.2).
    const float lifted = 0.5f + 0.5f * std::exp(1.0f);
    const Edge edges[] = {
        {"grayscale of white", "GrayscaleLayerModifier", "{}", {1, 1, 1, 1}, {0.9999f, 0.9999f, 0.9999f, 1.0f}},
        {"exposure 0 of alpha 0.5",
         "ExposureLayerModifier",
         "{}",
         {0.4f, 0.8f, 0.2f, 0.5f},
         {0.625f * 0.4f, 0.625f * 0.8f, 0.625f * 0.2f, 0.5f}},
        {"exposure -20", "ExposureLayerModifier", "{exposure = -20.0}", {1, 0.5f, 0.25f, 1}, {0, 0, 0, 1}},
        {"brightness 1 before contrast",
         "BrightnessContrastGammaLayerModifier",
         "{brightness = 1.0, contrast = 0.2}",
         {0, 0, 0, 1},
         {lifted, lifted, lifted, 1}},
        {"contrast -1",
         "BrightnessContrastGammaLayerModifier",
         "{contrast = -1.0}",
         {1, 0, 0.75f, 1},
         {0.5f + 0.5f * e5, 0.5f - 0.5f * e5, 0.5f + 0.25f * e5, 1}},
        {"level curve exponent at input gamma 2",
         "LevelCurveProbeLayerModifier",
         "{}",
         {0.25f, 0.5f, 1.0f, 1.0f},
         {std::pow(0.25f, 1.0f - 2.0f / 10.99f), std::pow(0.5f, 1.0f - 2.0f / 10.99f), 1.0f, 1.0f},
         2.0},
        {"level curve exponent at input gamma 0.5",
         "LevelCurveProbeLayerModifier",
         "{}",
         {0.25f, 0.5f, 1.0f, 1.0f},
         {0.0625f, 0.25f, 1.0f, 1.0f},
         0.5}};
    for (const Edge& edge : edges)
    {
        SCOPED_TRACE(edge.what);
        qix::OwnedVector<kavel::LayerModifier> modifiers;
        kavel::LayerModifier* modifier = append(modifiers, edge.className);
        ASSERT_NE(modifier, nullptr);
        ASSERT_TRUE(layerplugintest::loadText(*modifier, edge.state));
        if (kavel::ColorLevelCurve* curve = curveOf(*modifier))
            curve->inputGamma.setValue(edge.inputGamma, false);
        EXPECT_TRUE(near(modifyColours(modifiers, {edge.input}), premultiplied({edge.expected})));
    }
}

TEST_F(ColorDrawing, IntensityMixesTheModifiedColourWithTheInput)
{
    const std::vector<glm::vec4> colours = allColours();
    std::vector<glm::vec4> inputAlone;
    {
        modifiertest::FloatColourTexture input(gpu(), colours);
        inputAlone = renderTexture(&input.texture, static_cast<int>(colours.size()));
    }
    for (const char* className : {"InvertLayerModifier", "BrightnessContrastGammaLayerModifier"})
        for (const double intensity : {0.0, 0.5, 1.0})
        {
            SCOPED_TRACE(juce::String(className) + " at " + juce::String(intensity));
            qix::OwnedVector<kavel::LayerModifier> modifiers;
            kavel::LayerModifier* modifier = append(modifiers, className);
            ASSERT_NE(modifier, nullptr);
            ASSERT_TRUE(layerplugintest::loadText(*modifier, "{brightness = 0.3, contrast = 0.1}"));
            modifier->intensity.setValue(intensity, false);
            std::vector<glm::vec4> expected;
            for (const glm::vec4& c : colours)
            {
                const glm::vec4 full = juce::String(className) == "InvertLayerModifier"
                                           ? ref::invert(c)
                                           : ref::brightnessContrastGamma(c, 0.3f, 0.1f, 0.0f);
                expected.push_back(ref::mixed(c, full, static_cast<float>(intensity)));
            }
            const std::vector<glm::vec4> drawn = modifyColours(modifiers, colours);
            EXPECT_TRUE(near(drawn, premultiplied(expected)));
            // At 0 the input shows exactly as it shows alone.
            if (intensity == 0.0)
            {
                EXPECT_EQ(drawn, inputAlone);
            }
        }
}

TEST_F(ColorDrawing, ChainedModifiersRecolourInStackOrder)
{
    qix::OwnedVector<kavel::LayerModifier> modifiers;
    kavel::LayerModifier* bcg = append(modifiers, "BrightnessContrastGammaLayerModifier");
    append(modifiers, "InvertLayerModifier");
    kavel::LayerModifier* grey = append(modifiers, "GrayscaleLayerModifier");
    ASSERT_NE(grey, nullptr);
    ASSERT_TRUE(layerplugintest::loadText(*bcg, "{brightness = 0.1, contrast = 0.2, gamma = 0.1, intensity = 0.75}"));
    grey->intensity.setValue(0.5, false);
    std::vector<glm::vec4> expected;
    for (const glm::vec4& c : inRange)
    {
        const glm::vec4 a = ref::mixed(c, ref::brightnessContrastGamma(c, 0.1f, 0.2f, 0.1f), 0.75f);
        const glm::vec4 b = ref::invert(a);
        expected.push_back(ref::mixed(b, ref::grayscale(b, 0.2989f, 0.587f, 0.114f), 0.5f));
    }
    EXPECT_TRUE(near(modifyColours(modifiers, inRange), premultiplied(expected)));
}

TEST_F(ColorDrawing, AnExposureFragmentModifierMixesByItsIntensityUnclamped)
{
    const std::vector<glm::vec4> colours = inRange;
    modifiertest::FloatColourTexture input(gpu(), colours);
    for (const double intensity : {1.0, 0.5, 1.5})
    {
        SCOPED_TRACE(intensity);
        auto fragment = layerplugintest::makeByName<kavel::ColorFragmentModifier>("ExposureFragmentModifier");
        ASSERT_NE(fragment.get(), nullptr);
        ASSERT_TRUE(layerplugintest::loadText(*fragment, "{exposure = 3.0, offset = -0.05}"));
        fragment->intensity.setValue(intensity, false);
        fragment->preload(nullptr);
        ASSERT_NE(fragment->colorModifier.get(), nullptr);
        std::vector<glm::vec4> expected;
        for (const glm::vec4& c : colours)
            expected.push_back(ref::mixed(c, ref::exposure(c, 3.0f, -0.05f, glm::vec3(1.0f)), float(intensity)));
        EXPECT_TRUE(near(renderTexture(&input.texture, static_cast<int>(colours.size()), 1, nullptr, fragment.get()),
                         premultiplied(expected)));
        fragment->unload(true);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(ColorDrawing, AColourModifierWithoutInputTextureReturnsItsTextureWhichDrawsNothing)
{
    qix::OwnedVector<kavel::LayerModifier> modifiers;
    auto* invert = append<kavel::ColorLayerModifier>(modifiers, "InvertLayerModifier");
    ASSERT_NE(invert, nullptr);
    kavel::SimpleCanvas canvas;
    canvas.resolution = {4.0f, 1.0f};
    kavel::Texture* result = kavel::applyLayerModifiers(modifiers, {nullptr, nullptr, &canvas});
    ASSERT_EQ(result, &invert->getModifyColorTexture());
    EXPECT_EQ(invert->getModifyColorTexture().inputTexture.get(), nullptr);
    EXPECT_NE(invert->getModifyColorTexture().colorModifier.get(), nullptr);
    EXPECT_NE(invert->getModifyColorTexture().maskTexture.get(), nullptr);

    // Drawn over known colours, it leaves them as they were.
    const std::vector<glm::vec4> colours(inRange.begin(), inRange.begin() + 4);
    modifiertest::FloatColourTexture under(gpu(), colours);
    EXPECT_TRUE(near(renderTexture(result, 4, 1, &under.texture), premultiplied(colours)));
    bool named = false;
    for (const juce::String& line : reported)
        named = named || line.contains("Null pointer ModifyColorTexture::inputTexture");
    EXPECT_TRUE(named) << juce::StringArray(reported.data(), static_cast<int>(reported.size())).joinIntoString("\n");
}

TEST_F(ColorDrawing, AnInvertedUniformLayerIsDrawnAsItsReferenceSays)
{
    auto* uniform = layertest::put<kavel::UniformLayerGenerator>(layer->generator);
    ASSERT_NE(uniform, nullptr);
    auto* colour = dynamic_cast<qix::ColorWithAlpha*>(uniform->getVariableByName("color"));
    ASSERT_NE(colour, nullptr);
    colour->setValue(0.2, 0.4, 0.6, 1.0);
    kavel::LayerModifier* invert = append(uniform->modifiers, "InvertLayerModifier", true);
    ASSERT_NE(invert, nullptr);
    const glm::vec4 expected = ref::invert({0.2f, 0.4f, 0.6f, 1.0f});
    EXPECT_TRUE(allPixelsNear(renderLayer(),
                              {channel(expected.r), channel(expected.g), channel(expected.b), channel(expected.a)}, 1));

    // Inactive, the layer shows its colour.
    invert->setActivation(qix::ActivationState::inactive);
    EXPECT_TRUE(allPixelsNear(renderLayer(), {51, 102, 153, 255}, 1));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

// A 64 x 64 opaque picture with gradients in every channel.
juce::Image testPicture()
{
    juce::Image picture(juce::Image::ARGB, 64, 64, true);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixelAt(x, y,
                               juce::Colour(static_cast<uint8_t>(4 * x), static_cast<uint8_t>(4 * y),
                                            static_cast<uint8_t>((x * y) % 256), static_cast<uint8_t>(255)));
    return picture;
}

TEST_F(ColorDrawing, AnImageLayerThroughBrightnessContrastGammaInTheRenderersStackIsDrawnAsItsReferenceSays)
{
    const juce::Image png = testPicture();
    ASSERT_NE(showPngFile(png), nullptr);
    kavel::LayerModifier* bcg = append(single->modifiers, "BrightnessContrastGammaLayerModifier", true);
    ASSERT_NE(bcg, nullptr);
    ASSERT_TRUE(layerplugintest::loadText(*bcg, "{brightness = 0.1, contrast = 0.25, gamma = -0.1}"));

    const std::vector<layertest::Rgba> pixels = renderLayer();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    int mismatches = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const juce::Colour source = png.getPixelAt(x, y);
            const glm::vec4 c(source.getFloatRed(), source.getFloatGreen(), source.getFloatBlue(), 1.0f);
            const glm::vec4 e = glm::clamp(ref::brightnessContrastGamma(c, 0.1f, 0.25f, -0.1f), 0.0f, 1.0f);
            const layertest::Rgba expected{channel(e.r), channel(e.g), channel(e.b), 255};
            const layertest::Rgba seen = at(pixels, x, y);
            for (size_t k = 0; k < 4; ++k)
                if (std::abs(seen[k] - expected[k]) > 1 && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << k << " is " << seen[k]
                                  << " instead of " << expected[k];
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(reportedStartingWith("error").empty())
        << juce::StringArray(reported.data(), static_cast<int>(reported.size())).joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
