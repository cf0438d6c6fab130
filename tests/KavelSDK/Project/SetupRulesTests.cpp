// What other elements take from their setup: a processor composition's name
// from the output that shows it, the rendering qualities of composition and
// content-map rasterizers, and the root of the stage.

#include "KavelSDK/Project/ProjectTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Stage/StageVisitors.h>

#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
namespace KAVEL_TEST_UNIT
{
using kavel::ProcessorCompo;

class SetupRules : public projecttest::ProjectRootTest
{
protected:
    // Maps the output to the element through a new entry of the setup.
    static kavel::VideoOutputDeviceChoice* mapOutput(kavel::Setup& setup, const char* output, kavel::Element* element)
    {
        auto* key = make<kavel::VideoOutputDeviceChoice>("VideoOutputDeviceChoice");
        key->setValue(output, false);
        auto* value = make<qix::ObjectWeakPointer>("WeakPointer(Element)");
        value->set(element, false);
        setup.outputs.qix::ObjectMap::set(key, value, true);
        return key;
    }
};

TEST_F(SetupRules, AProcessorCompositionIsNamedAfterTheOutputThatShowsIt)
{
    const qix::Ref<kavel::Setup> setup = make<kavel::Setup>("Setup");
    auto* shown = make<ProcessorCompo>("ProcessorCompo");
    auto* other = make<ProcessorCompo>("ProcessorCompo");
    setup->compos.append(shown, false);
    setup->compos.append(other, false);
    const qix::Ref<ProcessorCompo> loose = make<ProcessorCompo>("ProcessorCompo");
    const juce::String plainName = loose->getDefaultFriendlyName();
    EXPECT_FALSE(plainName.endsWith(" Compo")) << plainName;

    kavel::VideoOutputDeviceChoice* key = mapOutput(*setup, "Window 1", &shown->processor);
    mapOutput(*setup, "Window 2", other);
    EXPECT_EQ(shown->getDefaultFriendlyName(), "Window 1 Compo");
    EXPECT_EQ(other->getDefaultFriendlyName(), plainName) << "an output of the composition itself, not its processor";
    key->setValue("Window 3", true);
    EXPECT_EQ(shown->getDefaultFriendlyName(), "Window 3 Compo");

    // The name depends on the outputs of the setup, only within one.
    struct Declared : qix::VariableDependenciesDeclarator
    {
        std::vector<qix::Object*> objects;
        void declare(qix::Object* object) override { objects.push_back(object); }
    };
    Declared inSetup;
    shown->declareFriendlyNameDependencies(inSetup);
    EXPECT_NE(std::find(inSetup.objects.begin(), inSetup.objects.end(), &setup->outputs), inSetup.objects.end());
    Declared outside;
    loose->declareFriendlyNameDependencies(outside);
    EXPECT_EQ(std::find(outside.objects.begin(), outside.objects.end(), &setup->outputs), outside.objects.end());
}

TEST_F(SetupRules, RasterizersTakeTheQualityTheirSetupGivesTheirKind)
{
    const qix::Ref<kavel::Project> project = make<kavel::Project>("Project");
    kavel::Setup& setup = project->setup;
    auto* processor = make<ProcessorCompo>("ProcessorCompo");
    setup.compos.append(processor, false);
    auto* map = make<kavel::ContentMap>("ContentMap");
    setup.contentMaps.append(map, false);
    auto* layer = make<kavel::Layer>("Layer");
    auto* content = make<kavel::Compo>("Compo");
    layer->generator.set(content, false);
    project->masterScene.renderables.append(layer, false);
    // A composition shown by a layer of the composition above.
    auto* innerLayer = make<kavel::Layer>("Layer");
    auto* inner = make<kavel::Compo>("Compo");
    innerLayer->generator.set(inner, false);
    content->renderables.append(innerLayer, false);
    const qix::Ref<kavel::Compo> loose = make<kavel::Compo>("Compo");
    const qix::Ref<kavel::ContentMap> looseMap = make<kavel::ContentMap>("ContentMap");

    struct Case
    {
        const char* name;
        const kavel::VideoRasterizer* rasterizer;
        const kavel::RenderingQuality* quality;
    };
    const Case cases[] = {
        {"a processor composition", &processor->processor, &setup.parameters.defaultProcessorQuality},
        // Before the composition above takes the setup's own at its pre-update.
        {"a composition placed in a composition", &inner->processor, &content->processor.quality},
        {"a composition of the project", &content->processor, &setup.parameters.defaultContentQuality},
        {"a content map", &map->processor, &setup.parameters.defaultContentQuality},
        {"a composition without setup", &loose->processor, nullptr},
        {"a content map without setup", &looseMap->processor, nullptr}};
    setup.parameters.defaultProcessorQuality.multiSampling.setValue(4, false);
    setup.parameters.defaultContentQuality.multiSampling.setValue(2, false);
    content->processor.quality.multiSampling.setValue(8, false);
    kavel::FrameInformation frame;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* rasterizer = const_cast<kavel::VideoRasterizer*>(c.rasterizer);
        EXPECT_EQ(rasterizer->getRenderingQuality(), c.quality);
        // An automatic quality follows the one given at each pre-update.
        ASSERT_TRUE(rasterizer->quality.automatic.getValue());
        rasterizer->preUpdate(frame);
        EXPECT_EQ(rasterizer->quality.multiSampling.getValue(),
                  c.quality != nullptr ? c.quality->multiSampling.getValue() : 1);
    }
}

TEST_F(SetupRules, TheRootStageIsTheStageOfTheSetupFound)
{
    const qix::Ref<kavel::Project> project = make<kavel::Project>("Project");
    auto* element = make<projecttest::ProjectTestStageElement>("ProjectTestStageElement");
    project->setup.stage.elements.append(element, false);
    auto* scene = make<projecttest::MasterScene3dRenderable>("MasterScene3dRenderable");
    project->masterScene.renderables.append(scene, false);
    const qix::Ref<projecttest::ProjectTestStageElement> loose =
        make<projecttest::ProjectTestStageElement>("ProjectTestStageElement");
    EXPECT_EQ(kavel::findRootStageNode(element), &project->setup.stage);
    EXPECT_EQ(kavel::findRootStageNode(scene), &project->setup.stage) << "through the project";
    EXPECT_EQ(kavel::findRootStageNode(loose.get()), nullptr);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
