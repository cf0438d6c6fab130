#include "KavelSDK/Layer/LayerTreeTestSupport.h"

#include <KavelSDK/Layer/Canvas.h>

#include <qix/core/View.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::LayerTree;

using LayerCanvasRules = layertest::LayerTreeTest;

TEST_F(LayerCanvasRules, EachPartOfALayerMeasuresAgainstTheCanvasItsProviderGives)
{
    LayerTree tree;
    layertest::TreeTestGenerator target;
    target.resolution = {100.0f, 50.0f};
    const kavel::Canvas* rasterizer = &tree.compo->processor;
    const kavel::Canvas* empty = &kavel::EmptyCanvas::getInstance();
    const kavel::Canvas* source = tree.external->getSourceCanvas();

    // A second generator, whose placed content lies on a canvas of its own.
    kavel::SimpleCanvas placedOn;
    layertest::TreeTestGenerator placing;
    placing.placesOn = &placedOn;
    // A layer outside any composition.
    const qix::Ref<kavel::Layer> loose(new kavel::Layer());
    auto* looseRenderer = dynamic_cast<kavel::SingleLayerRenderer*>(loose->renderer.get());
    ASSERT_NE(looseRenderer, nullptr);
    auto* loosePlacement = layertest::put<layertest::TreeTestPlacement>(looseRenderer->placement);

    struct Case
    {
        const char* what;
        const qix::Object* asked;
        const kavel::Canvas* canvas;
        const kavel::Canvas* placementCanvas;
        kavel::Element* target = nullptr;
    };
    const Case cases[] = {
        {"a generator's other position", &tree.generator->position, tree.generator, empty},
        {"inside a generator's anchor: its placement canvas", &tree.generator->anchor.x, empty, empty},
        {"a placing generator's anchor", &placing.anchor.y, &placedOn, &placedOn},
        {"a placing generator's other position", &placing.position, &placing, &placedOn},
        {"inside a generator's modifier", &tree.generatorModifier->position.x, tree.generator, tree.generator},
        {"a layer's own value", &tree.layer->generator, tree.compo.get(), empty},
        {"a renderer's own value", &tree.single->opacity, rasterizer, tree.generator},
        {"inside a renderer's modifier", &tree.rendererModifier->position, tree.generator, tree.generator},
        {"inside a renderer's placement", &tree.placement->homography, rasterizer, tree.generator},
        {"a renderer placement's anchor", &tree.placement->anchor, tree.generator, tree.generator},
        {"a renderer with a target", &tree.placement->homography, &target, tree.generator, &target},
        {"a target leaves the modifiers alone", &tree.rendererModifier->position, tree.generator, tree.generator,
         &target},
        {"a renderer outside a composition", &loosePlacement->homography, empty, empty},
        {"a group's placement", &tree.groupPlacement->homography, rasterizer, rasterizer},
        {"a group placement's anchor", &tree.groupPlacement->anchor, rasterizer, rasterizer},
        {"a group's child's placement", &tree.childPlacement->homography, rasterizer, tree.groupGenerator},
        {"an inactive child's placement", &tree.inactivePlacement->anchor, tree.groupGenerator, tree.groupGenerator},
        {"inside an extractor", &tree.extractor->homography, source, source},
        {"an extractor's anchor", &tree.extractor->anchor.x, source, source},
        {"an external generator's modifier", &tree.externalModifier->position, tree.external, tree.external},
        {"a 3D renderer's anchor", &tree.renderer3d->anchor, rasterizer, tree.generator3d},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        tree.single->target.set(c.target, true);
        const kavel::Canvas* placement = nullptr;
        EXPECT_EQ(&kavel::CanvasProvider::findCanvas(c.asked, &placement), c.canvas);
        EXPECT_EQ(placement, c.placementCanvas);
    }
}

TEST_F(LayerCanvasRules, AProviderHearsOfTheObjectDirectlyBelowIt)
{
    LayerTree tree;
    // Asked directly for a nested modifier, the generator answers by the
    // vector the modifier lies in, not by the modifier.
    const qix::Object* child = nullptr;
    EXPECT_EQ(kavel::CanvasProvider::findProvider(&tree.generatorModifier->position, &child),
              static_cast<kavel::CanvasProvider*>(tree.generator));
    EXPECT_EQ(child, &tree.generator->modifiers);
    EXPECT_EQ(tree.generator->getPlacementCanvas(&tree.generator->modifiers), tree.generator);
    EXPECT_EQ(tree.generator->getPlacementCanvas(&tree.generator->position), nullptr);

    // A placement in an owned pointer asks for the pointer.
    EXPECT_EQ(tree.layer->getPlacementCanvas(&tree.layer->renderer), tree.generator);
    EXPECT_EQ(tree.layer->getPlacementCanvas(tree.single), tree.generator);
    EXPECT_EQ(tree.layer->getPlacementCanvas(&tree.layer->generator), nullptr);
    EXPECT_EQ(tree.group->getPlacementCanvas(&tree.group->placement), &tree.compo->processor);
    EXPECT_EQ(tree.group->getPlacementCanvas(&tree.group->renderers), tree.groupGenerator);

    // A position only of class Canvas2dPosition, and only the one named
    // "anchor", is the generator's anchor.
    kavel::Canvas2dPosition stray;
    stray.setOwner(tree.generator);
    kavel::SimpleCanvas placedOn;
    tree.generator->placesOn = &placedOn;
    EXPECT_EQ(tree.generator->getCanvas(&tree.generator->anchor), &placedOn);
    EXPECT_EQ(tree.generator->getCanvas(&stray), tree.generator);
    EXPECT_EQ(tree.generator->getCanvas(nullptr), tree.generator);
}

TEST_F(LayerCanvasRules, AnExternalGeneratorsSourceIsItsSourceResolutionWithoutASize)
{
    LayerTree tree;
    tree.external->sourceResolution.width.setValue(1280);
    tree.external->sourceResolution.height.setValue(720);
    const kavel::Canvas* source = tree.external->getSourceCanvas();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getResolution(), glm::vec2(1280.0f, 720.0f));
    EXPECT_EQ(source->getSize(), glm::vec2(0.0f));
    EXPECT_EQ(tree.external->getSourceCanvas(), source) << "the same canvas on every call";

    EXPECT_EQ(tree.external->getExtractorTransform().get(), tree.extractor->getTransform2d().get());
    tree.external->extractor.set(nullptr, true);
    EXPECT_EQ(tree.external->getExtractorTransform().get(), nullptr);
}

// Records, in order, which of the triggers it observes fire.
class TriggerLog : public qix::View
{
public:
    ~TriggerLog() override { unobserveAll(); }

    void watch(kavel::CanvasProvider& provider, const char* name)
    {
        names[&provider.canvasChanged] = name;
        observe(&provider.canvasChanged);
    }
    void objectChanged(qix::Object* observed, qix::Object* /*origin*/) override { fired.push_back(names[observed]); }

    std::map<qix::Object*, std::string> names;
    std::vector<std::string> fired;
};

TEST_F(LayerCanvasRules, InvalidatingAProviderReachesWhatMeasuresAgainstIt)
{
    using Fired = std::vector<std::string>;
    LayerTree tree;
    TriggerLog log;
    log.watch(*tree.compo, "compo");
    log.watch(*tree.layer, "layer");
    log.watch(*tree.generator, "generator");
    log.watch(*tree.single, "renderer");
    log.watch(*tree.placement, "placement");
    log.watch(*tree.groupLayer, "group layer");
    log.watch(*tree.group, "group");
    log.watch(*tree.groupPlacement, "group placement");
    log.watch(*tree.child, "child");
    log.watch(*tree.childPlacement, "child placement");
    log.watch(*tree.inactiveChild, "inactive child");
    log.watch(*tree.inactivePlacement, "inactive placement");
    log.watch(*tree.external, "external");
    log.watch(*tree.externalLayer, "external layer");
    log.watch(*tree.extractor, "extractor");

    struct Case
    {
        const char* what;
        kavel::CanvasProvider* invalidated;
        Fired fired;
    };
    const Case cases[] = {
        // Its own, its layer's, the renderer's (after its placement's),
        // then the provider above: the layer again.
        {"a generator", tree.generator, {"generator", "layer", "placement", "renderer", "layer"}},
        {"a single renderer", tree.single, {"placement", "renderer"}},
        {"a group, inactive children too",
         tree.group,
         {"group", "child placement", "child", "inactive placement", "inactive child"}},
        {"a placement", tree.placement, {"placement"}},
        {"a layer", tree.layer, {"layer"}},
        {"an external generator", tree.external, {"external", "external layer", "external layer"}},
        {"an extractor", tree.extractor, {"extractor"}},
        // A composition measures its layers: each of its layers, in order,
        // then its own (held by no layer, it tells no provider above).
        {"a composition", tree.compo.get(), {"layer", "group layer", "external layer", "compo"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.fired.clear();
        c.invalidated->invalidateCanvas();
        EXPECT_EQ(log.fired, c.fired);
    }
}

TEST_F(LayerCanvasRules, ARendererInvalidatedRebuildsItsPlacementAtTheNextRequest)
{
    LayerTree tree;
    juce::ignoreUnused(tree.placement->getMatrix());
    const int rebuilt = tree.placement->rebuilds;
    juce::ignoreUnused(tree.placement->getMatrix());
    EXPECT_EQ(tree.placement->rebuilds, rebuilt) << "unchanged";
    tree.single->invalidateCanvas();
    EXPECT_TRUE(tree.placement->isDirty());
    juce::ignoreUnused(tree.placement->getMatrix());
    EXPECT_EQ(tree.placement->rebuilds, rebuilt + 1);

    // Without a placement the renderer only fires.
    tree.single->placement.set(nullptr, true);
    const uint64_t fired = tree.single->canvasChanged.getCount();
    tree.single->invalidateCanvas();
    EXPECT_EQ(tree.single->canvasChanged.getCount(), fired + 1);
}

TEST_F(LayerCanvasRules, ASingleRendererFollowsTheCanvasOfItsCurrentTarget)
{
    LayerTree tree;
    layertest::TreeTestGenerator first, second;
    const auto fired = [&] { return tree.single->canvasChanged.getCount(); };

    uint64_t before = fired();
    tree.single->target.set(&first, true);
    EXPECT_EQ(fired(), before + 1) << "told at once of the new target";
    first.invalidateCanvas();
    EXPECT_EQ(fired(), before + 2);

    before = fired();
    tree.single->target.set(&second, true);
    EXPECT_EQ(fired(), before + 1);
    first.invalidateCanvas();
    EXPECT_EQ(fired(), before + 1) << "the old target is no longer followed";
    second.invalidateCanvas();
    EXPECT_EQ(fired(), before + 2);

    // A target that provides no canvas is not followed, and ends following.
    before = fired();
    qix::Ref<kavel::Element> plain(new kavel::SharedElement());
    tree.single->target.set(plain.get(), true);
    second.invalidateCanvas();
    EXPECT_EQ(fired(), before);
    EXPECT_EQ(tree.single->getCanvas(&tree.single->placement), nullptr) << "a target that is no canvas";
    tree.single->target.set(nullptr, true);
    EXPECT_EQ(tree.single->getCanvas(&tree.single->placement), &tree.compo->processor);
}

TEST_F(LayerCanvasRules, ARendererGoneOrATargetGoneLeavesTheOtherSound)
{
    LayerTree tree;
    layertest::TreeTestGenerator kept;
    {
        const qix::Ref<kavel::SingleLayerRenderer> renderer(new kavel::SingleLayerRenderer());
        renderer->target.set(&kept, true);
        EXPECT_EQ(kept.canvasChanged.getNumObservers(), 1);
    }
    EXPECT_EQ(kept.canvasChanged.getNumObservers(), 0) << "the follower goes with its renderer";
    kept.invalidateCanvas();

    {
        layertest::TreeTestGenerator gone;
        tree.single->target.set(&gone, true);
    }
    EXPECT_EQ(tree.single->target.get(), nullptr);
    tree.single->invalidateCanvas();
    EXPECT_EQ(tree.single->getCanvas(&tree.single->placement), &tree.compo->processor);
}

TEST_F(LayerCanvasRules, RenderersFollowingEachOtherAroundALoopInvalidateOnce)
{
    LayerTree tree;
    kavel::SingleLayerRenderer& a = *tree.single;
    kavel::SingleLayerRenderer& b = *tree.child;

    // A renderer targeting itself.
    uint64_t before = a.canvasChanged.getCount();
    a.target.set(&a, true);
    EXPECT_EQ(a.canvasChanged.getCount(), before + 1);
    before = a.canvasChanged.getCount();
    a.invalidateCanvas();
    EXPECT_EQ(a.canvasChanged.getCount(), before + 1);
    EXPECT_FALSE(a.isInvalidatingCanvas());

    // Two targeting each other: each once, whichever starts.
    a.target.set(&b, true);
    b.target.set(&a, true);
    for (kavel::SingleLayerRenderer* first : {&a, &b})
    {
        const uint64_t aBefore = a.canvasChanged.getCount();
        const uint64_t bBefore = b.canvasChanged.getCount();
        first->invalidateCanvas();
        EXPECT_EQ(a.canvasChanged.getCount(), aBefore + 1);
        EXPECT_EQ(b.canvasChanged.getCount(), bBefore + 1);
    }
    // The group of one of them reaches the other through it, and ends.
    const uint64_t aBefore = a.canvasChanged.getCount();
    tree.group->invalidateCanvas();
    EXPECT_EQ(a.canvasChanged.getCount(), aBefore + 1);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
