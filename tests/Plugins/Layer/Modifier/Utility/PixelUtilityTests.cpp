// The pixel utilities: their members as their classes declare them, and
// discard alpha, colour-space conversion, alpha choker, depth to normal and
// overlay drawn on the test bed into float targets against their formulas
// on the CPU; every program they hand out passes the reference compiler.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/SdkTestSupport.h"
#include "Plugins/Layer/Modifier/ModifierShaderProgramTestSupport.h"
#include "Plugins/Layer/Modifier/Utility/UtilityTestSupport.h"

#include <Plugins/Layer/Modifier/Blur/BlurLayerModifier.h>
#include <Plugins/Layer/Modifier/Utility/PixelUtilityModifiers.h>

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/Canvas.h>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using utilitytest::CallTestModifier;
using utilitytest::UtilityDrawing;

// --- Members ----------------------------------------------------------------------------------

class PixelUtilityMembers : public layerplugintest::LayerPluginTest
{
protected:
    static void expectOwnRows(const char* className, std::span<const sdktest::MemberRow> rows)
    {
        SCOPED_TRACE(className);
        qix::Class* c = qix::findClass(className);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->getBaseClass(), nullptr);
        sdktest::expectMemberRows(c, rows, c->getBaseClass()->getNumVariables());
    }
};

TEST_F(PixelUtilityMembers, EachModifierOffersItsBlocksMembersInTheirPlaceWithTheirDefaults)
{
    const sdktest::MemberRow discard[] = {{"premultiplyByAlpha", "Boolean"}};
    const sdktest::MemberRow converter[] = {{"conversionType", "ColorConversion"}};
    const sdktest::MemberRow choker[] = {
        {"choke", "Real"}, {"iterations", "PositiveInteger"}, {"size", "Canvas2dSize"}};
    const sdktest::MemberRow normal[] = {{"softFactor", "Percentage"}};
    const sdktest::MemberRow overlay[] = {{"modifiers", "OwnedVector(LayerModifier)"},
                                          {"inputLevel", "Percentage"},
                                          {"modifiedLevel", "Percentage"},
                                          {"invertBlendingOrder", "Boolean"},
                                          {"blendingMode", "BlendingMode"}};
    const sdktest::MemberRow overlayBlock[] = {{"inputLevel", "Percentage"},
                                               {"modifiedLevel", "Percentage"},
                                               {"invertBlendingOrder", "Boolean"},
                                               {"modifiedTexture", "WeakPointer(Texture)"},
                                               {"blendingMode", "WeakPointer(BlendingModeTechnique)"}};
    expectOwnRows("DiscardAlphaColorModifier", discard);
    expectOwnRows("DiscardAlphaLayerModifier", discard);
    expectOwnRows("ColorSpaceConverterColorModifier", converter);
    expectOwnRows("ColorSpaceConverterLayerModifier", converter);
    expectOwnRows("AlphaChokerModifiedTexture", choker);
    expectOwnRows("AlphaChokerLayerModifier", choker);
    expectOwnRows("DepthToNormalModifiedTexture", normal);
    expectOwnRows("DepthToNormalLayerModifier", normal);
    expectOwnRows("OverlayLayerModifier", overlay);
    expectOwnRows("OverlayModifiedTexture", overlayBlock);

    const sdktest::MemberAttributeRow attributes[] = {
        {"DiscardAlphaLayerModifier", "premultiplyByAlpha", "default", "False"},
        {"ColorSpaceConverterLayerModifier", "conversionType", "default", "\"RgbToCmyk\""},
        {"AlphaChokerLayerModifier", "choke", "default", "-1.0"},
        {"AlphaChokerLayerModifier", "iterations", "default", "8"},
        {"AlphaChokerLayerModifier", "size", "default", "{width=1.0, height=1.0, linked=True, unit=\"pixels\"}"},
        {"DepthToNormalLayerModifier", "softFactor", "default", "0.1"},
        {"OverlayLayerModifier", "inputLevel", "default", "1.0"},
        {"OverlayLayerModifier", "modifiedLevel", "default", "1.0"},
        {"OverlayLayerModifier", "blendingMode", "default", "\"normal\""}};
    sdktest::expectMemberAttributes(attributes);

    // The hosts' members are their blocks' own objects.
    const auto choke = layerplugintest::makeByName<kavel::AlphaChokerLayerModifier>("AlphaChokerLayerModifier");
    ASSERT_NE(choke.get(), nullptr);
    auto* chokeBlock = dynamic_cast<kavel::AlphaChokerModifiedTexture*>(choke->getShader());
    ASSERT_NE(chokeBlock, nullptr);
    EXPECT_EQ(choke->getVariableByName("iterations"), &chokeBlock->iterations);
    EXPECT_DOUBLE_EQ(chokeBlock->choke.getValue(), -1.0);
    EXPECT_EQ(chokeBlock->iterations.getValue(), 8);
    const auto over = layerplugintest::makeByName<kavel::OverlayLayerModifier>("OverlayLayerModifier");
    ASSERT_NE(over.get(), nullptr);
    EXPECT_EQ(over->getVariableByName("inputLevel"), &over->getOverlay().inputLevel);
    EXPECT_EQ(over->getVariableByName("modifiedLevel"), &over->getOverlay().modifiedLevel);
    EXPECT_EQ(over->getVariableByName("invertBlendingOrder"), &over->getOverlay().invertBlendingOrder);
    EXPECT_EQ(over->getVariableByName("blendingMode"), &over->blendingMode);
    EXPECT_EQ(over->blendingMode.getValue(), kavel::BlendingMode::normal);
}

TEST_F(PixelUtilityMembers, TheAlphaChokerCostsItsInputOncePerSampleAndOnceMore)
{
    kavel::AlphaChokerModifiedTexture block;
    kavel::UniformTexture input;
    EXPECT_DOUBLE_EQ(block.getLookupCost(), 1.5) << "no input";
    block.inputTexture.set(&input, false);
    const double inputCost = input.getLookupCost();
    for (int iterations : {0, 1, 8, 32})
    {
        block.iterations.setValue(iterations, false);
        EXPECT_DOUBLE_EQ(block.getLookupCost(), (iterations + 1) * inputCost + 1.5) << iterations;
    }
    // The largest count a document can hold costs as many reads as there
    // can be, not a count that wrapped round.
    block.iterations.setValue(std::numeric_limits<int>::max(), false);
    EXPECT_DOUBLE_EQ(block.getLookupCost(), std::numeric_limits<int>::max() * inputCost + 1.5);
}

// --- Drawing ----------------------------------------------------------------------------------

class PixelUtilityDrawing : public UtilityDrawing
{
protected:
    void TearDown() override
    {
        for (int i = 0; i < modifiers.size(); ++i)
            modifiers[i]->onUnload();
        modifiers.clear(false);
        UtilityDrawing::TearDown();
    }

    template <class T>
    T* make(const char* className)
    {
        for (int i = 0; i < modifiers.size(); ++i)
            modifiers[i]->onUnload();
        modifiers.clear(false);
        T* made = append<T>(modifiers, className);
        if (made != nullptr)
            EXPECT_TRUE(made->onPreload());
        return made;
    }

    // A side x side picture through the stack, read nearest, drawn back.
    std::vector<glm::vec4> drawPicture(const std::vector<glm::vec4>& picture, int side,
                                       kavel::Texture** handedOut = nullptr, kavel::Texture** inputTexture = nullptr)
    {
        modifiertest::FloatColourTexture input(gpu(), picture, side);
        input.texture.sampler.samplingParameters.setFilters(false, false);
        kavel::SimpleCanvas canvas;
        canvas.resolution = {static_cast<float>(side), static_cast<float>(side)};
        kavel::Texture* out = kavel::applyLayerModifiers(modifiers, {&input.texture, nullptr, &canvas});
        if (handedOut != nullptr)
            *handedOut = out;
        if (inputTexture != nullptr)
            *inputTexture = &input.texture;
        EXPECT_NE(out, nullptr);
        return out != nullptr ? renderTexture(out, side, side) : std::vector<glm::vec4>();
    }

    qix::OwnedVector<kavel::LayerModifier> modifiers;
};

TEST_F(PixelUtilityDrawing, TheColourUtilitiesGiveTheirFormulasValues)
{
    struct Case
    {
        const char* what;
        const char* className;
        std::function<void(kavel::ColorModifier&)> set;
        glm::vec4 input;
        glm::vec4 expected;
    };
    const auto premultiply = [](kavel::ColorModifier& block) {
        static_cast<kavel::DiscardAlphaColorModifier&>(block).premultiplyByAlpha.setValue(true, false);
    };
    const auto conversion = [](int value) {
        return [value](kavel::ColorModifier& block) {
            static_cast<kavel::ColorSpaceConverterColorModifier&>(block).conversionType.setValue(value);
        };
    };
    const auto keep = [](kavel::ColorModifier&) {};
    const glm::vec4 white(1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
    const Case cases[] = {
        {"discard", "DiscardAlphaLayerModifier", keep, {1, 0, 0, 0.5f}, {1, 0, 0, 1}},
        {"discard premultiplied", "DiscardAlphaLayerModifier", premultiply, {1, 0, 0, 0.5f}, {0.5f, 0, 0, 1}},
        {"cmyk red", "ColorSpaceConverterLayerModifier", keep, {1, 0, 0, 0.5f}, {0, 1, 1, 0.5f}},
        {"cmyk grey", "ColorSpaceConverterLayerModifier", keep, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}},
        {"cmyk black", "ColorSpaceConverterLayerModifier", keep, {0, 0, 0, 0.75f}, {0, 0, 0, 0.75f}},
        {"cmyk teal", "ColorSpaceConverterLayerModifier", keep, {0.2f, 0.8f, 0.4f, 1}, {0.75f, 0, 0.5f, 1}},
        {"601 full white", "ColorSpaceConverterLayerModifier", conversion(2), white, {1.0f, 0.50196f, 0.50196f, 1}},
        {"601 full black", "ColorSpaceConverterLayerModifier", conversion(2), black, {0.0f, 0.50196f, 0.50196f, 1}},
        {"601 black", "ColorSpaceConverterLayerModifier", conversion(1), black, {0.06274f, 0.50195f, 0.50197f, 1}},
        {"601 white", "ColorSpaceConverterLayerModifier", conversion(1), white, {0.92156f, 0.50195f, 0.50197f, 1}},
        {"709 black", "ColorSpaceConverterLayerModifier", conversion(3), black, {0.06275f, 0.50196f, 0.50197f, 1}},
        // Y, U, V of a colour by the rounded inverse rows.
        {"709 colour",
         "ColorSpaceConverterLayerModifier",
         conversion(3),
         {0.2f, 0.6f, 0.4f, 0.5f},
         {0.18259f * 0.2f + 0.61422f * 0.6f + 0.06201f * 0.4f + 0.06275f,
          -0.10065f * 0.2f - 0.33857f * 0.6f + 0.43922f * 0.4f + 0.50196f,
          0.43922f * 0.2f - 0.39895f * 0.6f - 0.04027f * 0.4f + 0.50197f, 0.5f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* modifier = make<kavel::ColorLayerModifier>(c.className);
        ASSERT_NE(modifier, nullptr);
        ASSERT_NE(modifier->getShader(), nullptr);
        c.set(*modifier->getShader());
        const std::vector<glm::vec4> drawn = modifyColours(modifiers, {c.input});
        // Five decimals, on the premultiplied colours a draw writes.
        ASSERT_EQ(drawn.size(), 1u);
        const glm::vec4 expected = premultiplied({c.expected})[0];
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FALSE(std::isnan(drawn[0][k]));
            EXPECT_NEAR(drawn[0][k], expected[k], 2e-5) << "channel " << k;
        }
    }
}

constexpr int pictureSide = 8;

// Transparent everywhere but one opaque texel in the middle, each texel of
// a colour of its own.
std::vector<glm::vec4> isolatedPixel()
{
    std::vector<glm::vec4> picture;
    for (int y = 0; y < pictureSide; ++y)
        for (int x = 0; x < pictureSide; ++x)
            picture.emplace_back(0.1f * static_cast<float>(x), 0.1f * static_cast<float>(y), 0.5f,
                                 x == pictureSide / 2 && y == pictureSide / 2 ? 1.0f : 0.0f);
    return picture;
}

// The alpha choker on the CPU over a nearest-read picture.
std::vector<glm::vec4> chokedReference(const std::vector<glm::vec4>& picture, double choke, int iterations, float w)
{
    std::vector<glm::vec4> out;
    const auto alphaAt = [&](double x, double y) {
        const int tx = std::clamp(static_cast<int>(std::floor(x)), 0, pictureSide - 1);
        const int ty = std::clamp(static_cast<int>(std::floor(y)), 0, pictureSide - 1);
        return picture[static_cast<size_t>(ty * pictureSide + tx)].a;
    };
    for (int y = 0; y < pictureSide; ++y)
        for (int x = 0; x < pictureSide; ++x)
        {
            const glm::vec4 source = picture[static_cast<size_t>(y * pictureSide + x)];
            float a = source.a;
            for (int i = 0; i < iterations; ++i)
            {
                const double angle = i * 2.0 * M_PI / iterations;
                const float s = alphaAt(x + 0.5 + choke * std::cos(angle), y + 0.5 + choke * std::sin(angle));
                a = choke < 0.0 ? std::min(a, s) : std::max(a, s);
            }
            out.emplace_back(glm::vec3(source), source.a + (a - source.a) * w);
        }
    return out;
}

TEST_F(PixelUtilityDrawing, TheAlphaChokerErodesOrDilatesAlphaOverItsRingAndNeverTouchesColour)
{
    struct Case
    {
        const char* what;
        double choke;
        int iterations;
        double intensity;
    };
    const Case cases[] = {{"no samples", -1.0, 0, 1.0},
                          {"eroded", -1.0, 8, 1.0},
                          {"dilated", 1.0, 8, 1.0},
                          {"dilated, four samples", 1.0, 4, 1.0},
                          {"dilated at half weight", 1.0, 8, 0.5}};
    const std::vector<glm::vec4> picture = isolatedPixel();
    const int centre = (pictureSide / 2) * pictureSide + pictureSide / 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* modifier = make<kavel::AlphaChokerLayerModifier>("AlphaChokerLayerModifier");
        ASSERT_NE(modifier, nullptr);
        auto* block = dynamic_cast<kavel::AlphaChokerModifiedTexture*>(modifier->getShader());
        ASSERT_NE(block, nullptr);
        block->choke.setValue(c.choke, false);
        block->iterations.setValue(c.iterations, false);
        // One texel, as a fraction of the canvas: a pixel amount waits for a
        // canvas that the test bed does not give.
        block->size.setSize(1.0 / pictureSide, 1.0 / pictureSide, true);
        modifier->intensity.setValue(c.intensity, false);
        const std::vector<glm::vec4> drawn = drawPicture(picture, pictureSide);
        const std::vector<glm::vec4> expected =
            chokedReference(picture, c.choke, c.iterations, static_cast<float>(c.intensity));
        EXPECT_TRUE(near(drawn, premultiplied(expected)));
        if (c.choke > 0.0 && c.iterations == 4 && drawn.size() == picture.size())
            for (const int at : {centre - 1, centre + 1, centre - pictureSide, centre + pictureSide})
                EXPECT_FLOAT_EQ(drawn[static_cast<size_t>(at)].a, 1.0f) << "neighbour " << at;
        if (c.choke < 0.0 && c.iterations > 0 && drawn.size() == picture.size())
            EXPECT_FLOAT_EQ(drawn[static_cast<size_t>(centre)].a, 0.0f);
    }
}

TEST_F(PixelUtilityDrawing, TheAlphaChokerAndDepthToNormalWorkOnTheInputItselfWhateverPreRasterizeSays)
{
    for (const char* className : {"AlphaChokerLayerModifier", "DepthToNormalLayerModifier"})
    {
        SCOPED_TRACE(className);
        auto* modifier = make<kavel::ModifiedTextureLayerModifier>(className);
        ASSERT_NE(modifier, nullptr);
        modifier->autoPreRasterize.setValue(false, false);
        modifier->preRasterize.setValue(true, false);
        // Costly enough for an automatic pre-rasterization as well.
        modifiertest::FloatColourTexture input(gpu(), {glm::vec4(0.5f)});
        kavel::SimpleCanvas canvas;
        canvas.resolution = {1.0f, 1.0f};
        auto* out = dynamic_cast<kavel::ModifiedTexture*>(modifier->modify({&input.texture, nullptr, &canvas}));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->inputTexture.get(), &input.texture);
        EXPECT_NE(out->maskTexture.get(), nullptr);
        // Without input the block is handed out empty.
        out = dynamic_cast<kavel::ModifiedTexture*>(modifier->modify({nullptr, nullptr, &canvas}));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->inputTexture.get(), nullptr);
    }
}

TEST_F(PixelUtilityDrawing, DepthToNormalEncodesTheNormalOfTheRedChannelAndScalesOnlyAlpha)
{
    struct Case
    {
        const char* what;
        std::function<float(int, int)> depth;
        double softFactor;
        double intensity;
    };
    const Case cases[] = {{"flat", [](int, int) { return 0.3f; }, 0.1, 1.0},
                          {"flat at half weight", [](int, int) { return 0.3f; }, 0.1, 0.5},
                          {"ramp", [](int x, int y) { return 0.05f * x + 0.02f * y; }, 0.1, 1.0},
                          {"steep ramp, soft", [](int x, int y) { return 0.1f * x - 0.03f * y; }, 0.5, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* modifier = make<kavel::DepthToNormalLayerModifier>("DepthToNormalLayerModifier");
        ASSERT_NE(modifier, nullptr);
        auto* block = dynamic_cast<kavel::DepthToNormalModifiedTexture*>(modifier->getShader());
        ASSERT_NE(block, nullptr);
        block->softFactor.setValue(c.softFactor, false);
        modifier->intensity.setValue(c.intensity, false);
        std::vector<glm::vec4> picture;
        for (int y = 0; y < pictureSide; ++y)
            for (int x = 0; x < pictureSide; ++x)
                picture.emplace_back(c.depth(x, y), 0.7f, 0.2f, 0.8f);
        const std::vector<glm::vec4> drawn = drawPicture(picture, pictureSide);
        ASSERT_EQ(drawn.size(), picture.size());
        // The texels whose four neighbours lie inside the picture.
        std::vector<glm::vec4> inner, expected;
        for (int y = 1; y + 1 < pictureSide; ++y)
            for (int x = 1; x + 1 < pictureSide; ++x)
            {
                inner.push_back(drawn[static_cast<size_t>(y * pictureSide + x)]);
                // Texture coordinates run down the picture's rows.
                const glm::vec3 n =
                    glm::normalize(glm::vec3(c.depth(x + 1, y) - c.depth(x - 1, y),
                                             c.depth(x, y - 1) - c.depth(x, y + 1), static_cast<float>(c.softFactor)));
                expected.emplace_back(0.5f * n + 0.5f, static_cast<float>(c.intensity) * 0.8f);
            }
        EXPECT_TRUE(near(inner, premultiplied(expected)));
        if (c.what == std::string("flat"))
            EXPECT_TRUE(near({drawn[24]}, premultiplied({{0.5f, 0.5f, 1.0f, 0.8f}})));
    }
}

// The overlay's block on the CPU: S under T (or T under S) by "normal",
// un-premultiplied, mixed with the input by w times the mask's red.
glm::vec4 overlayReference(const glm::vec4& i, const glm::vec4& d, float inputLevel, float modifiedLevel, bool inverted,
                           float w)
{
    if (w == 0.0f)
        return i;
    const glm::vec4 s(glm::vec3(i) * i.a * inputLevel, i.a * inputLevel);
    const glm::vec4 t(glm::vec3(d) * d.a * modifiedLevel, d.a * modifiedLevel);
    const glm::vec4 under = inverted ? t : s, over = inverted ? s : t;
    glm::vec4 r;
    if (under.a == 0.0f)
        r = over;
    else if (over.a == 0.0f)
        r = under;
    else
        r = glm::vec4(glm::vec3(over) + glm::vec3(under) * (1.0f - over.a), over.a + under.a - over.a * under.a);
    if (r.a > 0.0f)
        r = glm::vec4(glm::vec3(r) / r.a, r.a);
    return i + (r - i) * (w * w);
}

const std::vector<glm::vec4> overlayColours = {
    {0.8f, 0.4f, 0.2f, 0.5f}, {0.1f, 0.9f, 0.3f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.0f}, {0.3f, 0.6f, 0.9f, 0.25f}};

TEST_F(PixelUtilityDrawing, TheOverlayLaysItsStacksResultOverItsInput)
{
    struct Case
    {
        const char* what;
        bool memberAnswersNone;
        bool preRasterize;
        double intensity;
    };
    const Case cases[] = {{"no modifiers", false, false, 1.0},
                          {"member answering none", true, false, 1.0},
                          {"member answering none, pre-rasterized", true, true, 1.0},
                          {"half mask", false, false, 0.5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* overlay = make<kavel::OverlayLayerModifier>("OverlayLayerModifier");
        ASSERT_NE(overlay, nullptr);
        overlay->intensity.setValue(c.intensity, false);
        overlay->autoPreRasterize.setValue(false, false);
        overlay->preRasterize.setValue(c.preRasterize, true);
        overlay->preRasterizeQuality.automatic.setValue(false, false);
        overlay->preRasterizeQuality.pixelType.setValue(graphics::PixelType::hdr32Bits);
        overlay->preRasterizeQuality.samplingParameters.setFilters(false, false);
        overlay->preRasterizeQuality.samplingParameters.anisotropy.setValue(1, false);
        if (c.memberAnswersNone)
        {
            auto* none = append<CallTestModifier>(overlay->modifiers, "CallTestModifier");
            ASSERT_NE(none, nullptr);
            none->answer = CallTestModifier::answerNone;
        }
        std::vector<glm::vec4> expected;
        for (const glm::vec4& colour : overlayColours)
            expected.push_back(overlayReference(colour, colour, 1.0f, 1.0f, false, static_cast<float>(c.intensity)));
        const std::vector<glm::vec4> drawn = modifyColours(modifiers, overlayColours);
        EXPECT_TRUE(near(drawn, premultiplied(expected)));
        if (c.intensity == 1.0 && drawn.size() == overlayColours.size())
        {
            // Colours kept, alpha a (2 - a), an opaque texel unchanged.
            EXPECT_NEAR(drawn[0].a, 0.75f, 1e-5f);
            EXPECT_NEAR(drawn[1].g, 0.9f, 1e-5f);
            EXPECT_NEAR(drawn[3].a, 0.4375f, 1e-5f);
        }
        auto* block = &overlay->getOverlay();
        EXPECT_EQ(block->modifiedTexture.get(), block->inputTexture.get());
        EXPECT_EQ(block->blendingMode.get(), kavel::GraphicsStandardResources::getInstance()->getBlendingModeTechnique(
                                                 kavel::BlendingMode::normal));
    }
}

TEST_F(PixelUtilityDrawing, TheOverlayBlockBlendsByItsLevelsAndOrderAndATransparentTopChangesNothing)
{
    struct Case
    {
        const char* what;
        glm::vec4 modified;
        float inputLevel, modifiedLevel;
        bool inverted;
    };
    const Case cases[] = {{"transparent over", {0.7f, 0.2f, 0.1f, 0.0f}, 1, 1, false},
                          {"transparent under", {0.7f, 0.2f, 0.1f, 0.0f}, 1, 1, true},
                          {"colour over", {0.7f, 0.2f, 0.1f, 0.6f}, 1, 1, false},
                          {"colour under", {0.7f, 0.2f, 0.1f, 0.6f}, 1, 1, true},
                          {"levels", {0.2f, 0.3f, 0.9f, 1.0f}, 0.5f, 0.25f, false}};
    modifiertest::FloatColourTexture input(gpu(), overlayColours);
    kavel::GraphicsStandardResources* resources = kavel::GraphicsStandardResources::getInstance();
    ASSERT_NE(resources, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        modifiertest::FloatColourTexture modified(gpu(), std::vector<glm::vec4>(overlayColours.size(), c.modified));
        kavel::OverlayModifiedTexture block;
        block.inputTexture.set(&input.texture, false);
        block.maskTexture.set(&resources->fullMaskTexture, false);
        block.modifiedTexture.set(&modified.texture, false);
        block.blendingMode.set(resources->getBlendingModeTechnique(kavel::BlendingMode::normal), false);
        block.inputLevel.setValue(c.inputLevel, false);
        block.modifiedLevel.setValue(c.modifiedLevel, false);
        block.invertBlendingOrder.setValue(c.inverted, false);
        std::vector<glm::vec4> expected;
        for (const glm::vec4& colour : overlayColours)
            expected.push_back(overlayReference(colour, c.modified, c.inputLevel, c.modifiedLevel, c.inverted, 1.0f));
        const std::vector<glm::vec4> drawn = renderTexture(&block, static_cast<int>(overlayColours.size()));
        EXPECT_TRUE(near(drawn, premultiplied(expected)));
        if (c.modified.a == 0.0f)
            for (size_t i = 0; i < overlayColours.size(); ++i)
                if (overlayColours[i].a > 0.0f)
                    EXPECT_TRUE(near({drawn[i]}, premultiplied({overlayColours[i]}))) << i;
    }
}

// --- Programs ---------------------------------------------------------------------------------

using PixelUtilityShaderProgram = modifiertest::ModifierShaderProgram;

TEST_F(PixelUtilityShaderProgram, EveryUtilityBlocksProgramValidates)
{
    modifiertest::FloatColourTexture input(gpu(), {{0.5f, 0.25f, 0.75f, 1.0f}});
    kavel::SimpleCanvas canvas;
    canvas.resolution = {16.0f, 9.0f};
    for (const char* className : {"DiscardAlphaLayerModifier", "ColorSpaceConverterLayerModifier",
                                  "AlphaChokerLayerModifier", "DepthToNormalLayerModifier", "OverlayLayerModifier"})
    {
        qix::OwnedVector<kavel::LayerModifier> stack;
        kavel::LayerModifier* modifier = append(stack, className);
        ASSERT_NE(modifier, nullptr);
        modifier->intensity.setValue(0.5, false);
        validate(className, kavel::applyLayerModifiers(stack, {&input.texture, nullptr, &canvas}));
    }
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
