// The sparkles modifier in the modifier stack of a 33 x 33 generator, its
// sprites read back from the 8-bit sprite target and compared with the
// search and emission on the CPU, and the final composite with the
// additive blend of the sprites over the layer. The layer's side is not a
// multiple of the grid's, so that every point the searches visit lies off
// the texel edges: nearest reads are then the same on both sides.

#include "Plugins/Layer/Modifier/Stylize/SparklesTestSupport.h"

#include <KavelSDK/Layer/Canvas.h>

#include <graphics/GLBufferManager.h>

#include <qix/values/SuccessStatus.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
using namespace sparklestest;
using stylizetest::makePicture;
using stylizetest::NearestPicture;
using stylizetest::readNearest;

constexpr int layerSide = 33;
constexpr float tolerance = 1.5f / 255.0f;

// Channels of whole 8-bit steps, so that sums in the target are exact.
const glm::vec4 layerColour(153.0f / 255.0f, 51.0f / 255.0f, 102.0f / 255.0f, 1.0f);

Picture uniformPicture(const glm::vec4& colour, int pictureSide = layerSide)
{
    return makePicture(pictureSide, [&](int, int) { return colour; });
}

// A grey diamond rising from a dark floor to its top at (24, 13) (rows
// from the bottom), every level 0.08 apart; the two texels along each edge
// stay dark, so that searches from the border points never move.
const Picture& hillPicture()
{
    static const Picture picture = makePicture(layerSide, [](int x, int y) {
        float v = 0.9f - 0.08f * static_cast<float>(std::abs(x - 24) + std::abs(y - 13));
        if (x < 2 || y < 2 || x > layerSide - 3 || y > layerSide - 3)
            v = 0.1f;
        v = std::max(v, 0.1f);
        return glm::vec4(v, v, v, 1.0f);
    });
    return picture;
}

class SparklesDrawing : public SparklesBed
{
protected:
    void SetUp() override
    {
        SparklesBed::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        host = layerplugintest::makeByName<stylizetest::CanvasTestGenerator>("CanvasTestGenerator");
        ASSERT_NE(host.get(), nullptr);
        host->side = glm::vec2(static_cast<float>(layerSide));
        showLayer(uniformPicture(layerColour));
        sparkles = append<kavel::SparklesLayerModifier>(host->modifiers, "SparklesLayerModifier");
        ASSERT_NE(sparkles, nullptr);
        sparkles->sprites.clear(true);
        const qix::Ref<FakeSparklesSizeVertexMask> made =
            layerplugintest::makeByName<FakeSparklesSizeVertexMask>("FakeSparklesSizeVertexMask");
        ASSERT_NE(made.get(), nullptr);
        shader().sizeFunction.set(made.get(), true);
        sizeFunction = made.get();
        setPrecision(4);
        // Sprites of 4.125 pixels, searched one texel at a time. Every
        // sprite edge then lies off the pixel centres.
        setSpriteSize(4.125);
        shader().attractionStep.setValue(1.0 / 4.125, true);
        shader().intensityThreshold.setValue(0.2, true);
        ASSERT_TRUE(sparkles->onPreload());
    }

    void TearDown() override
    {
        if (sparkles != nullptr)
            sparkles->onUnload();
        for (auto& generator : generators)
            generator->picture = nullptr;
        generators.clear();
        images.clear();
        if (host.get() != nullptr)
        {
            host->picture = nullptr;
            host->modifiers.clear(false);
        }
        host = nullptr;
        input.reset();
        maskPicture.reset();
        SparklesBed::TearDown();
    }

    kavel::SparklesGeometryShader& shader() { return sparkles->getGeometryShader(); }

    void showLayer(const Picture& picture)
    {
        host->picture = nullptr;
        shown = picture;
        input = std::make_unique<NearestPicture>(gpu(), picture, layerSide);
        host->picture = &input->texture.texture;
    }

    // A size given in pixels of the layer.
    void setSpriteSize(double pixels) { shader().size.setSize(pixels / layerSide, pixels / layerSide, true); }

    void setPrecision(int n)
    {
        sparkles->getPlane().precision.x.setValue(n, true);
        sparkles->getPlane().precision.y.setValue(n, true);
    }

    // A sprite generator of the tests' own showing one colour, appended.
    stylizetest::PictureTestGenerator* addGenerator(const glm::vec4* colour, bool active = true)
    {
        const qix::Ref<stylizetest::PictureTestGenerator> made =
            layerplugintest::makeByName<stylizetest::PictureTestGenerator>("PictureTestGenerator");
        EXPECT_NE(made.get(), nullptr);
        if (made.get() == nullptr)
            return nullptr;
        if (colour != nullptr)
        {
            images.push_back(std::make_unique<NearestPicture>(gpu(), uniformPicture(*colour, 2), 2));
            made->picture = &images.back()->texture.texture;
        }
        made->activation.setValue(active ? qix::ActivationState::active : qix::ActivationState::inactive);
        sparkles->sprites.append(made.get(), true);
        generators.push_back(made);
        return made.get();
    }

    struct Drawn
    {
        kavel::Texture* result = nullptr;
        Picture sprites;
        Picture final;
    };

    // One pass of the stack: the sprite target and the result, read back.
    Drawn draw()
    {
        Drawn d;
        d.result = kavel::applyLayerModifiers(host->modifiers, {host->picture, nullptr, host.get()});
        EXPECT_EQ(d.result, &sparkles->getFinalTexture());
        kavel::FrameBufferRenderer& target = sparkles->getSparklesRenderer();
        EXPECT_FALSE(target.outputTextures.empty());
        if (d.result == nullptr || target.outputTextures.empty())
            return d;
        d.sprites = readTarget(target);
        // Read one texel for one pixel: llvmpipe's anisotropic filtering
        // would blur even a read at the target's own size.
        target.outputTextures[0]->sampler.samplingParameters.anisotropy.setValue(1, false);
        d.final = renderTexture(d.result, layerSide, layerSide);
        return d;
    }

    // What the 8-bit sprite target holds, row by row from the bottom.
    Picture readTarget(kavel::FrameBufferRenderer& target)
    {
        Picture pixels;
        if (!target.bindFrameBuffer())
        {
            ADD_FAILURE() << "the sprite target cannot be bound";
            return pixels;
        }
        std::vector<float> raw(static_cast<size_t>(4 * layerSide * layerSide));
        gpu().getCurrentFunctions()->readPixels(0, 0, layerSide, layerSide, GL_RGBA, GL_FLOAT, raw.data());
        for (size_t k = 0; k + 3 < raw.size(); k += 4)
            pixels.emplace_back(raw[k], raw[k + 1], raw[k + 2], raw[k + 3]);
        target.endRender(-1);
        return pixels;
    }

    stylizetest::Reader layer() const
    {
        return [this](const glm::vec2& p) { return readNearest(shown, layerSide, p); };
    }

    Search search()
    {
        Search s;
        s.iterations = shader().attractionIterations.getValue();
        s.step = glm::vec2(static_cast<float>(shader().attractionStep.getValue())) * shader().size.getSize();
        s.threshold = static_cast<float>(shader().intensityThreshold.getValue());
        return s;
    }

    std::vector<Sprite> expectedSprites(const stylizetest::Reader& read, float k = 1.0f,
                                        const glm::vec4& image = glm::vec4(1.0f))
    {
        const int n = sparkles->getPlane().precision.x.getValue();
        return emit(read, gridPoints(n, n), search(), shader().size.getSize(), k, image);
    }

    // The composite of what the target holds over the layer.
    Picture expectedFinal(const Picture& sprites, float sourceLevel, const Picture* mask = nullptr) const
    {
        Picture out;
        for (size_t i = 0; i < sprites.size(); ++i)
            out.push_back(composite(sprites[i], shown[i], mask != nullptr ? (*mask)[i].r : 1.0f, sourceLevel));
        return out;
    }

    qix::Ref<stylizetest::CanvasTestGenerator> host;
    std::unique_ptr<NearestPicture> input;
    std::unique_ptr<NearestPicture> maskPicture;
    std::vector<std::unique_ptr<NearestPicture>> images;
    std::vector<qix::Ref<stylizetest::PictureTestGenerator>> generators;
    Picture shown;
    kavel::SparklesLayerModifier* sparkles = nullptr;
    FakeSparklesSizeVertexMask* sizeFunction = nullptr;
};

TEST_F(SparklesDrawing, AUniformLayerEmitsOnlyWithoutSearchAndThenOneSpriteOnEachGridPoint)
{
    EXPECT_NEAR(shader().size.getSize().x, 4.125f / 33.0f, 1e-7f);
    struct Case
    {
        int iterations;
        double threshold;
        int blots;
    };
    const Case cases[] = {{3, 0.0, 0}, {3, 0.5, 0}, {1, 0.0, 0}, {0, 0.5, 25}, {0, 1.0, 25}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.iterations << " iterations, threshold " << c.threshold);
        shader().attractionIterations.setValue(c.iterations, true);
        shader().intensityThreshold.setValue(c.threshold, true);
        const Drawn d = draw();
        const std::vector<Sprite> reference = expectedSprites(layer());
        ASSERT_EQ(reference.size(), static_cast<size_t>(c.blots));
        EXPECT_TRUE(within(d.sprites, drawSprites(reference, layerSide), tolerance));
        EXPECT_EQ(countBlots(d.sprites, layerSide), c.blots);
        EXPECT_TRUE(within(d.final, expectedFinal(d.sprites, 1.0f), tolerance));
    }
    // Without sprite generator each sprite is a quad in the layer's colour:
    // the pixels around the middle point (16.5, 16.5).
    const Drawn d = draw();
    for (const int x : {15, 16, 17})
        EXPECT_TRUE(within({d.sprites[static_cast<size_t>(16 * layerSide + x)]}, {layerColour}, tolerance)) << x;
}

TEST_F(SparklesDrawing, SpritesSitWhereTheSearchFromEachGridPointEnds)
{
    showLayer(hillPicture());
    struct Case
    {
        const char* what;
        int iterations;
        double threshold;
        int precision;
    };
    const Case cases[] = {{"ten steps", 10, 0.2, 4},
                          {"two steps stop short of the top", 2, 0.1, 4},
                          {"a finer grid", 10, 0.2, 8},
                          {"a threshold of 1 is never passed", 10, 1.0, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shader().attractionIterations.setValue(c.iterations, true);
        shader().intensityThreshold.setValue(c.threshold, true);
        setPrecision(c.precision);
        const Drawn d = draw();
        const std::vector<Sprite> reference = expectedSprites(layer());
        if (c.threshold >= 1.0)
            EXPECT_TRUE(reference.empty());
        else
            ASSERT_FALSE(reference.empty());
        EXPECT_TRUE(within(d.sprites, drawSprites(reference, layerSide), tolerance));
        EXPECT_TRUE(within(d.final, expectedFinal(d.sprites, 1.0f), tolerance));
    }
}

TEST_F(SparklesDrawing, TheSizeFunctionScalesEachSprite)
{
    shader().attractionIterations.setValue(0, true);
    for (const double k : {1.0, 0.5})
    {
        SCOPED_TRACE(k);
        sizeFunction->value.setValue(k, true);
        const Drawn d = draw();
        const std::vector<Sprite> reference = expectedSprites(layer(), static_cast<float>(k));
        EXPECT_TRUE(within(d.sprites, drawSprites(reference, layerSide), tolerance));
        // The middle row crosses the sprites of the five points of its
        // grid row, centred on 0, 8.25, 16.5, 24.75 and 33 pixels.
        int covered = 0;
        for (int x = 0; x < layerSide; ++x)
            covered += d.sprites[static_cast<size_t>(16 * layerSide + x)].a > 0.0f ? 1 : 0;
        EXPECT_EQ(covered, k == 1.0 ? 2 + 4 + 5 + 4 + 2 : 1 + 2 + 3 + 2 + 1);
    }
}

TEST_F(SparklesDrawing, WhereTheMaskIsZeroNothingIsAttractedAndTheLayerStaysAsItIs)
{
    showLayer(hillPicture());
    // The left 16 columns masked out.
    const Picture mask =
        makePicture(layerSide, [](int x, int) { return glm::vec4(x < 16 ? 0.0f : 1.0f, 0.0f, 0.0f, 1.0f); });
    maskPicture = std::make_unique<NearestPicture>(gpu(), mask, layerSide);
    auto* pictureMask = new FakeSparklesPictureMask();
    pictureMask->picture = &maskPicture->texture.texture;
    pictureMask->activation.setValue(qix::ActivationState::active);
    sparkles->masks.append(pictureMask, true);
    sparkles->getFinalTexture().sourceLevel.setValue(0.5, true);
    const stylizetest::Reader masked = [&](const glm::vec2& p) {
        glm::vec4 c = readNearest(shown, layerSide, p);
        c.a *= readNearest(mask, layerSide, p).r;
        return c;
    };
    for (const int iterations : {10, 0})
    {
        SCOPED_TRACE(iterations);
        shader().attractionIterations.setValue(iterations, true);
        const Drawn d = draw();
        const std::vector<Sprite> reference = expectedSprites(masked);
        ASSERT_FALSE(reference.empty());
        for (const Sprite& s : reference)
            if (iterations > 0)
                EXPECT_GE(s.centre.x, 0.5f) << "no point of the masked half emits";
        EXPECT_TRUE(within(d.sprites, drawSprites(reference, layerSide), tolerance));
        EXPECT_TRUE(within(d.final, expectedFinal(d.sprites, 0.5f, &mask), tolerance));
        // Left of the sprites that reach across the edge, the layer as it is.
        for (int y = 0; y < layerSide; ++y)
            for (int x = 0; x < 14; ++x)
            {
                const size_t i = static_cast<size_t>(y * layerSide + x);
                ASSERT_TRUE(within({d.final[i]}, {shown[i]}, 1e-4f)) << x << ", " << y;
            }
    }
}

TEST_F(SparklesDrawing, TheSourceLevelFadesTheLayerUnderTheSpritesAndOverlapsAddUpToTheClamp)
{
    shader().attractionIterations.setValue(0, true);
    struct Case
    {
        double sourceLevel;
        double size;
    };
    // Sprites of 11.125 pixels overlap their neighbours, 8.25 pixels away.
    for (const Case c : {Case{0.0, 4.125}, Case{1.0, 4.125}, Case{0.0, 11.125}, Case{1.0, 11.125}})
    {
        SCOPED_TRACE(testing::Message() << "source level " << c.sourceLevel << ", sprites of " << c.size);
        sparkles->getFinalTexture().sourceLevel.setValue(c.sourceLevel, true);
        setSpriteSize(c.size);
        const Drawn d = draw();
        EXPECT_TRUE(within(d.sprites, drawSprites(expectedSprites(layer()), layerSide), tolerance));
        const Picture expected = expectedFinal(d.sprites, static_cast<float>(c.sourceLevel));
        EXPECT_TRUE(within(d.final, expected, tolerance));
        if (c.sourceLevel == 0.0)
            EXPECT_TRUE(within(d.final, d.sprites, tolerance)) << "the sprites alone";
        if (c.size > 5.0)
        {
            // Where the sprites of 16.5 and 8.25 overlap on the middle row:
            // 0.6 twice is clamped, 0.2 twice is 0.4.
            const glm::vec4 both = d.sprites[static_cast<size_t>(16 * layerSide + 12)];
            EXPECT_NEAR(both.r, 1.0f, tolerance);
            EXPECT_NEAR(both.g, 0.4f, tolerance);
            EXPECT_NEAR(both.b, 0.8f, tolerance);
        }
    }
}

TEST_F(SparklesDrawing, OnlyTheFirstActiveSpriteGeneratorWithAPictureIsSeen)
{
    shader().attractionIterations.setValue(0, true);
    const glm::vec4 hidden(1.0f, 0.0f, 1.0f, 1.0f);
    const glm::vec4 first(0.5f, 1.0f, 0.25f, 1.0f);
    const glm::vec4 second(0.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_NE(addGenerator(&hidden, false), nullptr);
    ASSERT_NE(addGenerator(nullptr), nullptr);
    stylizetest::PictureTestGenerator* seen = addGenerator(&first);
    ASSERT_NE(seen, nullptr);
    ASSERT_NE(addGenerator(&second), nullptr);
    Drawn d = draw();
    EXPECT_TRUE(within(d.sprites, drawSprites(expectedSprites(layer(), 1.0f, first), layerSide), tolerance));
    EXPECT_EQ(sparkles->getFragmentShader().textures.size(), 2);
    // Without it the next one shows.
    seen->activation.setValue(qix::ActivationState::inactive);
    d = draw();
    EXPECT_TRUE(within(d.sprites, drawSprites(expectedSprites(layer(), 1.0f, second), layerSide), tolerance));
    EXPECT_EQ(sparkles->getFragmentShader().textures.size(), 1);
}

TEST_F(SparklesDrawing, ANewPrecisionRebuildsTheGridAndTheChangeCountIsTheFrameNumber)
{
    shader().attractionIterations.setValue(0, true);
    setSpriteSize(2.125);
    EXPECT_EQ(countBlots(draw().sprites, layerSide), 25);
    const uint64_t before = sparkles->getNumChanges();
    setPrecision(8);
    EXPECT_GT(sparkles->getNumChanges(), before) << "the modifier hears of it";
    const Drawn d = draw();
    EXPECT_EQ(countBlots(d.sprites, layerSide), 81);
    EXPECT_TRUE(within(d.sprites, drawSprites(expectedSprites(layer()), layerSide), tolerance));
    EXPECT_EQ(sparkles->getChangeCount(), static_cast<uint64_t>(sparkles->getCurrentFrameNumber()));
}

TEST_F(SparklesDrawing, UnloadingGivesTheGridsBuffersBackAndAReloadDrawsTheSame)
{
    shader().attractionIterations.setValue(0, true);
    const Drawn before = draw();
    ASSERT_EQ(countBlots(before.sprites, layerSide), 25);
    graphics::GLBufferManager& buffers = gpu().getBufferManager();
    const size_t drawn = buffers.getNumBuffers();
    sparkles->onUnload();
    EXPECT_LT(buffers.getNumBuffers(), drawn);
    ASSERT_TRUE(sparkles->onPreload());
    const Drawn after = draw();
    EXPECT_EQ(after.sprites, before.sprites);
    EXPECT_EQ(after.final, before.final);
    EXPECT_EQ(buffers.getNumBuffers(), drawn);
}

TEST_F(SparklesDrawing, WithoutInputCanvasOrTargetItGivesNoneAndAFailedDrawLeavesTheTargetClear)
{
    EXPECT_EQ(sparkles->modify({nullptr, nullptr, host.get()}), nullptr);
    EXPECT_EQ(sparkles->modify({host->picture, nullptr, nullptr}), nullptr);
    kavel::SimpleCanvas empty;
    EXPECT_EQ(sparkles->modify({host->picture, nullptr, &empty}), nullptr) << "a target of no size";

    shader().attractionIterations.setValue(0, true);
    ASSERT_EQ(countBlots(draw().sprites, layerSide), 25);
    // No size function: no program for the sprites, the target is cleared.
    shader().sizeFunction.set(nullptr, true);
    sizeFunction = nullptr;
    const Drawn d = draw();
    EXPECT_EQ(countBlots(d.sprites, layerSide), 0);
    EXPECT_TRUE(within(d.final, expectedFinal(d.sprites, 1.0f), tolerance));
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
