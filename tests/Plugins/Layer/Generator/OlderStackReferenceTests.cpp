// An older project's rendering stack, loaded with the layer plug-in there:
// a composition item becomes a layer whose generator is the plug-in's
// reference generator to the item's document, drawn by one single-layer
// renderer.

#include "Plugins/Layer/LayerPluginTestSupport.h"

#include <Plugins/Layer/Generator/ReferenceLayerGenerator.h>

#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Project/Project.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>

#include <gtest/gtest.h>

namespace
{
namespace KAVEL_TEST_UNIT
{
class OlderRenderingStacks : public layerplugintest::LayerPluginTest
{
};

TEST_F(OlderRenderingStacks, ACompositionItemBecomesALayerOfThePluginsReferenceGenerator)
{
    const qix::Ref<kavel::Project> project = layerplugintest::makeByName<kavel::Project>("Project");
    ASSERT_NE(project.get(), nullptr);
    juce::String report;
    qix::ToStringExecutionContext context(&report);
    const qix::StatePtr state = qix::State::parse(
        context, "'Project {renderingStack = {renderables = {=> 'CompoRenderingStackItem {file = \"Q.compo\"}}}}",
        "old project");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(project->loadFromState(context, *state));

    ASSERT_EQ(project->masterScene.renderables.size(), 1);
    auto* layer = qix::Object::castTo<kavel::Layer>(project->masterScene.renderables.getElement(0));
    ASSERT_NE(layer, nullptr);
    auto* generator = qix::Object::castTo<kavel::ReferenceLayerGenerator>(layer->generator.get());
    ASSERT_NE(generator, nullptr) << report;
    EXPECT_EQ(generator->getClass(), qix::findClass("ReferenceLayerGenerator"));
    EXPECT_EQ(generator->getClass(), kavel::ReferenceLayerGenerator::getStaticClass());
    ASSERT_NE(layer->renderer.get(), nullptr);
    EXPECT_EQ(layer->renderer.get()->getClass(), kavel::SingleLayerRenderer::getStaticClass());

    // The converted address names "Q.compo" in another document.
    EXPECT_EQ(generator->getVariableByName("referencer"), &generator->referencer);
    EXPECT_TRUE(generator->referencer.address.isExternal());
    EXPECT_EQ(generator->referencer.address.file.path.getValue(), "Q.compo");
    EXPECT_FALSE(report.contains("referencer")) << report;
}
} // namespace KAVEL_TEST_UNIT
} // namespace
