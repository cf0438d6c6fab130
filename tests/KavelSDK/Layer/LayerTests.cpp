// Layers without a rendering service: what they show as their own, where
// their tools go, how older layers load, their validity, the changes of
// their generator, new layers placed in pixels, their visits and a
// composition's part in the pre-pass and in its renderable scene.

#include "KavelSDK/Element/VisitorTestSupport.h"
#include "KavelSDK/Layer/LayerTestSupport.h"

#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Renderable/RenderablePrePassElementVisitor.h>

#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/core/View.h>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::append;
using layertest::LayerTestTool;
using layertest::PipelineModifier;
using layertest::PipelineUniformGenerator;
using layertest::put;

class Layers : public layertest::LayerClassesTest
{
protected:
    void SetUp() override
    {
        LayerClassesTest::SetUp();
        compo = new kavel::Compo();
        compo->label.setValue("compo", false);
        layer = append<kavel::Layer>(compo->renderables);
        layer->label.setValue("layer", false);
        generator = put<PipelineUniformGenerator>(layer->generator);
    }

    // What the registries made goes before they do.
    void TearDown() override
    {
        compo = nullptr;
        LayerClassesTest::TearDown();
    }

    // A layer loaded from its stored text, with or without a renderer before.
    static qix::Ref<kavel::Layer> load(const char* text, bool withRenderer = true)
    {
        qix::ExecutionContext context;
        const qix::StatePtr state = qix::State::parse(context, text, "test");
        EXPECT_NE(state, nullptr) << text;
        const qix::Ref<kavel::Layer> loaded(new kavel::Layer());
        if (!withRenderer)
            loaded->renderer.set(nullptr, false);
        if (state != nullptr)
            loaded->loadFromState(context, *state);
        return loaded;
    }

    qix::Ref<kavel::Compo> compo;
    kavel::Layer* layer = nullptr;
    PipelineUniformGenerator* generator = nullptr;
};

TEST_F(Layers, TheRenderersOpacityAndTheGeneratorsModifiersShowAsTheLayersOwn)
{
    auto* single = qix::Object::castTo<kavel::SingleLayerRenderer>(layer->renderer.get());
    ASSERT_NE(single, nullptr) << "a new layer has a single renderer";
    EXPECT_EQ(layer->getVariableByName("opacity"), &single->opacity);
    EXPECT_EQ(layer->getIntensityVariable(), &single->opacity);
    EXPECT_EQ(layer->getVariableByName("modifiers"), &generator->modifiers);
    EXPECT_EQ(layer->getVariableByName("label"), &layer->label);
    EXPECT_EQ(layer->getContentElement(), generator);
    EXPECT_EQ(layer->getTypeColour(), kavel::getLayerTypeColour());
    EXPECT_EQ(single->getTypeColour(), kavel::getLayerTypeColour());
    EXPECT_FALSE(layer->isVariableVisible(&layer->tools));
    EXPECT_TRUE(layer->isVariableVisible(&layer->generator));

    layer->renderer.set(nullptr, false);
    layer->generator.set(nullptr, false);
    EXPECT_EQ(layer->getVariableByName("opacity"), nullptr) << "not the layer's own";
    EXPECT_EQ(layer->getIntensityVariable(), nullptr);
    EXPECT_EQ(layer->getVariableByName("modifiers"), nullptr);
    EXPECT_EQ(layer->getContentElement(), nullptr);
    EXPECT_FALSE(layer->writesDepth());

    auto* renderer3d = new kavel::Single3dLayerRenderer();
    layer->setRenderer(renderer3d);
    EXPECT_EQ(layer->renderer.get(), renderer3d);
    EXPECT_TRUE(layer->writesDepth());
}

TEST_F(Layers, ToolsAddedToTheLayerMoveToTheGeneratorLastFirst)
{
    auto* first = new LayerTestTool();
    auto* second = new LayerTestTool();
    layer->tools.append(first, false);
    layer->tools.append(second, false);
    layer->tools.changed();
    EXPECT_EQ(layer->tools.size(), 0);
    ASSERT_EQ(generator->tools.size(), 2);
    EXPECT_EQ(generator->tools[0], second);
    EXPECT_EQ(generator->tools[1], first);
    EXPECT_EQ(first->getParentElement(), generator);

    // Without a generator they stay.
    layer->generator.set(nullptr, true);
    append<LayerTestTool>(layer->tools);
    EXPECT_EQ(layer->tools.size(), 1);
}

TEST_F(Layers, OlderLayersLoadTheirOpacityRenderersAndToolsIntoTheNewShape)
{
    {
        SCOPED_TRACE("opacity over the renderer's");
        const char* cases[][2] = {
            {"'Layer {renderer = => 'SingleLayerRenderer {opacity = 1.0}, opacity = 0.5}", "0.5"},
            {"'Layer {opacity = 2.0, renderer = => 'SingleLayerRenderer {opacity = 0.8}}", "1"},
            {"'Layer {renderer = => 'SingleLayerRenderer {opacity = 0.8}, opacity = 0.0}", "0"},
            {"'Layer {renderer = => 'SingleLayerRenderer {opacity = 0.8}, opacity = \"half\"}", "0.8"},
            {"'Layer {renderer = => 'SingleLayerRenderer {opacity = 0.8}}", "0.8"},
        };
        for (const auto& c : cases)
        {
            const qix::Ref<kavel::Layer> loaded = load(c[0]);
            ASSERT_NE(loaded->renderer.get(), nullptr);
            EXPECT_EQ(juce::String(loaded->renderer.get()->opacity.getValue()), c[1]) << c[0];
        }
        // Without a renderer the stored opacity goes.
        const qix::Ref<kavel::Layer> bare = load("'Layer {opacity = 0.5}", false);
        EXPECT_EQ(bare->renderer.get(), nullptr);
    }
    {
        SCOPED_TRACE("a list of two renderers");
        const qix::Ref<kavel::Layer> loaded =
            load("'Layer {renderers = {=> 'SingleLayerRenderer {opacity = 0.25}, => 'Single3dLayerRenderer void}}");
        auto* group = qix::Object::castTo<kavel::GroupLayerRenderer>(loaded->renderer.get());
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->renderers.size(), 2);
        EXPECT_DOUBLE_EQ(group->renderers[0]->opacity.getValue(), 0.25);
        EXPECT_NE(qix::Object::castTo<kavel::Single3dLayerRenderer>(group->renderers[1]), nullptr);
    }
    {
        SCOPED_TRACE("a list of one renderer with modifiers");
        const qix::Ref<kavel::Layer> loaded = load(
            "'Layer {generator = => 'UniformLayerGenerator {modifiers = {=> 'PipelineModifier {label = \"own\"}}}, "
            "renderers = {=> 'SingleLayerRenderer {opacity = 0.5, modifiers = {=> 'PipelineModifier {label = "
            "\"a\"}, => 'PipelineModifier {label = \"b\"}}}}}");
        auto* single = qix::Object::castTo<kavel::SingleLayerRenderer>(loaded->renderer.get());
        ASSERT_NE(single, nullptr);
        EXPECT_DOUBLE_EQ(single->opacity.getValue(), 0.5);
        EXPECT_EQ(single->modifiers.size(), 0);
        kavel::LayerGenerator* loadedGenerator = loaded->generator.get();
        ASSERT_NE(loadedGenerator, nullptr);
        std::vector<juce::String> labels;
        for (int i = 0; i < loadedGenerator->modifiers.size(); ++i)
            labels.push_back(loadedGenerator->modifiers[i]->label.getValue());
        EXPECT_EQ(labels, (std::vector<juce::String>{"own", "a", "b"}));
        EXPECT_EQ(loadedGenerator->modifiers[2]->getOwner(), &loadedGenerator->modifiers);
    }
    {
        SCOPED_TRACE("tools");
        const qix::Ref<kavel::Layer> loaded = load("'Layer {tools = {=> 'LayerTestTool {label = \"t1\"}, "
                                                   "=> 'LayerTestTool {label = \"t2\"}}, "
                                                   "generator = => 'UniformLayerGenerator void}");
        EXPECT_EQ(loaded->tools.size(), 0);
        ASSERT_NE(loaded->generator.get(), nullptr);
        ASSERT_EQ(loaded->generator.get()->tools.size(), 2);
        EXPECT_EQ(loaded->generator.get()->tools[0]->label.getValue(), "t1");
        EXPECT_EQ(loaded->generator.get()->tools[1]->label.getValue(), "t2");
        const qix::Ref<kavel::Layer> dropped = load("'Layer {tools = {=> 'LayerTestTool void}}");
        EXPECT_EQ(dropped->tools.size(), 0);
        // A list holding what is not a tool is refused and reported, whether
        // or not a generator takes the tools.
        for (const char* text : {"'Layer {tools = {=> 'UniformLayerGenerator void}}",
                                 "'Layer {generator = => 'UniformLayerGenerator void, "
                                 "tools = {=> 'UniformLayerGenerator void}}"})
        {
            juce::String report;
            qix::ToStringExecutionContext context(&report);
            const qix::StatePtr state = qix::State::parse(context, text, "test");
            ASSERT_NE(state, nullptr) << text;
            const qix::Ref<kavel::Layer> refused(new kavel::Layer());
            EXPECT_FALSE(refused->loadFromState(context, *state)) << text;
            EXPECT_TRUE(report.contains("Invalid pointee class")) << text << ": " << report;
            EXPECT_EQ(refused->tools.size(), 0) << text;
        }
    }
}

TEST_F(Layers, ALayerLacksAGeneratorBeforeARenderer)
{
    struct Case
    {
        bool withGenerator;
        bool withRenderer;
        const char* error;
    };
    const Case cases[] = {{false, false, "No generator"}, {false, true, "No generator"}, {true, false, "No renderer"}};
    for (const Case& c : cases)
    {
        const qix::Ref<kavel::Layer> tested(new kavel::Layer());
        if (c.withGenerator)
            put<PipelineUniformGenerator>(tested->generator);
        if (!c.withRenderer)
            tested->renderer.set(nullptr, false);
        qix::SuccessStatus status;
        EXPECT_FALSE(tested->checkValidity(status));
        EXPECT_TRUE(status.isError());
        EXPECT_EQ(status.getMessage(), c.error);
    }
    qix::SuccessStatus status;
    EXPECT_TRUE(layer->checkValidity(status));
}

// Counts the changes it is told of.
struct ChangeCounter : qix::View
{
    int changes = 0;
    ~ChangeCounter() override { unobserveAll(); }
    void objectChanged(qix::Object* /*observed*/, qix::Object* /*origin*/) override { ++changes; }
};

TEST_F(Layers, AChangeInsideTheGeneratorReachesTheLayersObserversAlsoAfterAReplacement)
{
    ChangeCounter counter;
    counter.observe(layer, false);
    generator->label.setValue("changed", true);
    EXPECT_EQ(counter.changes, 1);

    auto* replacement = new PipelineUniformGenerator();
    layer->generator.set(replacement, true);
    EXPECT_TRUE(replacement->hasFlag(qix::Object::PropagateChildrenChanges));
    counter.changes = 0;
    replacement->label.setValue("changed too", true);
    EXPECT_EQ(counter.changes, 1);
}

TEST_F(Layers, ANewLayerIsPlacedInPixelsThroughTheParametricPlacement)
{
    compo->processor.resolution.width.setValue(1920);
    compo->processor.resolution.height.setValue(1080);
    auto* shown = new PipelineUniformGenerator();
    kavel::Layer* made = kavel::Layer::createLayer(shown, &compo->renderables, 480.0, 810.0);
    ASSERT_NE(made, nullptr);
    compo->renderables.append(made, false);
    EXPECT_EQ(made->generator.get(), shown);
    auto* single = qix::Object::castTo<kavel::SingleLayerRenderer>(made->renderer.get());
    ASSERT_NE(single, nullptr);
    auto* placement = qix::Object::castTo<kavel::Parametric2dPlacement>(single->placement.get());
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->position.getPoint(), glm::vec2(0.25f, 0.75f));
    auto* scale = qix::Object::castTo<kavel::ScaleFactorPlacement2dScale>(placement->scale.get());
    ASSERT_NE(scale, nullptr) << "at its own scale";
    EXPECT_EQ(scale->scaleFactor.getVector(), glm::vec2(1.0f));
}

TEST_F(Layers, VisitsReachTheLayersPartsAndInactiveLayersOnlyWhenAsked)
{
    auto* single = qix::Object::castTo<kavel::SingleLayerRenderer>(layer->renderer.get());
    single->label.setValue("renderer", false);
    generator->label.setValue("generator", false);
    append<PipelineModifier>(single->modifiers)->label.setValue("rendererModifier", false);
    append<LayerTestTool>(single->tools)->label.setValue("rendererTool", false);
    append<LayerTestTool>(generator->tools)->label.setValue("generatorTool", false);
    auto* off = append<kavel::Layer>(compo->renderables);
    off->label.setValue("off", false);
    off->setActivation(qix::ActivationState::inactive);
    auto* group = put<kavel::GroupLayerRenderer>(off->renderer);
    group->label.setValue("group", false);

    visittest::RecordingVisitor<kavel::DefaultElementVisitor> visitor;
    compo->accept(visitor);
    EXPECT_EQ(visitor.visits,
              (std::vector<juce::String>{"visitCompo compo", "visitLayer layer", "visitLayerGenerator generator",
                                         "visitElement generatorTool", "visitSingleLayerRenderer renderer",
                                         "visitElement rendererTool", "visitLayerModifier rendererModifier",
                                         "visitVideoRasterizer "}));
    visittest::RecordingVisitor<kavel::DefaultElementVisitor> everything;
    everything.inactiveToo = true;
    compo->accept(everything);
    const std::vector<juce::String> labels = everything.labels();
    EXPECT_NE(std::find(labels.begin(), labels.end(), "off"), labels.end());
    EXPECT_EQ(everything.visits[std::find(labels.begin(), labels.end(), "group") - labels.begin()],
              "visitLayerRenderer group");
}

TEST_F(Layers, ThePrePassWritesTheLayersWorldMatrixAndListsTheCompositionsLights)
{
    auto* light = append<renderabletest::TestLight>(compo->renderables);
    light->label.setValue("sun", false);
    auto* inner = append<renderabletest::TestLight>(light->lights);
    inner->label.setValue("inner", false);
    auto* dark = append<renderabletest::TestLight>(compo->renderables);
    dark->hasShader = false;
    compo->processor.lightShaders.push_back({nullptr, nullptr});

    const glm::mat4 initial = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 3.0f));
    kavel::RenderablePrePassElementVisitor visitor(initial);
    compo->accept(visitor);
    EXPECT_EQ(glm::mat4(layer->worldMatrix.getMatrix()), initial);
    ASSERT_EQ(compo->processor.lightShaders.size(), 1u) << "refilled: the outer light with a shader";
    EXPECT_EQ(compo->processor.lightShaders[0].light, light);
    EXPECT_EQ(compo->processor.lightShaders[0].shader, &light->shader);
    EXPECT_EQ(visitor.getStackDepth(), 1u);
}

TEST_F(Layers, ACompositionsSceneBindsItsLightsAndLetsItsActiveCamerasAddTheirHelpers)
{
    renderabletest::TestLight first;
    first.label.setValue("first", false);
    renderabletest::TestLight second;
    second.label.setValue("second", false);
    compo->processor.lightShaders = {{&first, &first.shader}, {&second, &second.shader}};
    append<layertest::NoFlatLayersCamera>(compo->cameras);
    append<layertest::NoFlatLayersCamera>(compo->cameras)->setActivation(qix::ActivationState::inactive);
    layer->renderer.set(nullptr, false);

    typetest::RecordingRenderer renderer;
    layertest::CompositingTestInterpreter interpreter;
    compo->renderableScene.render3d(renderer, interpreter);
    EXPECT_EQ(renderer.passCalls, juce::StringArray({"pushLights first", "pushLights second", "enterCamera",
                                                     "leaveCamera", "popLights 2"}));
    EXPECT_EQ(renderer.helpers.size(), 1) << renderer.helpers.joinIntoString(", ");
    EXPECT_TRUE(renderer.helpers[0].startsWith("NoFlatLayersCamera"));

    interpreter.depthOnly = true;
    renderer.passCalls.clear();
    compo->renderableScene.render3d(renderer, interpreter);
    EXPECT_EQ(renderer.passCalls, juce::StringArray({"enterCamera", "leaveCamera"}));

    compo->background.setValue(0.25, 0.5, 0.75, 1.0);
    EXPECT_EQ(compo->renderableScene.getBackgroundColor(), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(compo->renderableScene.getChangeCount(), compo->getChangeCount());
    EXPECT_EQ(compo->renderableScene.getOwner(), compo.get());
}
} // namespace KAVEL_TEST_UNIT
} // namespace
