#include "KavelSDK/Layer/LayerTreeTestSupport.h"

#include <KavelSDK/Layer/ResolutionSource.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using namespace layertest;

using ResolutionSource = LayerTreeTest;

TEST_F(ResolutionSource, EachKindOfParentGivesItsSourceAndName)
{
    LayerTree tree;

    // No parent element: an output device above, or nothing.
    TreeTestOutput output;
    qix::Real underOutput, orphan;
    underOutput.setOwner(&output);

    // A shared element stands for the element holding it.
    TreeTestGenerator sharing;
    const qix::Ref<kavel::SharedElement> shared(new kavel::SharedElement());
    shared->setOwner(&sharing.modifiers);
    const qix::Ref<kavel::SharedElement> loneShared(new kavel::SharedElement());

    // A surface component stands for its node renderer.
    TreeTestNodeRenderer nodeRenderer;
    auto* component = put<TreeTestSurfaceComponent>(nodeRenderer.component);
    const qix::Ref<TreeTestSurfaceComponent> looseComponent(new TreeTestSurfaceComponent());

    // Modifiers, nested, under a generator, a content map, a renderer.
    auto* nested = append<TreeTestModifier>(tree.generatorModifier->inner);
    TreeTestContentMap contentMap;
    contentMap.processor.resolution.width.setValue(300);
    auto* mapModifier = append<TreeTestModifier>(contentMap.modifiers);
    auto* mapNested = append<TreeTestModifier>(mapModifier->inner);
    const qix::Ref<kavel::Layer> noGenerator(new kavel::Layer());
    auto* bareRenderer = dynamic_cast<kavel::SingleLayerRenderer*>(noGenerator->renderer.get());
    ASSERT_NE(bareRenderer, nullptr);
    auto* bareModifier = append<TreeTestModifier>(bareRenderer->modifiers);

    // Layers outside a composition, drawn into scene targets.
    TreeTestSceneTarget first, second;
    TreeTestLayer oneTarget, twoTargets, noTarget;
    oneTarget.sceneTargets = {&first};
    twoTargets.sceneTargets = {&first, &second};

    const qix::Ref<TreeTestPlacement> placement(new TreeTestPlacement());

    // A value owned by the object, gone before it.
    std::vector<qix::Ref<qix::Real>> values;
    const auto owned = [&values](qix::Object& owner) {
        values.emplace_back(new qix::Real());
        values.back()->setOwner(&owner);
        return values.back().get();
    };
    struct Case
    {
        const char* what;
        const qix::Object* asked;
        const kavel::Canvas* source;
        const char* name;
    };
    const Case cases[] = {
        {"under an output device", &underOutput, &output, "Device"},
        {"under nothing", &orphan, nullptr, ""},
        {"in a shared element", owned(*shared), &sharing, "Parent"},
        {"in a shared element held by nothing", owned(*loneShared), nullptr, ""},
        {"in a surface component", owned(*component), &nodeRenderer, "Parent"},
        {"in a surface component of no node renderer", owned(*looseComponent), nullptr, ""},
        {"in a generator's modifier", owned(*tree.generatorModifier), tree.generator, "Parent"},
        {"in a modifier nested in a generator's", owned(*nested), tree.generator, "Parent"},
        {"in a content map's nested modifier", owned(*mapNested), &contentMap.processor, "Content Map"},
        {"in a renderer's modifier", owned(*tree.rendererModifier), tree.generator, "Layer Generator"},
        {"in a renderer's modifier of a layer without generator", owned(*bareModifier), nullptr, ""},
        {"in a content map", owned(contentMap), &contentMap.processor, "Content Map"},
        {"in a canvas element", owned(*tree.generator), tree.generator, "Parent"},
        {"in a layer in a composition", owned(*tree.layer), tree.compo.get(), "Parent Compo"},
        {"in a layer with one scene target", owned(oneTarget), &first, "Scene Target"},
        {"in a layer with two scene targets", owned(twoTargets), nullptr, ""},
        {"in a layer with no scene target", owned(noTarget), nullptr, ""},
        {"in a placement", owned(*placement), nullptr, ""},
        {"in a renderer", owned(*tree.single), nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        juce::String name = "stale";
        EXPECT_EQ(kavel::findResolutionSource(c.asked, name), c.source);
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(ResolutionSource, AModifierAsksFromAboveItsWholeStack)
{
    LayerTree tree;
    auto* nested = append<TreeTestModifier>(tree.rendererModifier->inner);
    juce::String name;
    EXPECT_EQ(kavel::findModifierResolutionSource(nested, name), tree.generator);
    EXPECT_EQ(name, "Layer Generator");
    EXPECT_EQ(kavel::findModifierResolutionSource(nullptr, name), nullptr);
    EXPECT_EQ(name, "");
    const qix::Ref<TreeTestModifier> loose(new TreeTestModifier());
    EXPECT_EQ(kavel::findModifierResolutionSource(loose.get(), name), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
