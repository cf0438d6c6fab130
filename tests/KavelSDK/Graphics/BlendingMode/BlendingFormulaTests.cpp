// The shader and per-component techniques on a real Mesa context, each
// through its begin, its blend fragment shader and its end, drawn with a
// uniform source over a 32-bit float target holding a known colour and read
// back against the same formula computed here on the CPU (premultiplied in
// and out). The named cases pin the thresholds, tie-breaks and constants;
// the hue, saturation, colour and luminosity modes are checked against the
// HSL helpers as the advanced blend equations of OpenGL define them, on
// straight colours, composed as the separable modes are.

#include "KavelSDK/Graphics/BlendingMode/BlendingTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode/Technique/BlendingModeTechniques.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using glm::vec3;
using glm::vec4;

class BlendingFormulaTestLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "BlendingFormulaTest"; }
};

// --- the formulas on the CPU ----------------------------------------------------------------------------

float blendingFormulaLum(vec3 c)
{
    return 0.30f * c.r + 0.59f * c.g + 0.11f * c.b;
}

float blendingFormulaMin(vec3 c)
{
    return std::min(std::min(c.r, c.g), c.b);
}

float blendingFormulaMax(vec3 c)
{
    return std::max(std::max(c.r, c.g), c.b);
}

// ClipColor of NV_blend_equation_advanced.
vec3 blendingFormulaClipColor(vec3 color)
{
    const float l = blendingFormulaLum(color);
    const float low = blendingFormulaMin(color);
    const float high = blendingFormulaMax(color);
    if (low < 0.0f)
        color = l + (color - l) * l / (l - low);
    if (high > 1.0f)
        color = l + (color - l) * (1.0f - l) / (high - l);
    return color;
}

vec3 blendingFormulaSetLum(vec3 base, vec3 lumColor)
{
    return blendingFormulaClipColor(base + (blendingFormulaLum(lumColor) - blendingFormulaLum(base)));
}

vec3 blendingFormulaSetLumSat(vec3 base, vec3 satColor, vec3 lumColor)
{
    const float baseSaturation = blendingFormulaMax(base) - blendingFormulaMin(base);
    vec3 color(0.0f);
    if (baseSaturation > 0.0f)
        color = (base - blendingFormulaMin(base)) * (blendingFormulaMax(satColor) - blendingFormulaMin(satColor))
                / baseSaturation;
    return blendingFormulaSetLum(color, lumColor);
}

using BlendingFormulaColor = std::function<vec3(vec3 cA, float aA, vec3 cB, float aB)>;
using BlendingFormulaComponent = std::function<float(float cA, float aA, float cB, float aB)>;

struct BlendingFormula
{
    BlendingFormula(BlendingFormulaColor colorPart, bool withDefaultSide = true,
                    std::function<vec4(vec4 target, vec4 source)> whole = {})
        : color(std::move(colorPart)), defaultSide(withDefaultSide), compute(std::move(whole))
    {
    }

    BlendingFormulaColor color;
    // The side part: cA·(1 − aB) + cB·(1 − aA), or zero.
    bool defaultSide = true;
    // Replaces the whole composition (the alpha technique).
    std::function<vec4(vec4 target, vec4 source)> compute;
};

BlendingFormula blendingFormulaPerComponent(BlendingFormulaComponent component)
{
    return {[component](vec3 cA, float aA, vec3 cB, float aB) {
        return vec3(component(cA.r, aA, cB.r, aB), component(cA.g, aA, cB.g, aB), component(cA.b, aA, cB.b, aB));
    }};
}

float blendingFormulaColorBurn(float cA, float aA, float cB, float aB)
{
    if (cA * aB + cB * aA <= aA * aB)
        return 0.0f;
    if (cA == 0.0f)
        return 1.0f;
    return aA * (cA * aB + cB * aA - aA * aB) / cA;
}

float blendingFormulaColorDodge(float cA, float aA, float cB, float aB)
{
    if (cA * aB + cB * aA >= aA * aB)
        return aA * aB;
    if (cA == aA)
        return 1.0f;
    return cB * aA / (1.0f - cA / aA);
}

float blendingFormulaOverlayLike(float cA, float aA, float cB, float aB)
{
    return aA * aB - 2.0f * (aB - cB) * (aA - cA);
}

const std::map<std::string, BlendingFormula>& blendingFormulas()
{
    static const std::map<std::string, BlendingFormula> formulas = {
        {"Darken", {[](vec3 cA, float aA, vec3 cB, float aB) { return glm::min(cA * aB, cB * aA); }}},
        {"Lighten", {[](vec3 cA, float aA, vec3 cB, float aB) { return glm::max(cA * aB, cB * aA); }}},
        {"Difference",
         {[](vec3 cA, float aA, vec3 cB, float aB) { return cA + cB - 2.0f * glm::min(cA * aB, cB * aA); }, false}},
        {"Exclusion", {[](vec3 cA, float aA, vec3 cB, float aB) { return cA * aB + cB * aA - 2.0f * cA * cB; }}},
        {"Subtract",
         {[](vec3 cA, float, vec3 cB, float aB) { return glm::max(cB - cA, vec3(0.0f)) + cA * (1.0f - aB); }, false}},
        {"DarkerColor",
         {[](vec3 cA, float aA, vec3 cB, float aB) {
              if (blendingFormulaLum(cA) / aA < blendingFormulaLum(cB) / aB)
                  return cA + cB * (1.0f - aA);
              return cB + cA * (1.0f - aB);
          },
          false}},
        {"LighterColor",
         {[](vec3 cA, float aA, vec3 cB, float aB) {
              if (blendingFormulaLum(cA) / aA > blendingFormulaLum(cB) / aB)
                  return cA + cB * (1.0f - aA);
              return cB + cA * (1.0f - aB);
          },
          false}},
        {"Hue", {[](vec3 cA, float aA, vec3 cB, float aB) {
             return blendingFormulaSetLumSat(cA, cB / aB, cB / aB) * aA * aB;
         }}},
        {"Saturation", {[](vec3 cA, float aA, vec3 cB, float aB) {
             return blendingFormulaSetLumSat(cB, cA / aA, cB / aB) * aA * aB;
         }}},
        {"Color",
         {[](vec3 cA, float aA, vec3 cB, float aB) { return blendingFormulaSetLum(cA / aA, cB / aB) * aA * aB; }}},
        {"Luminosity",
         {[](vec3 cA, float aA, vec3 cB, float aB) { return blendingFormulaSetLum(cB / aB, cA / aA) * aA * aB; }}},
        {"Alpha",
         {{},
          true,
          [](vec4 target, vec4 source) {
              // The straight target colour scaled by the new alpha.
              const float luminance = blendingFormulaLum(vec3(source));
              return vec4(vec3(target) * luminance, target.a * luminance);
          }}},
        {"ColorBurn", blendingFormulaPerComponent(blendingFormulaColorBurn)},
        {"LinearBurn", blendingFormulaPerComponent(
                           [](float cA, float, float cB, float) { return cA + cB < 1.0f ? 0.0f : cA + cB - 1.0f; })},
        {"ColorDodge", blendingFormulaPerComponent(blendingFormulaColorDodge)},
        {"Overlay", blendingFormulaPerComponent([](float cA, float aA, float cB, float aB) {
             return 2.0f * cB < aB ? 2.0f * cA * cB : blendingFormulaOverlayLike(cA, aA, cB, aB);
         })},
        {"HardLight", blendingFormulaPerComponent([](float cA, float aA, float cB, float aB) {
             return 2.0f * cA < aA ? 2.0f * cA * cB : blendingFormulaOverlayLike(cA, aA, cB, aB);
         })},
        {"SoftLight", blendingFormulaPerComponent([](float cA, float aA, float cB, float aB) {
             const float cS = cA / aA, cD = cB / aB;
             if (cS <= 0.5f)
                 return (cD - (1.0f - 2.0f * cS) * cD * (1.0f - cD)) * aA * aB;
             if (cD <= 0.25f)
                 return (cD + (2.0f * cS - 1.0f) * cD * ((16.0f * cD - 12.0f) * cD + 3.0f)) * aA * aB;
             return (cD + (2.0f * cS - 1.0f) * (std::sqrt(cD) - cD)) * aA * aB;
         })},
        {"VividLight", blendingFormulaPerComponent([](float cA, float aA, float cB, float aB) {
             if (2.0f * cA <= aA)
                 return blendingFormulaColorBurn(2.0f * cA, aA, cB, aB);
             return blendingFormulaColorDodge(2.0f * (cA - aA / 2.0f), aA, cB, aB);
         })},
        {"LinearLight", blendingFormulaPerComponent([](float cA, float aA, float cB, float aB) {
             const float k = 2.0f * (cA / aA) + cB / aB;
             if (k > 2.0f)
                 return aA * aB;
             if (k > 1.0f)
                 return (k - 1.0f) * aA * aB;
             return 0.0f;
         })},
        {"PinLight", blendingFormulaPerComponent([](float cA, float aA, float cB, float aB) {
             if (2.0f * cA < aA)
                 return std::min(2.0f * cA * aB, cB * aA);
             return std::max(cB * aA, (2.0f * cA - aA) * aB);
         })},
        {"HardMix", blendingFormulaPerComponent([](float cA, float aA, float cB, float aB) {
             const float t = aA * aB;
             return cA * aB + cB * aA < t ? 0.0f : t;
         })},
        {"Divide", blendingFormulaPerComponent([](float cA, float aA, float cB, float aB) {
             return (cB / aB) / (1.0f / 256.0f + cA / aA) * aA * aB;
         })},
    };
    return formulas;
}

// The base composition around a formula, premultiplied in and out.
vec4 blendingFormulaReference(const std::string& mode, vec4 target, vec4 source)
{
    const BlendingFormula& formula = blendingFormulas().at(mode);
    if (formula.compute)
        return formula.compute(target, source);
    if (target.a == 0.0f)
        return source;
    if (source.a == 0.0f)
        return target;
    const vec3 cA(source), cB(target);
    vec3 color = formula.color(cA, source.a, cB, target.a);
    if (formula.defaultSide)
        color += cA * (1.0f - target.a) + cB * (1.0f - source.a);
    return {color, source.a + target.a - source.a * target.a};
}

// A target channel t, opaque, whose luminance weight makes exactly the
// luminance of an opaque pure red: for the ties of darker and lighter colour.
float blendingFormulaBlueOfRedLuminance()
{
    float t = 0.30f / 0.11f;
    for (int step = 0; step < 64 && 0.11f * t != 0.30f; ++step)
        t = std::nextafter(t, 0.11f * t < 0.30f ? 10.0f : 0.0f);
    return t;
}

class BlendingFormulaTest : public blendingtest::BlendingTest
{
protected:
    qix::Library* createTestLibrary() override { return new BlendingFormulaTestLibrary(); }

    void TearDown() override
    {
        if (context != nullptr)
            for (auto& [name, made] : techniques)
                if (auto* technique = dynamic_cast<kavel::BlendingModeTechnique*>(made.get()))
                    technique->release(*context);
        techniques.clear();
        BlendingTest::TearDown();
    }

    // The shared technique of a mode, made from its class as the standard
    // resources make it.
    kavel::BlendingModeTechnique& technique(const std::string& mode)
    {
        auto& slot = techniques[mode];
        if (slot.get() == nullptr)
        {
            qix::Class* found = qix::findClass(juce::String(mode) + "BlendingModeTechnique");
            EXPECT_NE(found, nullptr) << mode;
            slot = found != nullptr ? found->createObject() : nullptr;
        }
        auto* made = dynamic_cast<kavel::BlendingModeTechnique*>(slot.get());
        EXPECT_NE(made, nullptr) << mode;
        return *made;
    }

    // One draw of the whole target under the mode, the target holding
    // `target` (straight) before; the first pixel afterwards.
    vec4 blend(const std::string& mode, const vec4& source, const vec4& target)
    {
        if (surface == nullptr)
            surface = makeTarget(4, 4);
        if (surface == nullptr)
            return vec4(-1.0f);
        fill(*surface, target);
        drawWith(technique(mode), surface, {wholeTarget}, {source});
        const std::vector<vec4> pixels = read(*surface);
        for (const vec4& pixel : pixels)
            EXPECT_EQ(pixel, pixels.front()) << "a uniform blend gives a uniform target";
        return pixels.empty() ? vec4(-1.0f) : pixels.front();
    }

    static void expectNear(const vec4& found, const vec4& expected, float tolerance)
    {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(found[k], expected[k], tolerance * std::max(1.0f, std::abs(expected[k])))
                << "channel " << k << " of (" << found.r << ", " << found.g << ", " << found.b << ", " << found.a
                << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a
                << ")";
    }

    // Float arithmetic of the driver against the CPU's, relative above 1.
    static constexpr float tolerance = 2e-5f;

    std::map<std::string, qix::Ref<qix::Object>> techniques;
    graphics::GLFrameBuffer* surface = nullptr;
};

const char* const blendingFormulaModes[] = {
    "Darken",    "ColorBurn", "LinearBurn", "DarkerColor", "Lighten",  "ColorDodge", "LighterColor", "Overlay",
    "SoftLight", "HardLight", "VividLight", "LinearLight", "PinLight", "HardMix",    "Difference",   "Exclusion",
    "Subtract",  "Divide",    "Hue",        "Saturation",  "Color",    "Luminosity", "Alpha",
};

TEST_F(BlendingFormulaTest, EveryShaderTechniqueMatchesItsFormula)
{
    struct Colors
    {
        const char* what;
        vec4 source, target; // straight
    };
    const Colors colors[] = {
        {"half over three quarters", {0.8f, 0.4f, 0.2f, 0.5f}, {0.2f, 0.6f, 0.9f, 0.75f}},
        {"nearly opaque over sixty percent", {0.1f, 0.7f, 0.45f, 0.9f}, {0.6f, 0.3f, 0.15f, 0.6f}},
        {"opaque over opaque", {0.3f, 0.55f, 0.95f, 1.0f}, {0.7f, 0.2f, 0.5f, 1.0f}},
        {"light over dark", {0.9f, 0.85f, 0.7f, 0.6f}, {0.1f, 0.2f, 0.05f, 0.8f}},
        {"dark over light", {0.05f, 0.15f, 0.3f, 0.7f}, {0.8f, 0.9f, 0.6f, 0.5f}},
    };
    for (const char* mode : blendingFormulaModes)
        for (const Colors& c : colors)
        {
            SCOPED_TRACE(std::string(mode) + ", " + c.what);
            const vec4 expected = blendingFormulaReference(mode, blendingtest::premultiplied(c.target),
                                                           blendingtest::premultiplied(c.source));
            expectNear(blend(mode, c.source, c.target), expected, tolerance);
        }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}

TEST_F(BlendingFormulaTest, AllButAlphaGiveTheSourceOverATransparentTargetAndTheTargetUnderATransparentSource)
{
    const vec4 source(0.8f, 0.4f, 0.2f, 0.5f), target(0.2f, 0.6f, 0.9f, 0.75f);
    for (const char* mode : blendingFormulaModes)
    {
        SCOPED_TRACE(mode);
        if (std::string(mode) == "Alpha")
        {
            // No early returns: transparent over anything, or anything over
            // transparent, is transparent.
            expectNear(blend(mode, source, vec4(0.0f)), vec4(0.0f), tolerance);
            expectNear(blend(mode, vec4(0.0f), target), vec4(0.0f), tolerance);
            continue;
        }
        expectNear(blend(mode, source, vec4(0.0f)), blendingtest::premultiplied(source), tolerance);
        expectNear(blend(mode, vec4(0.0f), target), blendingtest::premultiplied(target), tolerance);
    }
}

// The thresholds, tie-breaks and constants, each with the value the rule
// gives: the CPU formula must give it too, and so must the driver.
TEST_F(BlendingFormulaTest, TheNamedCasesGiveTheirValues)
{
    const float blue = blendingFormulaBlueOfRedLuminance();
    ASSERT_EQ(0.11f * blue, 0.30f);
    struct Case
    {
        const char* what;
        const char* mode;
        vec4 source, target; // straight
        vec4 expected;       // premultiplied
    };
    const Case cases[] = {
        {"divide by opaque black: 256 times the target",
         "Divide",
         {0.0f, 0.0f, 0.0f, 1.0f},
         {0.5f, 0.25f, 1.0f, 1.0f},
         {128.0f, 64.0f, 256.0f, 1.0f}},
        // Colour burn of a source channel 0 (red): 0 while cB ≤ aB, exactly 1
        // above it; the float target holds a red above its alpha.
        {"colour burn of 0 under cB = aB",
         "ColorBurn",
         {0.0f, 0.5f, 0.5f, 1.0f},
         {1.0f, 0.5f, 0.5f, 1.0f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {"colour burn of 0 over cB above aB",
         "ColorBurn",
         {0.0f, 0.5f, 0.5f, 1.0f},
         {1.5f, 0.5f, 0.5f, 1.0f},
         {1.0f, 0.0f, 0.0f, 1.0f}},
        // A white source channel (cA = aA) dodges to aA·aB, plus the side part.
        {"colour dodge of white",
         "ColorDodge",
         {1.0f, 1.0f, 1.0f, 0.5f},
         {0.0f, 0.25f, 1.0f, 0.5f},
         {0.25f + 0.25f + 0.0f, 0.25f + 0.25f + 0.0625f, 0.25f + 0.25f + 0.25f, 0.75f}},
        {"hard mix of 0.5 and 0.5: inclusive",
         "HardMix",
         {0.5f, 0.5f, 0.5f, 1.0f},
         {0.5f, 0.5f, 0.5f, 1.0f},
         {1.0f, 1.0f, 1.0f, 1.0f}},
        {"hard mix of 0.5 and 0.49",
         "HardMix",
         {0.5f, 0.5f, 0.5f, 1.0f},
         {0.49f, 0.49f, 0.49f, 1.0f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        // At cS = 0.5 the first formula gives cD; at cD = 0.25 the
        // polynomial gives cD + (2·cS − 1)·cD.
        {"soft light at cS = 0.5",
         "SoftLight",
         {0.5f, 0.5f, 0.5f, 1.0f},
         {0.25f, 0.75f, 0.125f, 1.0f},
         {0.25f, 0.75f, 0.125f, 1.0f}},
        {"soft light at cD = 0.25",
         "SoftLight",
         {1.0f, 0.75f, 1.0f, 1.0f},
         {0.25f, 0.25f, 0.0625f, 1.0f},
         {0.5f, 0.375f, 0.0625f + 0.0625f * ((1.0f - 12.0f) * 0.0625f + 3.0f), 1.0f}},
        {"linear light of 0.5 over 0: k = 1 gives 0",
         "LinearLight",
         {0.5f, 0.5f, 0.5f, 1.0f},
         {0.0f, 0.0f, 0.0f, 1.0f},
         {0.0f, 0.0f, 0.0f, 1.0f}},
        {"linear light of 1 over 0.5: the whole aA·aB",
         "LinearLight",
         {1.0f, 1.0f, 1.0f, 0.5f},
         {0.5f, 0.5f, 0.5f, 0.5f},
         {0.25f + 0.25f + 0.125f, 0.625f, 0.625f, 0.75f}},
        // At 2·cB = aB overlay takes aA·aB − 2·(aB − cB)·(aA − cA).
        {"overlay at 2·cB = aB",
         "Overlay",
         {0.25f, 0.25f, 0.25f, 1.0f},
         {0.5f, 0.5f, 0.5f, 0.5f},
         {0.5f - 2.0f * 0.25f * 0.75f + 0.25f * 0.5f, 0.25f, 0.25f, 1.0f}},
        {"hard light at 2·cA = aA",
         "HardLight",
         {0.5f, 0.5f, 0.5f, 0.5f},
         {0.25f, 0.25f, 0.25f, 1.0f},
         {0.5f - 2.0f * 0.75f * 0.25f + 0.25f * 0.5f, 0.25f, 0.25f, 1.0f}},
        // Equal luminances: the target over the source.
        {"darker colour, equal luminances",
         "DarkerColor",
         {1.0f, 0.0f, 0.0f, 1.0f},
         {0.0f, 0.0f, blue, 1.0f},
         {0.0f, 0.0f, blue, 1.0f}},
        {"lighter colour, equal luminances",
         "LighterColor",
         {1.0f, 0.0f, 0.0f, 1.0f},
         {0.0f, 0.0f, blue, 1.0f},
         {0.0f, 0.0f, blue, 1.0f}},
        {"darker colour, darker source",
         "DarkerColor",
         {0.25f, 0.0f, 0.0f, 1.0f},
         {0.0f, 0.0f, blue, 1.0f},
         {0.25f, 0.0f, 0.0f, 1.0f}},
        {"lighter colour, lighter source",
         "LighterColor",
         {1.0f, 0.25f, 0.0f, 1.0f},
         {0.0f, 0.0f, blue, 1.0f},
         {1.0f, 0.25f, 0.0f, 1.0f}},
        // A half-transparent layer lands half-way between no layer and the
        // opaque layer: colour of red over grey 0.5, whose luminance clips
        // it to (1, 2/7, 2/7), and luminosity of grey over a half-transparent red.
        {"colour of a half-transparent red over grey",
         "Color",
         {1.0f, 0.0f, 0.0f, 0.5f},
         {0.5f, 0.5f, 0.5f, 1.0f},
         {0.75f, 0.25f + 0.5f * (2.0f / 7.0f), 0.25f + 0.5f * (2.0f / 7.0f), 1.0f}},
        {"luminosity of grey over a half-transparent red",
         "Luminosity",
         {0.5f, 0.5f, 0.5f, 1.0f},
         {1.0f, 0.0f, 0.0f, 0.5f},
         {0.75f, 0.25f + 0.5f * (2.0f / 7.0f), 0.25f + 0.5f * (2.0f / 7.0f), 1.0f}},
        {"alpha of a black source", "Alpha", {0.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 0.25f, 1.0f, 0.75f}, vec4(0.0f)},
        {"alpha of opaque white over opaque",
         "Alpha",
         {1.0f, 1.0f, 1.0f, 1.0f},
         {0.5f, 0.25f, 1.0f, 1.0f},
         {0.5f, 0.25f, 1.0f, 1.0f}},
        // A translucent target keeps its colour: its alpha is not weighed in twice.
        {"alpha of opaque white over a half-transparent target",
         "Alpha",
         {1.0f, 1.0f, 1.0f, 1.0f},
         {0.5f, 0.25f, 1.0f, 0.5f},
         {0.25f, 0.125f, 0.5f, 0.5f}},
        {"alpha of a grey source over a half-transparent target",
         "Alpha",
         {0.5f, 0.5f, 0.5f, 1.0f},
         {0.5f, 0.25f, 1.0f, 0.5f},
         {0.125f, 0.0625f, 0.25f, 0.25f}},
        // Vivid light on both sides of 2·cA = aA (0.5 burns, inclusive), for
        // each channel of an opaque source over an opaque 0.75.
        {"vivid light around the middle",
         "VividLight",
         {0.25f, 0.5f, 0.75f, 1.0f},
         {0.75f, 0.75f, 0.75f, 1.0f},
         {0.5f, 0.75f, 1.0f, 1.0f}},
        {"vivid light, half-transparent",
         "VividLight",
         {0.25f, 0.5f, 0.625f, 0.5f},
         {0.25f, 0.75f, 0.75f, 1.0f},
         {0.125f, 0.375f + 0.375f, 0.5f + 0.375f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mode) + ": " + c.what);
        const vec4 reference = blendingFormulaReference(c.mode, blendingtest::premultiplied(c.target),
                                                        blendingtest::premultiplied(c.source));
        expectNear(reference, c.expected, 1e-6f);
        expectNear(blend(c.mode, c.source, c.target), c.expected, tolerance);
    }
}

// The four HSL modes over colours that leave [0, 1] on either side when
// moved to the other luminance, so that both clips are taken.
TEST_F(BlendingFormulaTest, TheHslModesFollowTheAdvancedBlendEquations)
{
    struct Colors
    {
        const char* what;
        vec4 source, target; // straight
    };
    const Colors colors[] = {
        {"saturated red over pale grey", {1.0f, 0.0f, 0.0f, 1.0f}, {0.9f, 0.85f, 0.8f, 1.0f}},
        {"saturated blue over dark", {0.1f, 0.2f, 1.0f, 0.75f}, {0.05f, 0.1f, 0.02f, 0.5f}},
        {"grey over saturated green", {0.5f, 0.5f, 0.5f, 0.5f}, {0.1f, 0.9f, 0.2f, 1.0f}},
        {"yellow over purple", {0.95f, 0.9f, 0.05f, 1.0f}, {0.5f, 0.1f, 0.6f, 0.8f}},
    };
    for (const char* mode : {"Hue", "Saturation", "Color", "Luminosity"})
        for (const Colors& c : colors)
        {
            SCOPED_TRACE(std::string(mode) + ", " + c.what);
            const vec4 expected = blendingFormulaReference(mode, blendingtest::premultiplied(c.target),
                                                           blendingtest::premultiplied(c.source));
            expectNear(blend(mode, c.source, c.target), expected, tolerance);
        }
    // The clips themselves: pulled to 0 below, to 1 above, about the
    // luminance, which they keep.
    const vec3 low = blendingFormulaSetLum(vec3(1.0f, 0.0f, 0.0f), vec3(0.1f));
    EXPECT_NEAR(blendingFormulaMin(low), 0.0f, 1e-6f);
    EXPECT_NEAR(blendingFormulaLum(low), 0.1f, 1e-6f);
    const vec3 high = blendingFormulaSetLum(vec3(0.0f, 0.0f, 1.0f), vec3(0.9f));
    EXPECT_NEAR(blendingFormulaMax(high), 1.0f, 1e-6f);
    EXPECT_NEAR(blendingFormulaLum(high), 0.9f, 1e-6f);
    EXPECT_EQ(blendingFormulaSetLumSat(vec3(0.5f), vec3(1.0f, 0.0f, 0.0f), vec3(0.25f)), vec3(0.25f))
        << "a grey base has no hue to stretch";
}

// The four HSL modes blend a translucent layer as the separable modes do:
// (1 − aA)·cB + (1 − aB)·cA + aA·aB·B(cB / aB, cA / aA), B taking the
// straight target and source colours, for every pair of alphas 0, 0.25, 0.5
// and 1 (a side of alpha 0 leaves the other side as it is). Between opaque
// layers the straight colours are the premultiplied ones: those blend as
// they always did.
TEST_F(BlendingFormulaTest, TheHslModesBlendTranslucentLayersAsTheSeparableModesDo)
{
    using Straight = std::function<vec3(vec3 target, vec3 source)>;
    const std::pair<const char*, Straight> modes[] = {
        {"Hue", [](vec3 t, vec3 s) { return blendingFormulaSetLumSat(s, t, t); }},
        {"Saturation", [](vec3 t, vec3 s) { return blendingFormulaSetLumSat(t, s, t); }},
        {"Color", [](vec3 t, vec3 s) { return blendingFormulaSetLum(s, t); }},
        {"Luminosity", [](vec3 t, vec3 s) { return blendingFormulaSetLum(t, s); }},
    };
    const std::pair<vec3, vec3> colors[] = {
        {{1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},   // red and grey: the high clip
        {{0.1f, 0.2f, 0.9f}, {0.05f, 0.1f, 0.02f}}, // blue and near black: the low clip
        {{0.9f, 0.8f, 0.1f}, {0.3f, 0.6f, 0.4f}},   // no clip
    };
    const float alphas[] = {0.0f, 0.25f, 0.5f, 1.0f};
    for (const auto& [mode, formula] : modes)
        for (const auto& [first, second] : colors)
            for (const auto& [sourceColor, targetColor] : {std::pair(first, second), std::pair(second, first)})
                for (const float aA : alphas)
                    for (const float aB : alphas)
                    {
                        SCOPED_TRACE(std::string(mode) + ", source alpha " + std::to_string(aA) + ", target alpha "
                                     + std::to_string(aB));
                        const vec3 cA = sourceColor * aA, cB = targetColor * aB;
                        vec3 expected = (1.0f - aA) * cB + (1.0f - aB) * cA;
                        if (aA > 0.0f && aB > 0.0f)
                            expected += aA * aB * formula(cB / aB, cA / aA);
                        const vec4 found = blend(mode, vec4(sourceColor, aA), vec4(targetColor, aB));
                        expectNear(found, vec4(expected, aA + aB - aA * aB), 1e-5f);
                    }
    EXPECT_TRUE(errors().isEmpty()) << errors().joinIntoString("\n");
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
