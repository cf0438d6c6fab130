// The hue, vibrance, temperature, balance, colorize, tritone and function
// blocks drawn on the GPU through their layer and fragment modifiers,
// against their formulas on the CPU.

#include "Plugins/Layer/Modifier/ColorReference.h"
#include "Plugins/Layer/Modifier/ModifierTestSupport.h"

#include <Plugins/Layer/Modifier/Color/PerceptualColorModifiers.h>
#include <Plugins/Layer/Modifier/Color/RemapColorModifiers.h>
#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <KavelSDK/Tool/Function/ColorFunction.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
namespace ref = colorreference;

constexpr float pi = 3.14159265358979f;

// 64 colours: black, white, greys, primaries, mixed and transparent ones,
// two above 1, and pseudo-random ones with and without full alpha.
std::vector<glm::vec4> testColours()
{
    std::vector<glm::vec4> colours = {
        {0.0f, 0.0f, 0.0f, 1.0f},    {1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},  {0.25f, 0.25f, 0.25f, 1.0f},
        {1.0f, 0.0f, 0.0f, 1.0f},    {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f},  {0.0f, 1.0f, 1.0f, 1.0f},
        {0.25f, 0.5f, 0.75f, 1.0f},  {0.9f, 0.1f, 0.4f, 1.0f}, {0.2f, 0.3f, 0.4f, 0.5f},  {0.0f, 0.0f, 0.0f, 0.0f},
        {0.6f, 0.05f, 0.95f, 0.25f}, {1.0f, 0.5f, 0.0f, 1.0f}, {1.5f, 0.25f, 2.0f, 1.0f}, {0.3f, 1.2f, 0.0f, 0.8f}};
    juce::Random random(226);
    while (colours.size() < 64)
        colours.emplace_back(random.nextFloat(), random.nextFloat(), random.nextFloat(),
                             colours.size() % 3 == 0 ? 0.25f + 0.75f * random.nextFloat() : 1.0f);
    return colours;
}

glm::vec4 clamped(const glm::vec4& c)
{
    return {glm::clamp(glm::vec3(c), 0.0f, 1.0f), c.a};
}

// The block a modifier hosts.
template <class Block>
Block* blockOf(kavel::LayerModifier& modifier)
{
    auto* host = dynamic_cast<kavel::ColorLayerModifier*>(&modifier);
    return host != nullptr ? qix::Object::castTo<Block>(host->getShader()) : nullptr;
}

// The level colorize's default selector gives: the luminance weights,
// clamped, through the identity levels, times alpha.
float defaultSelectorLevel(const glm::vec4& c)
{
    return glm::clamp(0.2126f * c.r + 0.7152f * c.g + 0.0724f * c.b, 0.0f, 1.0f) * c.a;
}

class RecolourDrawing : public modifiertest::ModifierDrawing
{
protected:
    // The default gradients, selectors' functions and level functions.
    void addLibraries(qix::TopLevelLibrary& top) override
    {
        top.addSubLibrary(kavel::createToolFunctionLibrary());
        ModifierDrawing::addLibraries(top);
    }

    // The colours through one modifier of the class in the state, against
    // the reference, which may read the modifier.
    void expectDrawn(const char* className, const char* state,
                     const std::function<glm::vec4(const glm::vec4&, kavel::LayerModifier&)>& reference,
                     const std::vector<glm::vec4>& colours,
                     const std::function<void(kavel::LayerModifier&)>& setup = nullptr)
    {
        qix::OwnedVector<kavel::LayerModifier> modifiers;
        kavel::LayerModifier* modifier = append(modifiers, className);
        ASSERT_NE(modifier, nullptr);
        ASSERT_TRUE(layerplugintest::loadText(*modifier, state)) << state;
        if (setup)
            setup(*modifier);
        std::vector<glm::vec4> expected;
        for (const glm::vec4& c : colours)
            expected.push_back(reference(c, *modifier));
        EXPECT_TRUE(near(modifyColours(modifiers, colours), premultiplied(expected)));
    }
};

using Reference = std::function<glm::vec4(const glm::vec4&, kavel::LayerModifier&)>;

struct BlockCase
{
    const char* what;
    const char* className;
    const char* state;
    Reference reference;
    std::function<void(kavel::LayerModifier&)> setup = nullptr;
};

void setHue(kavel::LayerModifier& modifier, double radians)
{
    if (auto* block = blockOf<kavel::HueSaturationLuminanceColorModifier>(modifier))
        block->hue.setValue(radians, false);
}

const BlockCase blockCases[] = {
    {"hue, saturation and luminance at zero give the clamped input", "HueSaturationLuminanceLayerModifier", "{}",
     [](const glm::vec4& c, kavel::LayerModifier&) { return clamped(c); }},
    {"hue, saturation and luminance", "HueSaturationLuminanceLayerModifier", "{saturation = 0.3, luminance = -0.1}",
     [](const glm::vec4& c, kavel::LayerModifier&) { return ref::hueSaturationLuminance(c, 1.0f, 0.3f, -0.1f); },
     [](kavel::LayerModifier& m) { setHue(m, 1.0); }},
    {"a hue of half a turn", "HueSaturationLuminanceLayerModifier", "{}",
     [](const glm::vec4& c, kavel::LayerModifier&) { return ref::hueSaturationLuminance(c, pi, 0.0f, 0.0f); },
     [](kavel::LayerModifier& m) { setHue(m, pi); }},
    {"vibrance 0 leaves", "VibranceLayerModifier", "{vibrance = 0.0}",
     [](const glm::vec4& c, kavel::LayerModifier&) { return c; }},
    {"vibrance at its default", "VibranceLayerModifier", "{}",
     [](const glm::vec4& c, kavel::LayerModifier&) { return ref::vibrance(c, 0.5f); }},
    {"vibrance -1", "VibranceLayerModifier", "{vibrance = -1.0}",
     [](const glm::vec4& c, kavel::LayerModifier&) { return ref::vibrance(c, -1.0f); }},
    {"temperature at its defaults", "TemperatureLayerModifier", "{}",
     [](const glm::vec4& c, kavel::LayerModifier&) { return ref::temperature(c, glm::vec3(0.5f), true); }},
    {"temperature", "TemperatureLayerModifier", "{red = 0.8, green = 0.3, blue = 0.9}",
     [](const glm::vec4& c, kavel::LayerModifier&) {
         return ref::temperature(c, {0.8f, 0.3f, 0.9f}, true);
     }},
    {"temperature without preservation", "TemperatureLayerModifier",
     "{red = 1.0, blue = 0.1, preserveLuminosity = False}",
     [](const glm::vec4& c, kavel::LayerModifier&) {
         return ref::temperature(c, {1.0f, 0.5f, 0.1f}, false);
     }},
    {"balance at zero gives the clamped input", "ColorBalanceLayerModifier", "{}",
     [](const glm::vec4& c, kavel::LayerModifier&) { return clamped(c); }},
    {"balance", "ColorBalanceLayerModifier",
     "{shadows = {cyanRed = 0.3, magentaGreen = -0.5, yellowBlue = 0.2}, midtones = {cyanRed = -0.4, "
     "magentaGreen = 0.6, yellowBlue = 0.0}, highlights = {cyanRed = 0.1, magentaGreen = 0.2, yellowBlue = -0.9}, "
     "overallMultiplier = 1.5}",
     [](const glm::vec4& c, kavel::LayerModifier&) {
         return ref::balance(c, {0.3f, -0.5f, 0.2f}, {-0.4f, 0.6f, 0.0f}, {0.1f, 0.2f, -0.9f}, true, 1.5f);
     }},
    {"balance without preservation", "ColorBalanceLayerModifier",
     "{shadows = {cyanRed = -0.7, yellowBlue = 0.5}, midtones = {magentaGreen = -0.3}, highlights = {cyanRed = 0.8}, "
     "preserveLuminosity = False}",
     [](const glm::vec4& c, kavel::LayerModifier&) {
         return ref::balance(c, {-0.7f, 0.0f, 0.5f}, {0.0f, -0.3f, 0.0f}, {0.8f, 0.0f, 0.0f}, false, 1.0f);
     }},
    {"colorize at its defaults", "ColorizeLayerModifier", "{}",
     [](const glm::vec4& c, kavel::LayerModifier& m) {
         auto* gradient = dynamic_cast<kavel::ColorFunction*>(blockOf<kavel::ColorizeColorModifier>(m)->gradient.get());
         glm::vec4 res = gradient->computeColor(defaultSelectorLevel(c));
         res.a *= c.a;
         return res;
     }},
    {"colorize through a half-transparent red gradient", "ColorizeLayerModifier",
     "{gradient = => 'TritoneColorFunction {beginColor = {red=1., green=0., blue=0., alpha=0.5}, intermediateColor = "
     "{red=1., green=0.5, blue=0., alpha=0.5}, endColor = {red=1., green=1., blue=0.2, alpha=0.5}}}",
     [](const glm::vec4& c, kavel::LayerModifier& m) {
         auto* gradient = dynamic_cast<kavel::ColorFunction*>(blockOf<kavel::ColorizeColorModifier>(m)->gradient.get());
         glm::vec4 res = gradient->computeColor(defaultSelectorLevel(c));
         res.a *= c.a;
         return res;
     }},
    {"tritone at its defaults", "TritoneLayerModifier", "{}",
     [](const glm::vec4& c, kavel::LayerModifier&) {
         return ref::tritone(ref::textureChannel(1, c), 0.5f, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, c.a);
     }},
    {"tritone of the green channel through levels", "TritoneLayerModifier",
     "{channel = \"green\", threshold = 0.3, lowColor = {red=0.2, green=0., blue=0.4, alpha=1.}, mediumColor = "
     "{red=0.9, green=0.1, blue=0., alpha=0.5}, highColor = {red=0., green=1., blue=1., alpha=0.8}}",
     [](const glm::vec4& c, kavel::LayerModifier&) {
         const float level = ref::levelCurve(ref::textureChannel(3, c), 0.0f, 2.0f, 0.9f, 0.1f, 1.0f);
         return ref::tritone(level, 0.3f, {0.2f, 0, 0.4f, 1}, {0.9f, 0.1f, 0, 0.5f}, {0, 1, 1, 0.8f}, c.a);
     },
     [](kavel::LayerModifier& m) {
         auto* block = blockOf<kavel::TritoneColorModifier>(m);
         block->level.inputGamma.setValue(2.0, false);
         block->level.outputBlack.setValue(0.1, false);
         block->level.inputWhite.setValue(0.9, false);
     }},
    {"tritone of the grey channel", "TritoneLayerModifier", "{channel = \"gray\"}",
     [](const glm::vec4& c, kavel::LayerModifier&) {
         return ref::tritone(ref::textureChannel(0, c), 0.5f, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}, c.a);
     }},
    {"the function block at its defaults", "ColorFunctionLayerModifier", "{}",
     [](const glm::vec4& c, kavel::LayerModifier&) { return clamped(c); }},
    {"the function block through levels, alpha on and green off", "ColorFunctionLayerModifier",
     "{channels = {green = False, alpha = True}, function = => 'ColorLevelFunction {inputGamma = 2.0, outputBlack = "
     "0.1}}",
     [](const glm::vec4& c, kavel::LayerModifier& m) {
         const kavel::Function* function = blockOf<kavel::FunctionColorModifier>(m)->function.get();
         const auto through = [&](float x) {
             double y = 0.0;
             EXPECT_TRUE(function->computeScalar(glm::clamp(x, 0.0f, 1.0f), y));
             return static_cast<float>(y);
         };
         return glm::vec4(through(c.r), c.g, through(c.b), through(c.a));
     }}};

TEST_F(RecolourDrawing, EachBlockRecoloursSixtyFourTestColoursAsItsFormulaSays)
{
    const std::vector<glm::vec4> colours = testColours();
    for (const BlockCase& c : blockCases)
    {
        SCOPED_TRACE(c.what);
        expectDrawn(c.className, c.state, c.reference, colours, c.setup);
    }
    EXPECT_TRUE(reportedStartingWith("error").empty())
        << juce::StringArray(reported.data(), static_cast<int>(reported.size())).joinIntoString("\n");
}

TEST_F(RecolourDrawing, TheFormulasEdgeCasesHoldOnTheGpu)
{
    struct Edge
    {
        const char* what;
        const char* className;
        const char* state;
        glm::vec4 input;
        glm::vec4 expected;
        double hue = 0.0;
    };
    const float luma = 0.2126f;
    const Edge edges[] = {
        {"a grey with saturation tints red",
         "HueSaturationLuminanceLayerModifier",
         "{saturation = 0.5}",
         {0.5f, 0.5f, 0.5f, 1},
         {0.75f, 0.25f, 0.25f, 1}},
        {"half a turn makes red cyan", "HueSaturationLuminanceLayerModifier", "{}", {1, 0, 0, 1}, {0, 1, 1, 1}, pi},
        {"vibrance keeps a grey grey", "VibranceLayerModifier", "{}", {0.3f, 0.3f, 0.3f, 1}, {0.3f, 0.3f, 0.3f, 1}},
        {"vibrance keeps a saturated red", "VibranceLayerModifier", "{}", {1, 0, 0, 1}, {1, 0, 0, 1}},
        {"vibrance -1 mirrors through the luma grey",
         "VibranceLayerModifier",
         "{vibrance = -1.0}",
         {1, 0, 0, 1},
         {2 * luma - 1, 2 * luma, 2 * luma, 1}},
        {"temperature at 0.5 leaves", "TemperatureLayerModifier", "{}", {0.3f, 0.6f, 0.2f, 1}, {0.3f, 0.6f, 0.2f, 1}},
        {"temperature keeps black black", "TemperatureLayerModifier", "{}", {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"temperature keeps black black while shifting down",
         "TemperatureLayerModifier",
         "{red = 0.2, green = 0.1, blue = 0.0}",
         {0.05f, 0.05f, 0.0f, 1},
         {0, 0, 0, 1}},
        {"temperature red 1 without preservation",
         "TemperatureLayerModifier",
         "{red = 1.0, preserveLuminosity = False}",
         {0.5f, 0.5f, 0.5f, 1},
         {0.7126f, 0.5f, 0.5f, 1}},
        {"temperature red 1 clamps",
         "TemperatureLayerModifier",
         "{red = 1.0, preserveLuminosity = False}",
         {0.9f, 0.5f, 0.5f, 1},
         {1.0f, 0.5f, 0.5f, 1}},
        {"balance midtones cyan-red +1",
         "ColorBalanceLayerModifier",
         "{midtones = {cyanRed = 1.0}, preserveLuminosity = False}",
         {0.5f, 0.5f, 0.5f, 1},
         {0.7258f, 0.5f, 0.5f, 1}},
        {"balance midtones cyan-red +1 preserved",
         "ColorBalanceLayerModifier",
         "{midtones = {cyanRed = 1.0}}",
         {0.5f, 0.5f, 0.5f, 1},
         {0.6506f, 0.4233f, 0.4233f, 1}},
        {"a positive highlight shift leaves white",
         "ColorBalanceLayerModifier",
         "{highlights = {cyanRed = 1.0, magentaGreen = 1.0, yellowBlue = 1.0}, preserveLuminosity = False}",
         {1, 1, 1, 1},
         {1, 1, 1, 1}},
        {"a negative shadow shift leaves black",
         "ColorBalanceLayerModifier",
         "{shadows = {cyanRed = -1.0, magentaGreen = -1.0, yellowBlue = -1.0}, preserveLuminosity = False}",
         {0, 0, 0, 1},
         {0, 0, 0, 1}},
        {"colorize keeps a transparent input transparent",
         "ColorizeLayerModifier",
         "{}",
         {0.7f, 0.2f, 0.9f, 0},
         {0, 0, 0, 0}},
        {"tritone of luminance 0", "TritoneLayerModifier", "{}", {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"tritone of white", "TritoneLayerModifier", "{}", {1, 1, 1, 1}, {1, 1, 1, 1}},
        {"tritone of half-transparent white", "TritoneLayerModifier", "{}", {1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}},
        {"tritone threshold 0.8 extrapolates at 0.7",
         "TritoneLayerModifier",
         "{channel = \"red\", threshold = 0.8}",
         {0.7f, 0, 0, 1},
         {0.7f, 0.7f, 0.7f, 1}},
        {"tritone threshold 0.8 at 0.9",
         "TritoneLayerModifier",
         "{channel = \"red\", threshold = 0.8}",
         {0.9f, 0, 0, 1},
         {0.6f, 0.6f, 0.6f, 1}},
        {"tritone custom reads alpha",
         "TritoneLayerModifier",
         "{channel = \"custom\"}",
         {1, 1, 1, 0.25f},
         {0.25f, 0.25f, 0.25f, 0.25f}},
        {"the function block leaves alpha and clamps",
         "ColorFunctionLayerModifier",
         "{}",
         {1.5f, -0.0f, 0.4f, 0.5f},
         {1.0f, 0.0f, 0.4f, 0.5f}}};
    for (const Edge& edge : edges)
    {
        SCOPED_TRACE(edge.what);
        qix::OwnedVector<kavel::LayerModifier> modifiers;
        kavel::LayerModifier* modifier = append(modifiers, edge.className);
        ASSERT_NE(modifier, nullptr);
        ASSERT_TRUE(layerplugintest::loadText(*modifier, edge.state));
        if (edge.hue != 0.0)
            setHue(*modifier, edge.hue);
        EXPECT_TRUE(near(modifyColours(modifiers, {edge.input}), premultiplied({edge.expected})));
    }

    // Greys of luminance 0.25 and 0.5 through the default tritone: that grey,
    // and the medium grey (the common luminance weighs a grey by 1.0002).
    qix::OwnedVector<kavel::LayerModifier> modifiers;
    ASSERT_NE(append(modifiers, "TritoneLayerModifier"), nullptr);
    const std::vector<glm::vec4> greys = modifyColours(modifiers, {{0.25f, 0.25f, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 1}});
    ASSERT_EQ(greys.size(), 2u);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(greys[0][k], 0.25f, 2e-4f);
        EXPECT_NEAR(greys[1][k], 0.5f, 2e-4f);
    }
}

TEST_F(RecolourDrawing, AnOpaqueInputTakesTheGradientsAlphaAndADitheringGradientVariesByPlace)
{
    qix::OwnedVector<kavel::LayerModifier> modifiers;
    kavel::LayerModifier* colorize = append(modifiers, "ColorizeLayerModifier");
    ASSERT_NE(colorize, nullptr);
    ASSERT_TRUE(layerplugintest::loadText(
        *colorize, "{gradient = => 'TritoneColorFunction {endColor = {red=1., green=1., blue=1., alpha=0.25}}}"));
    const std::vector<glm::vec4> white = modifyColours(modifiers, {{1, 1, 1, 1}});
    ASSERT_EQ(white.size(), 1u);
    EXPECT_NEAR(white[0].a, 0.25f, 1e-4f);

    // One colour 64 times over a gradient of two bands moved by dithering.
    ASSERT_TRUE(layerplugintest::loadText(
        *colorize, "{gradient = => 'TritoneColorFunction {quantize = True, steps1 = 2, steps2 = 2, ditherize = 1.0}}"));
    const std::vector<glm::vec4> same(64, glm::vec4(0.3f, 0.3f, 0.3f, 1.0f));
    std::set<float> reds;
    for (const glm::vec4& c : modifyColours(modifiers, same))
    {
        EXPECT_FALSE(std::isnan(c.r));
        reds.insert(c.r);
    }
    EXPECT_GE(reds.size(), 2u) << "the seed comes from the texture coordinate";
}

TEST_F(RecolourDrawing, FragmentModifiersMixTheirBlocksColoursByTheirIntensity)
{
    struct FragmentCase
    {
        const char* className;
        const char* state;
        std::function<glm::vec4(const glm::vec4&)> reference;
    };
    const FragmentCase cases[] = {
        {"HueSaturationLuminanceFragmentModifier", "{saturation = -0.4, luminance = 0.2}",
         [](const glm::vec4& c) { return ref::hueSaturationLuminance(c, 0.0f, -0.4f, 0.2f); }},
        {"VibranceFragmentModifier", "{vibrance = 0.8}", [](const glm::vec4& c) { return ref::vibrance(c, 0.8f); }},
        {"TemperatureFragmentModifier", "{red = 0.7, blue = 0.2}",
         [](const glm::vec4& c) {
             return ref::temperature(c, {0.7f, 0.5f, 0.2f}, true);
         }},
        {"ColorBalanceFragmentModifier", "{midtones = {cyanRed = 0.5, yellowBlue = -0.5}}",
         [](const glm::vec4& c) {
             return ref::balance(c, glm::vec3(0.0f), {0.5f, 0.0f, -0.5f}, glm::vec3(0.0f), true, 1.0f);
         }},
        {"ColorizeFragmentModifier",
         "{gradient = => 'TritoneColorFunction {endColor = {red=1., green=0., "
         "blue=0., alpha=1.}}}",
         nullptr},
        {"ColorFunctionFragmentModifier", "{}", [](const glm::vec4& c) { return clamped(c); }}};
    std::vector<glm::vec4> colours = testColours();
    colours.resize(16);
    modifiertest::FloatColourTexture input(gpu(), colours);
    for (const FragmentCase& c : cases)
        for (const double intensity : {1.0, 0.5})
        {
            SCOPED_TRACE(juce::String(c.className) + " at " + juce::String(intensity));
            auto fragment = layerplugintest::makeByName<kavel::ColorFragmentModifier>(c.className);
            ASSERT_NE(fragment.get(), nullptr);
            ASSERT_TRUE(layerplugintest::loadText(*fragment, c.state));
            fragment->intensity.setValue(intensity, false);
            fragment->preload(nullptr);
            ASSERT_NE(fragment->colorModifier.get(), nullptr);
            std::vector<glm::vec4> expected;
            for (const glm::vec4& colour : colours)
            {
                glm::vec4 full;
                if (c.reference)
                    full = c.reference(colour);
                else
                {
                    auto* block = qix::Object::castTo<kavel::ColorizeColorModifier>(fragment->getShader());
                    auto* gradient = dynamic_cast<kavel::ColorFunction*>(block->gradient.get());
                    full = gradient->computeColor(defaultSelectorLevel(colour));
                    full.a *= colour.a;
                }
                expected.push_back(ref::mixed(colour, full, static_cast<float>(intensity)));
            }
            EXPECT_TRUE(
                near(renderTexture(&input.texture, static_cast<int>(colours.size()), 1, nullptr, fragment.get()),
                     premultiplied(expected)));
            fragment->unload(true);
        }
    EXPECT_TRUE(reportedStartingWith("error").empty())
        << juce::StringArray(reported.data(), static_cast<int>(reported.size())).joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
