// Layers drawn on the rendering service: pictures read back from a frame
// buffer, the helpers a draw collects, the content preview, and how a
// layer whose renderer cannot draw in a 3D pass shows a composition.

#include "KavelSDK/Layer/LayerTestSupport.h"

#include <KavelSDK/Engine/Engine.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Texture/Texture.h>

#include <graphics/GLBufferManager.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::append;
using layertest::put;
using layertest::Rgba;

using LayerRendering = layertest::LayerTest;

// The layer's renderer made a 3D one whose plane fills the clip square: 64
// pixels of 31.25 mm, a plane of 2 m, the whole clip square of an identity
// camera once the default placement stands it upright.
kavel::Single3dLayerRenderer* putClipFillingRenderer3d(kavel::Layer& layer)
{
    auto* renderer3d = put<kavel::Single3dLayerRenderer>(layer.renderer);
    renderer3d->texturePlacement.set(nullptr, false);
    renderer3d->pitch.setSize(31.25, 31.25, false);
    return renderer3d;
}

TEST_F(LayerRendering, AFlatLayerCoversTheTargetAtTheProductOfItsOpacitiesClampedToOne)
{
    struct Case
    {
        const char* name;
        double groupOpacity; // < 0: no group
        double singleOpacity;
        Rgba expected;
        int tolerance;
    };
    const Case cases[] = {
        {"opaque", -1.0, 1.0, {255, 0, 0, 255}, 0},
        {"half", -1.0, 0.5, {128, 0, 0, 128}, 1},
        {"half of half", 0.5, 0.5, {64, 0, 0, 64}, 1},
        {"three times", -1.0, 3.0, {255, 0, 0, 255}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::SingleLayerRenderer* drawing = nullptr;
        if (c.groupOpacity < 0.0)
        {
            drawing = put<kavel::SingleLayerRenderer>(layer->renderer);
            drawing->placement.set(nullptr, false);
        }
        else
        {
            auto* group = put<kavel::GroupLayerRenderer>(layer->renderer);
            group->placement.set(nullptr, false);
            group->opacity.setValue(c.groupOpacity, false);
            drawing = append<kavel::SingleLayerRenderer>(group->renderers);
            drawing->placement.set(nullptr, false);
        }
        drawing->opacity.setValue(c.singleOpacity, false);
        EXPECT_TRUE(allPixelsNear(renderLayer(), c.expected, c.tolerance));
    }
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(LayerRendering, A3dRendererDrawsItsPlaneThroughTheInterpretersGeometryDraw)
{
    putClipFillingRenderer3d(*layer);
    const std::vector<Rgba> pixels = renderLayer();
    EXPECT_EQ(at(pixels, side / 2, side / 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(pixels, 2, 2), (Rgba{255, 0, 0, 255}));

    interpreter.draws3d = false;
    EXPECT_TRUE(allPixelsNear(renderLayer(), {0, 0, 0, 0}, 0));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(LayerRendering, Unloading3dRendererGivesItsPlanesBuffersBack)
{
    kavel::Single3dLayerRenderer* renderer3d = putClipFillingRenderer3d(*layer);
    const std::vector<Rgba> before = renderLayer();
    ASSERT_EQ(at(before, side / 2, side / 2), (Rgba{255, 0, 0, 255}));
    graphics::GLBufferManager& buffers = gpu().getBufferManager();
    const size_t drawn = buffers.getNumBuffers();
    if (!renderer3d->isLoaded())
        renderer3d->preload(renderer3d->getEngine());
    ASSERT_TRUE(renderer3d->isLoaded());
    renderer3d->unload(false);
    EXPECT_LT(buffers.getNumBuffers(), drawn);
    // Drawn again, it uploads them again: the same picture, as many buffers.
    ASSERT_TRUE(renderer3d->activate());
    EXPECT_EQ(renderLayer(), before);
    EXPECT_EQ(buffers.getNumBuffers(), drawn);
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(LayerRendering, ADrawCarriesTheRendererTheLayerTheGeneratorAndTheActiveModifiersAsHelpers)
{
    program->rendering()->setCollectHelpers(true);
    auto* rendererModifier = append<layertest::PipelineModifier>(single->modifiers);
    auto* mask = append<layertest::PipelineMask>(rendererModifier->masks);
    append<layertest::PipelineModifier>(single->modifiers)->setActivation(qix::ActivationState::inactive);
    auto* generatorModifier = append<layertest::PipelineModifier>(generator->modifiers);

    layertest::LayerRecordingRenderer renderer;
    layer->render3d(renderer, interpreter);
    std::vector<const qix::Object*> carried;
    for (const kavel::HelperRecord& record : single->getOutputTexture().getHelpers())
        carried.push_back(record.element.get());
    EXPECT_EQ(carried, (std::vector<const qix::Object*>{generatorModifier, mask, rendererModifier, generator,
                                                        generatorModifier}));
    EXPECT_EQ(renderer.helpers, juce::StringArray({"SingleLayerRenderer at (0,0,0)", "Layer at (0,0,0)"}));

    // The placed texture: through the standard resources, at the product of
    // the opacities, the renderer among its helpers.
    single->opacity.setValue(0.5, false);
    kavel::Texture* placed = single->getPlacedTexture(renderer, &generator->picture, 0.5);
    auto* withOpacity = dynamic_cast<kavel::HelpersTextureWithOpacity*>(placed);
    ASSERT_NE(withOpacity, nullptr);
    EXPECT_EQ(placed, &renderer.getStandardResources()->textureWithOpacity);
    EXPECT_DOUBLE_EQ(withOpacity->opacity.getValue(), 0.25);
    EXPECT_EQ(withOpacity->getHelpers().back().element.get(), single);

    // A generator without a picture this frame: no draw, no helper.
    generator->withPicture = false;
    renderer.helpers.clear();
    interpreter.layersDrawn = 0;
    layer->render3d(renderer, interpreter);
    EXPECT_EQ(interpreter.layersDrawn, 0);
    EXPECT_TRUE(renderer.helpers.isEmpty());
    program->rendering()->setCollectHelpers(false);
}

TEST_F(LayerRendering, TheContentPreviewDrawsThePictureThroughThePlacementWithoutBlendingOrEffects)
{
    single->blendingMode.setValue(kavel::BlendingMode::multiply);
    single->opacity.setValue(0.25, false);
    juce::StringArray effectCalls;
    append<layertest::RecordingEffect>(single->effects)->calls = &effectCalls;

    EXPECT_TRUE(allPixelsNear(renderFrame([&](kavel::GraphicsRenderer& r) { single->renderExtraHelpers(r); }),
                              {255, 0, 0, 255}, 0));
    EXPECT_TRUE(effectCalls.isEmpty());

    // Through a placement on the left half.
    auto* placement = put<layertest::TreeTestPlacement>(single->placement);
    placement->homography.setMatrix(glm::mat3(0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    const std::vector<Rgba> pixels = renderFrame([&](kavel::GraphicsRenderer& r) { single->renderExtraHelpers(r); });
    EXPECT_EQ(at(pixels, side / 4, side / 2), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(at(pixels, 3 * side / 4, side / 2), (Rgba{0, 0, 0, 0}));
    EXPECT_TRUE(reportedStartingWith("error").empty());
}

TEST_F(LayerRendering, WhereFlatLayersCannotDrawAComposedGeneratorRendersItsSceneInsideItsTiming)
{
    kavel::Engine* engine = layer->getEngine();
    ASSERT_NE(engine, nullptr);
    engine->configuration.general.profile.setValue(true, false);
    interpreter.drawsFlat = false;
    layertest::LayerRecordingRenderer renderer;

    // Any other generator: nothing.
    layer->render3d(renderer, interpreter);
    EXPECT_TRUE(renderer.passCalls.isEmpty());
    EXPECT_TRUE(renderer.helpers.isEmpty());

    auto* nested = put<kavel::Compo>(layer->generator);
    append<layertest::CompoTimingProbe>(nested->renderables);
    layer->render3d(renderer, interpreter);
    EXPECT_EQ(renderer.passCalls,
              juce::StringArray({"enterCamera", "leaveCamera", "probe inside the composition's timing"}));
    EXPECT_EQ(nested->getTimingDepth(), 0);

    // A pass that does not render compositions in 3D draws the layer flat.
    interpreter.compositionsIn3d = false;
    renderer.passCalls.clear();
    layer->render3d(renderer, interpreter);
    EXPECT_FALSE(renderer.passCalls.contains("probe inside the composition's timing"));
    engine->configuration.general.profile.setValue(false, false);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
