// Compositions drawn on the rendering service: their pictures read back
// through their texture, the frame stamp that spares a render, and what a
// composition shows when it has nothing to render.

#include "KavelSDK/Layer/CompoTestSupport.h"

#include <KavelSDK/Graphics/BlendingMode.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::put;
using layertest::Rgba;

using layertest::DrawCounter;

using CompoRendering = layertest::CompoTest;

TEST_F(CompoRendering, ACompositionShowsItsLayersOverItsBackground)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        Rgba expected;
        int tolerance;
    };
    const auto nestRed = [this] {
        auto* nested = put<kavel::Compo>(layer->generator);
        nested->background.setValue(1.0, 0.0, 0.0, 1.0);
    };
    const Case cases[] = {
        {"a nested composition of a red background", nestRed, {255, 0, 0, 255}, 0},
        {"the same at half opacity",
         [&] {
             nestRed();
             single->opacity.setValue(0.5, true);
         },
         {128, 0, 0, 128},
         1},
        {"an empty composition: its background",
         [&] {
             compo->renderables.clear(true);
             compo->background.setValue(0.0, 0.0, 1.0, 1.0);
         },
         {0, 0, 255, 255},
         0},
        {"without alpha layer: opaque over a transparent background",
         [&] {
             compo->renderables.clear(true);
             compo->background.setValue(0.0, 1.0, 0.0, 0.0);
             compo->processor.alphaLayer.setValue(false, true);
         },
         {0, 255, 0, 255},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        remake();
        ASSERT_FALSE(HasFatalFailure());
        c.arrange();
        step();
        EXPECT_TRUE(allPixelsNear(readCompo(), c.expected, c.tolerance));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(CompoRendering, AQuarterSizedLayerFillsTheTopLeftQuadrant)
{
    // Half the size, from the top-left corner of the target.
    auto* placement = put<layertest::TreeTestPlacement>(single->placement);
    placement->homography.setMatrix(glm::mat3(0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f));
    step();
    const std::vector<Rgba> pixels = readCompo();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(side * side));
    for (const auto& [x, y, expected] :
         std::vector<std::tuple<int, int, Rgba>>{{side / 4, side / 4, {255, 0, 0, 255}},
                                                 {3 * side / 4, side / 4, {0, 0, 0, 0}},
                                                 {side / 4, 3 * side / 4, {0, 0, 0, 0}},
                                                 {3 * side / 4, 3 * side / 4, {0, 0, 0, 0}}})
        EXPECT_EQ(at(pixels, x, y), expected) << x << ", " << y;
}

TEST_F(CompoRendering, AnUnchangedStampSparesTheRenderAndAChangedMemberRendersAgain)
{
    auto* counter = new DrawCounter();
    compo->renderables.append(counter, true);
    step();
    ASSERT_NE(compo->updateTexture(), nullptr);
    EXPECT_EQ(counter->renders, 1);
    step();
    ASSERT_NE(compo->updateTexture(), nullptr);
    EXPECT_EQ(counter->renders, 1) << "nothing changed";
    EXPECT_TRUE(allPixelsNear(readCompo(), {255, 0, 0, 255}, 0)) << "the picture stays";

    compo->background.setValue(0.0, 0.0, 1.0, 1.0);
    step();
    ASSERT_NE(compo->updateTexture(), nullptr);
    EXPECT_EQ(counter->renders, 2);
}

TEST_F(CompoRendering, WithoutPreloadNoPictureAndWithEveryRenderableInactiveItsBackground)
{
    const qix::Ref<kavel::Compo> loose(new kavel::Compo());
    EXPECT_EQ(loose->getTexture(), nullptr);

    compo->background.setValue(0.0, 0.0, 1.0, 1.0);
    layer->setActivation(qix::ActivationState::inactive);
    step();
    EXPECT_TRUE(allPixelsNear(readCompo(), {0, 0, 255, 255}, 0));
}

TEST_F(CompoRendering, ALayerInPassThroughModeIsLeftOutWithOneWarningAndTheOthersDraw)
{
    // Under a blue layer of the whole target, a red one in pass-through.
    auto* blue = new kavel::Layer();
    compo->renderables.insert(0, blue, true, false);
    auto* blueGenerator = put<layertest::PipelineUniformGenerator>(blue->generator);
    blueGenerator->resolution = {static_cast<float>(side), static_cast<float>(side)};
    blueGenerator->picture.color.setValue(0.0, 0.0, 1.0, 1.0);
    auto* blueRenderer = put<kavel::SingleLayerRenderer>(blue->renderer);
    blueRenderer->placement.set(nullptr, false);
    single->blendingMode.setValue(kavel::BlendingMode::passThrough);
    for (int frame = 0; frame < 3; ++frame)
    {
        compo->background.setValue(0.0, 0.0, 0.0, frame * 0.1);
        step();
        EXPECT_TRUE(allPixelsNear(readCompo(), {0, 0, 255, 255}, 0));
    }
    EXPECT_EQ(reportedStartingWith("warning").size(), 1u);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
