// The tiles modifier in the modifier stack of a 64 x 64 generator, with a
// 32 x 32 pattern generator of the tests' own: drawn against its steps on
// the CPU, and the tile size as the pattern scale measures it.

#include "Plugins/Layer/Modifier/Stylize/StylizeTestSupport.h"

#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Layer/Canvas.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using namespace stylizetest;

constexpr int canvasSide = 64;
constexpr int patternSide = 32;

// Every pixel its own colour, so that the tiles show where they read.
const Picture& layerPicture()
{
    static const Picture picture = makePicture(canvasSide, [](int x, int y) {
        return glm::vec4(0.2f + 0.8f * static_cast<float>(x) / 63.0f, static_cast<float>((x * 7 + y * 3) % 64) / 63.0f,
                         static_cast<float>(y) / 63.0f, 0.5f + 0.5f * static_cast<float>((x + y) % 3) / 2.0f);
    });
    return picture;
}

// Opaque ramps with an off-centre transparent hole: its left and right
// edges differ, and it turns visibly.
const Picture& patternPicture()
{
    static const Picture picture = makePicture(patternSide, [](int x, int y) {
        const float dx = static_cast<float>(x) - 20.0f, dy = static_cast<float>(y) - 12.0f;
        const float a = dx * dx + dy * dy < 36.0f ? 0.0f : 1.0f;
        return glm::vec4(static_cast<float>(x) / 31.0f, static_cast<float>(y) / 31.0f, 0.5f, a) * glm::vec4(a);
    });
    return picture;
}

const Picture& transparentPicture()
{
    static const Picture picture = makePicture(patternSide, [](int, int) { return glm::vec4(0.0f); });
    return picture;
}

class TilesDrawing : public StylizeDrawing
{
protected:
    void SetUp() override
    {
        StylizeDrawing::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        host = layerplugintest::makeByName<CanvasTestGenerator>("CanvasTestGenerator");
        ASSERT_NE(host.get(), nullptr);
        input = std::make_unique<NearestPicture>(gpu(), layerPicture(), canvasSide);
        host->picture = &input->texture.texture;
        tiles = append<kavel::TilesLayerModifier>(host->modifiers, "TilesLayerModifier");
        ASSERT_NE(tiles, nullptr);
        block = dynamic_cast<kavel::TilesModifiedTexture*>(tiles->getShader());
        ASSERT_NE(block, nullptr);
        const qix::Ref<PictureTestGenerator> made =
            layerplugintest::makeByName<PictureTestGenerator>("PictureTestGenerator");
        ASSERT_NE(made.get(), nullptr);
        tiles->pattern.set(made.get(), true);
        pattern = made.get();
        showPattern(patternPicture());
        ASSERT_TRUE(tiles->onPreload());
    }

    void TearDown() override
    {
        if (tiles != nullptr)
            tiles->onUnload();
        if (pattern != nullptr)
            pattern->picture = nullptr;
        patternTexture.reset();
        if (host.get() != nullptr)
        {
            host->picture = nullptr;
            host->modifiers.clear(false);
        }
        host = nullptr;
        input.reset();
        StylizeDrawing::TearDown();
    }

    void showPattern(const Picture& picture)
    {
        pattern->picture = nullptr;
        patternTexture = std::make_unique<NearestPicture>(gpu(), picture, patternSide);
        pattern->picture = &patternTexture->texture.texture;
    }

    Picture draw(kavel::Texture** result = nullptr)
    {
        kavel::Texture* out = kavel::applyLayerModifiers(host->modifiers, {host->picture, nullptr, host.get()});
        if (result != nullptr)
            *result = out;
        EXPECT_EQ(out, block);
        return out != nullptr ? renderTexture(out, canvasSide, canvasSide) : Picture();
    }

    static Picture expected(const TilesParameters& s, float intensity, const Picture& patternColours)
    {
        const Reader layer = [](const glm::vec2& p) { return readNearest(layerPicture(), canvasSide, p); };
        const Reader shown = [&](const glm::vec2& p) { return readTransparentOutside(patternColours, patternSide, p); };
        Picture out;
        for (int y = 0; y < canvasSide; ++y)
            for (int x = 0; x < canvasSide; ++x)
                out.push_back(
                    stylizetest::tiles(layer, shown, pixelCentre(x, y, canvasSide, canvasSide), s, intensity));
        return premultiplied(out);
    }

    kavel::ScaleFactorPlacement2dScale* scale() const
    {
        return dynamic_cast<kavel::ScaleFactorPlacement2dScale*>(block->patternScale.get());
    }

    qix::Ref<CanvasTestGenerator> host;
    std::unique_ptr<NearestPicture> input;
    std::unique_ptr<NearestPicture> patternTexture;
    kavel::TilesLayerModifier* tiles = nullptr;
    kavel::TilesModifiedTexture* block = nullptr;
    PictureTestGenerator* pattern = nullptr;
};

TEST_F(TilesDrawing, EachTileShowsThePatternAsTheLayerUnderItSaysAndMatchesTheReference)
{
    ASSERT_NE(scale(), nullptr);
    // A 32-pixel pattern at factor 1 on a 64-pixel canvas: half of it.
    EXPECT_EQ(scale()->getScale(), glm::vec2(0.5f));
    struct Case
    {
        const char* what;
        std::function<void(kavel::TilesModifiedTexture&, TilesParameters&)> setUp;
        float intensity = 1.0f;
        const Picture* pattern = &patternPicture();
    };
    const Case cases[] = {
        {"four tiles of the pattern times the layer at their centres", [](auto&, auto&) {}},
        {"the pure pattern without colouring",
         [](auto& b, auto& s) {
             b.colorizeMin.setValue(0.0, true);
             b.colorizeMax.setValue(0.0, true);
             s.colorizeMin = s.colorizeMax = 0.0f;
         }},
        {"each pixel by the layer there",
         [](auto& b, auto& s) {
             b.uniformTiles.setValue(false, true);
             s.uniformTiles = false;
         }},
        {"turned and enlarged, cut at the tile border",
         [](auto& b, auto& s) {
             b.angleMin.setValue(0.8, true);
             b.angleMax.setValue(1.6, true);
             b.scaleMin.setSize(1.4, 1.4, true);
             b.scaleMax.setSize(1.8, 1.6, true);
             s.angleMin = 0.8f;
             s.angleMax = 1.6f;
             s.scaleMin = glm::vec2(1.4f);
             s.scaleMax = glm::vec2(1.8f, 1.6f);
         }},
        {"turned and enlarged, into the neighbours",
         [](auto& b, auto& s) {
             b.angleMin.setValue(0.8, true);
             b.angleMax.setValue(1.6, true);
             b.scaleMin.setSize(1.4, 1.4, true);
             b.scaleMax.setSize(1.8, 1.6, true);
             b.neighborhoodOverlap.setValue(true, true);
             s.angleMin = 0.8f;
             s.angleMax = 1.6f;
             s.scaleMin = glm::vec2(1.4f);
             s.scaleMax = glm::vec2(1.8f, 1.6f);
             s.neighborhoodOverlap = true;
         }},
        {"faded by the layer",
         [](auto& b, auto& s) {
             b.opacityMin.setValue(0.2, true);
             b.opacityMax.setValue(0.9, true);
             b.colorizeMin.setValue(0.3, true);
             s.opacityMin = 0.2f;
             s.opacityMax = 0.9f;
             s.colorizeMin = 0.3f;
         }},
        {"half the mask", [](auto&, auto&) {}, 0.5f},
        {"a transparent pattern", [](auto&, auto&) {}, 1.0f, &transparentPicture()},
        {"a transparent pattern into the neighbours",
         [](auto& b, auto& s) {
             b.neighborhoodOverlap.setValue(true, true);
             s.neighborhoodOverlap = true;
         },
         1.0f, &transparentPicture()},
    };
    Picture cut;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Back to the defaults.
        const qix::Ref<kavel::TilesModifiedTexture> defaults =
            layerplugintest::makeByName<kavel::TilesModifiedTexture>("TilesModifiedTexture");
        for (const char* name : {"uniformTiles", "scaleMin", "scaleMax", "neighborhoodOverlap", "angleMin", "angleMax",
                                 "opacityMin", "opacityMax", "colorizeMin", "colorizeMax"})
            defaults->getVariableByName(name)->copyTo(*block->getVariableByName(name));
        TilesParameters s;
        s.patternScale = glm::vec2(0.5f);
        c.setUp(*block, s);
        tiles->intensity.setValue(c.intensity);
        showPattern(*c.pattern);
        const Picture drawn = draw();
        EXPECT_TRUE(near(drawn, expected(s, c.intensity, *c.pattern)));
        if (std::string(c.what) == "turned and enlarged, cut at the tile border")
            cut = drawn;
        if (std::string(c.what) == "turned and enlarged, into the neighbours")
            EXPECT_NE(drawn, cut) << "the neighbours reach in";
    }
}

TEST_F(TilesDrawing, APixelOnATileBorderBelongsToTheLargerIndex)
{
    // Tiles of 31.5 pixels: the centre of pixel 31 lies on the border.
    ASSERT_NE(scale(), nullptr);
    scale()->scaleFactor.setSize(63.0 / 64.0, 63.0 / 64.0, true);
    ASSERT_EQ(scale()->getScale(), glm::vec2(63.0f / 128.0f));
    tiles->intensity.setValue(1.0);
    TilesParameters s;
    s.patternScale = glm::vec2(63.0f / 128.0f);
    const Picture drawn = draw();
    const Picture reference = expected(s, 1.0f, patternPicture());
    EXPECT_TRUE(near(drawn, reference));
    // Pixel 31 of a row shows the second tile's left edge (red 0), not the
    // first tile's right edge.
    const glm::vec4 onBorder = drawn[static_cast<size_t>(40 * canvasSide + 31)];
    const glm::vec4 layerThere = readNearest(layerPicture(), canvasSide, glm::vec2(1.5f * 63.0f / 128.0f, 0.25f));
    EXPECT_NEAR(onBorder.r, 0.0f, 1e-6f);
    EXPECT_GT(layerThere.r, 0.0f);
}

TEST_F(TilesDrawing, ThePatternScaleAndResolutionSizeTheTilesAndTellTheModifier)
{
    ASSERT_NE(scale(), nullptr);
    const uint64_t before = tiles->getNumChanges();
    scale()->scaleFactor.setSize(0.5, 0.5, true);
    EXPECT_GT(tiles->getNumChanges(), before);
    EXPECT_EQ(scale()->getScale(), glm::vec2(0.25f));
    TilesParameters s;
    s.patternScale = glm::vec2(0.25f);
    EXPECT_TRUE(near(draw(), expected(s, 1.0f, patternPicture())));

    const uint64_t beforeResolution = tiles->getNumChanges();
    pattern->pictureResolution.width.setValue(64, true);
    pattern->pictureResolution.height.setValue(16, true);
    EXPECT_GT(tiles->getNumChanges(), beforeResolution);
    EXPECT_EQ(scale()->getScale(), glm::vec2(0.5f, 0.125f));
    s.patternScale = glm::vec2(0.5f, 0.125f);
    EXPECT_TRUE(near(draw(), expected(s, 1.0f, patternPicture())));
}

TEST_F(TilesDrawing, WithoutPatternOrPatternTextureItGivesNone)
{
    pattern->picture = nullptr;
    EXPECT_EQ(tiles->modify({host->picture, nullptr, host.get()}), nullptr);
    EXPECT_EQ(kavel::applyLayerModifiers(host->modifiers, {host->picture, nullptr, host.get()}), nullptr);
    tiles->onUnload();
    tiles->pattern.set(nullptr, true);
    pattern = nullptr;
    EXPECT_EQ(tiles->modify({host->picture, nullptr, host.get()}), nullptr);
    // The pattern scale then measures against no pattern: no canvas.
    EXPECT_EQ(tiles->getPlacementCanvas(&block->patternScale), nullptr);
    EXPECT_EQ(tiles->getCanvas(&block->patternScale), host.get());
    EXPECT_EQ(tiles->getPlacementCanvas(tiles), host.get());
}

TEST_F(TilesDrawing, TheDefaultPatternIsAWhiteToBlackRadialGradientOfThirtyTwoPixels)
{
    const qix::Ref<kavel::TilesLayerModifier> fresh =
        layerplugintest::makeByName<kavel::TilesLayerModifier>("TilesLayerModifier");
    ASSERT_NE(fresh.get(), nullptr);
    kavel::LayerGenerator* gradient = fresh->pattern.get();
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getClassName(), "RadialGradientLayerGenerator");
    EXPECT_EQ(gradient->getResolution(), glm::vec2(32.0f));
    kavel::Texture* texture = gradient->updateTexture();
    ASSERT_NE(texture, nullptr);
    const Picture drawn = renderTexture(texture, patternSide, patternSide);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(patternSide * patternSide));
    const glm::vec4 centre = drawn[static_cast<size_t>(16 * patternSide + 16)];
    const glm::vec4 corner = drawn[0];
    EXPECT_NEAR(centre.r, 1.0f, 0.1f);
    EXPECT_NEAR(centre.g, centre.b, 1e-4f);
    EXPECT_LT(corner.r, 0.1f);
    // Its resolution sizes the tiles and tells the modifier.
    auto* sized = dynamic_cast<kavel::ConfigurableResolutionLayerGenerator*>(gradient);
    ASSERT_NE(sized, nullptr);
    const uint64_t before = fresh->getNumChanges();
    sized->resolution.width.setValue(64, true);
    EXPECT_GT(fresh->getNumChanges(), before);
    EXPECT_EQ(gradient->getResolution(), glm::vec2(64.0f, 32.0f));
    fresh->onUnload();
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
