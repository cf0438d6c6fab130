// The layer renderers without a rendering service: when they can draw,
// what a draw pushes and hands on, scene targets, their plane in 3D, their
// validity, names, conversions, older targets and picking.

#include "KavelSDK/Layer/LayerTestSupport.h"

#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Project/Project.h>
#include <KavelSDK/Renderable/Scene.h>
#include <KavelSDK/VideoProcessor/SceneTarget.h>

#include <qix/core/State.h>
#include <qix/core/VariableDependencies.h>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::append;
using layertest::CompositingTestInterpreter;
using layertest::ElementSceneTarget;
using layertest::LayerRecordingRenderer;
using layertest::put;
using layertest::RecordingEffect;

class LayerRenderers : public layertest::LayerClassesTest
{
protected:
    // A composition holding a layer drawn by a single renderer without placement.
    void SetUp() override
    {
        LayerClassesTest::SetUp();
        compo = new kavel::Compo();
        picture = std::make_unique<kavel::UniformTexture>();
        renderer = std::make_unique<LayerRecordingRenderer>();
        layer = append<kavel::Layer>(compo->renderables);
        generator = put<layertest::PipelineUniformGenerator>(layer->generator);
        single = put<kavel::SingleLayerRenderer>(layer->renderer);
        single->placement.set(nullptr, false);
    }

    // What the registries made goes before they do.
    void TearDown() override
    {
        compo = nullptr;
        picture.reset();
        renderer.reset();
        LayerClassesTest::TearDown();
    }

    static glm::vec3 near(const glm::vec3& v) { return glm::round(v * 1000.0f) / 1000.0f; }

    qix::Ref<kavel::Compo> compo;
    kavel::Layer* layer = nullptr;
    layertest::PipelineUniformGenerator* generator = nullptr;
    kavel::SingleLayerRenderer* single = nullptr;
    std::unique_ptr<kavel::UniformTexture> picture;
    std::unique_ptr<LayerRecordingRenderer> renderer;
    CompositingTestInterpreter interpreter;
};

TEST_F(LayerRenderers, TheFlatDrawTurnsDepthOffAndDrawsTheActiveEffectsAroundTheLayerInOrder)
{
    const char* labels[] = {"first", "off", "last"};
    std::vector<RecordingEffect*> effects;
    for (const char* name : labels)
    {
        RecordingEffect* effect = append<RecordingEffect>(single->effects);
        effect->label.setValue(name, false);
        effect->calls = &renderer->passCalls;
        effects.push_back(effect);
    }
    effects[1]->setActivation(qix::ActivationState::inactive);

    single->drawLayerTexture(*renderer, picture.get(), 1.0);
    EXPECT_EQ(renderer->passCalls, juce::StringArray({"pushDepth test off write off", "effect first before",
                                                      "effect last before", "beginDraw", "opacity 1", "endDraw",
                                                      "effect first after", "effect last after", "popDepth"}));
    EXPECT_EQ(renderer->helpers, juce::StringArray({"SingleLayerRenderer at (0,0,0)"}));
    EXPECT_EQ(effects[0]->lastMatrix, glm::mat4(1.0f)) << "without placement the effects get the identity";

    // With a placement they get its transform's matrix.
    auto* placement = put<layertest::TreeTestPlacement>(single->placement);
    const glm::mat3 homography(0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.25f, 0.25f, 1.0f);
    placement->homography.setMatrix(homography);
    single->drawLayerTexture(*renderer, picture.get(), 1.0);
    const glm::mat4 expected = placement->getTransform2d()->getHomogeneousMatrix();
    EXPECT_EQ(effects[2]->lastMatrix, expected);
    EXPECT_NE(expected, glm::mat4(1.0f));
}

TEST_F(LayerRenderers, OpacitiesMultiplyAlongTheRenderersAndAreClampedOnlyByTheFlatDraw)
{
    struct Case
    {
        const char* name;
        double groupOpacity; // < 0: no group
        double singleOpacity;
        const char* drawn;
    };
    const Case cases[] = {
        {"single at 0.5", -1.0, 0.5, "opacity 0.5"},
        {"group at 0.5 over single at 0.5", 0.5, 0.5, "opacity 0.25"},
        {"single at 3", -1.0, 3.0, "opacity 1"},
        {"group at 4 over single at 0.5", 4.0, 0.5, "opacity 1"},
        {"group at 0.5 over single at 3", 0.5, 3.0, "opacity 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kavel::LayerRenderer* top = nullptr;
        if (c.groupOpacity >= 0.0)
        {
            auto* group = put<kavel::GroupLayerRenderer>(layer->renderer);
            group->placement.set(nullptr, false);
            group->opacity.setValue(c.groupOpacity, false);
            top = group;
            single = append<kavel::SingleLayerRenderer>(group->renderers);
            single->placement.set(nullptr, false);
        }
        else
        {
            single = put<kavel::SingleLayerRenderer>(layer->renderer);
            single->placement.set(nullptr, false);
            top = single;
        }
        single->opacity.setValue(c.singleOpacity, false);
        renderer->passCalls.clear();
        EXPECT_TRUE(top->render(*renderer, {picture.get(), nullptr, generator}, 1.0, interpreter));
        EXPECT_TRUE(renderer->passCalls.contains(c.drawn)) << renderer->passCalls.joinIntoString(", ");
    }
}

TEST_F(LayerRenderers, ASingleRendererDrawsWhereTheInterpreterTakesFlatLayersAndItsTarget)
{
    ElementSceneTarget target;
    struct Case
    {
        const char* name;
        bool drawsFlat;
        bool withTarget;
        bool accepts;
        bool insideCompo;
        bool expected;
    };
    const Case cases[] = {
        {"no flat renderers", false, false, true, true, false},
        {"a target the pass takes", true, true, true, false, true},
        {"a target the pass refuses", true, true, false, true, false},
        {"no target, in a composition", true, false, true, true, true},
        {"no target, outside any composition", true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Ref<kavel::SingleLayerRenderer> loose(new kavel::SingleLayerRenderer());
        kavel::SingleLayerRenderer& tested = c.insideCompo ? *single : *loose;
        tested.setSceneTarget(c.withTarget ? &target : nullptr);
        interpreter.drawsFlat = c.drawsFlat;
        interpreter.acceptsTargets = c.accepts;
        interpreter.layersDrawn = 0;
        EXPECT_EQ(tested.canRenderWith(interpreter), c.expected);
        EXPECT_EQ(tested.render(*renderer, {picture.get(), nullptr, generator}, 1.0, interpreter), c.expected);
        EXPECT_EQ(interpreter.layersDrawn, c.expected ? 1 : 0);
    }
}

TEST_F(LayerRenderers, AFailingModifierStackDrawsNothing)
{
    auto* modifier = append<layertest::PipelineModifier>(single->modifiers);
    modifier->passThrough = false;
    EXPECT_FALSE(single->render(*renderer, {picture.get(), nullptr, generator}, 1.0, interpreter));
    EXPECT_EQ(interpreter.layersDrawn, 0);
    EXPECT_TRUE(renderer->passCalls.isEmpty());
}

TEST_F(LayerRenderers, SceneTargetsAreSetOnEveryChildAndCollectedFromAllOrTheActiveOnes)
{
    ElementSceneTarget target;
    auto* group = put<kavel::GroupLayerRenderer>(layer->renderer);
    auto* first = append<kavel::SingleLayerRenderer>(group->renderers);
    auto* off = append<kavel::SingleLayerRenderer>(group->renderers);
    off->setActivation(qix::ActivationState::inactive);
    auto* flat3d = append<kavel::Single3dLayerRenderer>(group->renderers);

    layer->setSceneTarget(&target);
    EXPECT_EQ(first->target.get(), &target);
    EXPECT_EQ(off->target.get(), &target) << "inactive children too";

    ElementSceneTarget other;
    off->setSceneTarget(&other);
    kavel::SceneTargetSet all;
    layer->collectSceneTargets(all, false);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_TRUE(all.contains(other));
    kavel::SceneTargetSet active;
    layer->collectSceneTargets(active, true);
    EXPECT_EQ(active.size(), 1u);
    EXPECT_TRUE(active.contains(target));

    // An element that is no scene target binds nothing.
    kavel::SharedElement plain;
    first->target.set(&plain, false);
    kavel::SceneTargetSet none;
    first->collectSceneTargets(none, false);
    EXPECT_TRUE(none.empty());
    (void)flat3d;
}

TEST_F(LayerRenderers, AGroupCanRenderAndWritesDepthWhenAnActiveChildDoes)
{
    auto* group = put<kavel::GroupLayerRenderer>(layer->renderer);
    EXPECT_FALSE(group->canRenderWith(interpreter));
    EXPECT_FALSE(group->writesDepth());
    auto* off3d = append<kavel::Single3dLayerRenderer>(group->renderers);
    off3d->setActivation(qix::ActivationState::inactive);
    EXPECT_FALSE(group->canRenderWith(interpreter)) << "an inactive child does not count";
    EXPECT_FALSE(group->writesDepth());
    auto* flat = append<kavel::SingleLayerRenderer>(group->renderers);
    EXPECT_TRUE(group->canRenderWith(interpreter));
    EXPECT_FALSE(group->writesDepth());
    interpreter.drawsFlat = false;
    EXPECT_FALSE(group->canRenderWith(interpreter));
    off3d->setActivation(qix::ActivationState::active);
    EXPECT_TRUE(group->canRenderWith(interpreter));
    EXPECT_TRUE(group->writesDepth());
    interpreter.draws3d = false;
    EXPECT_FALSE(group->canRenderWith(interpreter));
    (void)flat;
}

TEST_F(LayerRenderers, AGroupPushesItsPlacementsWindowMatrixAroundItsActiveChildren)
{
    auto* group = put<kavel::GroupLayerRenderer>(layer->renderer);
    auto* placement = put<layertest::TreeTestPlacement>(group->placement);
    placement->homography.setMatrix(glm::mat3(0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f));
    auto* child = append<kavel::SingleLayerRenderer>(group->renderers);
    child->placement.set(nullptr, false);
    auto* off = append<kavel::SingleLayerRenderer>(group->renderers);
    off->setActivation(qix::ActivationState::inactive);

    EXPECT_TRUE(group->render(*renderer, {picture.get(), nullptr, generator}, 1.0, interpreter));
    EXPECT_EQ(renderer->passCalls.indexOf("pushWindow"), 0);
    EXPECT_EQ(renderer->passCalls[renderer->passCalls.size() - 1], "popWindow");
    EXPECT_EQ(renderer->pushed, placement->getMatrix());
    EXPECT_EQ(interpreter.layersDrawn, 1) << "only the active child";
    EXPECT_EQ(renderer->helpers,
              juce::StringArray({"SingleLayerRenderer at (0,0,0)", "GroupLayerRenderer at (0,0,0)"}));

    // Without placement nothing is pushed.
    group->placement.set(nullptr, false);
    renderer->passCalls.clear();
    group->render(*renderer, {picture.get(), nullptr, generator}, 1.0, interpreter);
    EXPECT_FALSE(renderer->passCalls.contains("pushWindow"));
}

TEST_F(LayerRenderers, The3dRenderersPlaneHasThePicturesPhysicalSizeWithTheAnchorAtThePlacementsOrigin)
{
    auto* renderer3d = put<kavel::Single3dLayerRenderer>(layer->renderer);
    renderer3d->placement.set(nullptr, false);
    const glm::vec2 hd(1920.0f, 1080.0f);

    // The plane is the unit square of the x-z plane about the origin.
    const glm::vec3 corner(-0.5f, 0.0f, -0.5f);
    const glm::vec3 opposite(0.5f, 0.0f, 0.5f);
    glm::mat4 m = renderer3d->computeModelMatrix(hd);
    EXPECT_EQ(near(glm::vec3(m * glm::vec4(opposite - corner, 0.0f))), glm::vec3(19.2f, 0.0f, 10.8f));
    EXPECT_EQ(near(glm::vec3(m * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f))), glm::vec3(0.0f)) << "centred by default";

    renderer3d->anchor.setPoint({0.0f, 0.0f}, false);
    auto* placement = new kavel::PositionOrientation3dPlacement();
    placement->position.setValues(1.0, 2.0, 3.0);
    renderer3d->placement.set(placement, false);
    m = renderer3d->computeModelMatrix(hd);
    EXPECT_EQ(near(glm::vec3(m * glm::vec4(corner, 1.0f))), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(near(glm::vec3(m * glm::vec4(opposite, 1.0f))), glm::vec3(20.2f, 2.0f, 13.8f));
}

TEST_F(LayerRenderers, The3dRendererPushesItsStatesInOrderWithAnAlphaTestOnlyAboveZero)
{
    auto* renderer3d = put<kavel::Single3dLayerRenderer>(layer->renderer);
    renderer3d->texturePlacement.set(nullptr, false);
    renderer3d->opacity.setValue(3.0, false);
    struct Case
    {
        double threshold;
        bool test;
        bool write;
        juce::StringArray expected;
        bool writesDepth;
    };
    const Case cases[] = {
        {0.01,
         true,
         true,
         {"enterCamera", "pushModel (0,0,0)", "pushDepth test on write on", "pushAlphaTest 0.01", "pushBlending 2",
          "beginDraw", "opacity 3", "endDraw", "popBlending", "popAlphaTest", "popDepth", "popModel", "leaveCamera"},
         true},
        {0.0,
         false,
         false,
         {"enterCamera", "pushModel (0,0,0)", "pushDepth test off write off", "pushBlending 2", "beginDraw",
          "opacity 3", "endDraw", "popBlending", "popDepth", "popModel", "leaveCamera"},
         false},
        {2.0,
         true,
         false,
         {"enterCamera", "pushModel (0,0,0)", "pushDepth test on write off", "pushAlphaTest 1", "pushBlending 2",
          "beginDraw", "opacity 3", "endDraw", "popBlending", "popAlphaTest", "popDepth", "popModel", "leaveCamera"},
         true},
        {0.0,
         false,
         true,
         {"enterCamera", "pushModel (0,0,0)", "pushDepth test off write on", "pushBlending 2", "beginDraw", "opacity 3",
          "endDraw", "popBlending", "popDepth", "popModel", "leaveCamera"},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected.joinIntoString(", "));
        renderer3d->depthBuffer.alphaThreshold.setValue(c.threshold, false);
        renderer3d->depthBuffer.test.setValue(c.test, false);
        renderer3d->depthBuffer.write.setValue(c.write, false);
        renderer->passCalls.clear();
        renderer->insideCamera = false;
        EXPECT_TRUE(renderer3d->render(*renderer, {picture.get(), nullptr, generator}, 1.0, interpreter));
        EXPECT_EQ(renderer->passCalls, c.expected);
        EXPECT_EQ(renderer3d->writesDepth(), c.writesDepth);
        EXPECT_EQ(layer->writesDepth(), c.writesDepth);
    }
    interpreter.draws3d = false;
    renderer->passCalls.clear();
    EXPECT_FALSE(renderer3d->render(*renderer, {picture.get(), nullptr, generator}, 1.0, interpreter));
    EXPECT_TRUE(renderer->passCalls.isEmpty());
}

TEST_F(LayerRenderers, The3dRendererShowsThePictureThroughItsTexturePlacement)
{
    auto* renderer3d = put<kavel::Single3dLayerRenderer>(layer->renderer);
    kavel::GraphicsStandardResources* resources = renderer->getStandardResources();
    ASSERT_NE(resources, nullptr);
    renderer3d->texturePlacement.set(nullptr, false);
    EXPECT_TRUE(renderer3d->render(*renderer, {picture.get(), nullptr, generator}, 1.0, interpreter));
    EXPECT_EQ(resources->textureShader.texture.get(), picture.get());

    auto* placement = put<layertest::TreeTestPlacement>(renderer3d->texturePlacement);
    placement->homography.setMatrix(glm::mat3(0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(renderer3d->render(*renderer, {picture.get(), nullptr, generator}, 1.0, interpreter));
    EXPECT_EQ(resources->textureShader.texture.get(), &resources->textureWithOpacity);
    EXPECT_EQ(resources->textureWithOpacity.texture.get(), &resources->modifyPositionTexture);
    EXPECT_DOUBLE_EQ(resources->textureWithOpacity.opacity.getValue(), 1.0);
}

TEST_F(LayerRenderers, ValidityTellsWhatTheRendererLacksWhereItIs)
{
    // A project's master scene holding a layer, and the composition's layer.
    const qix::Ref<kavel::Project> project(new kavel::Project());
    auto* sceneLayer = append<kavel::Layer>(project->masterScene.renderables);
    auto* inScene = put<kavel::SingleLayerRenderer>(sceneLayer->renderer);
    qix::SuccessStatus status;

    EXPECT_FALSE(inScene->checkValidity(status));
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.getMessage(), "Target is not specified");

    // The project's designated target is taken.
    const qix::Ref<ElementSceneTarget> designated(new ElementSceneTarget());
    designated->label.setValue("Projector 1", false);
    project->designatedSceneTarget.set(designated.get(), false);
    qix::SuccessStatus fine;
    EXPECT_TRUE(inScene->checkValidity(fine));
    EXPECT_EQ(inScene->target.get(), designated.get());

    designated->setActivation(qix::ActivationState::inactive);
    EXPECT_FALSE(inScene->checkValidity(status));
    EXPECT_TRUE(status.isWarning());
    EXPECT_EQ(status.getMessage(), "Projector 1 is disabled");

    // A content area is named after what holds it.
    const qix::Ref<layertest::PipelineGeneratorHolder> holder(new layertest::PipelineGeneratorHolder());
    holder->label.setValue("Wall", false);
    auto* area = put<layertest::AreaSceneTarget>(holder->other);
    area->label.setValue("Left", false);
    area->setActivation(qix::ActivationState::inactive);
    inScene->target.set(area, false);
    EXPECT_FALSE(inScene->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "Wall -> Left is disabled");

    // Outside a scene a target is dropped.
    single->target.set(designated.get(), false);
    EXPECT_TRUE(single->checkValidity(fine));
    EXPECT_EQ(single->target.get(), nullptr);

    // In a composition whose camera cannot show flat layers.
    auto* camera = append<layertest::NoFlatLayersCamera>(compo->cameras);
    camera->label.setValue("Dome", false);
    EXPECT_TRUE(single->checkValidity(fine)) << "not the current camera yet";
    compo->currentCamera.set(camera, false);
    EXPECT_FALSE(single->checkValidity(status));
    EXPECT_TRUE(status.isError());
    EXPECT_EQ(status.getMessage(), "this renderer can't be displayed with Dome");
}

TEST_F(LayerRenderers, AnEmptyGroupWarnsOnlyOnceLoaded)
{
    auto* group = put<kavel::GroupLayerRenderer>(layer->renderer);
    qix::SuccessStatus status;
    EXPECT_TRUE(group->checkValidity(status)) << "the element check before loading";
    group->preload(nullptr);
    ASSERT_TRUE(group->isLoaded());
    EXPECT_FALSE(group->checkValidity(status));
    EXPECT_TRUE(status.isWarning());
    EXPECT_EQ(status.getMessage(), "Group renderer has no child renderers");
    append<kavel::SingleLayerRenderer>(group->renderers);
    EXPECT_TRUE(group->checkValidity(status));
    group->unload(true);
}

TEST_F(LayerRenderers, TheTargetShowsOnlyInsideASceneAndTheModifiersOnlyInsideAGroup)
{
    const qix::Ref<kavel::Project> project(new kavel::Project());
    auto* sceneLayer = append<kavel::Layer>(project->masterScene.renderables);
    auto* inScene = put<kavel::SingleLayerRenderer>(sceneLayer->renderer);
    EXPECT_TRUE(inScene->isVariableVisible(&inScene->target));
    EXPECT_FALSE(single->isVariableVisible(&single->target));
    EXPECT_FALSE(single->isVariableVisible(&single->modifiers));
    struct Ignored : qix::VariableDependenciesDeclarator
    {
        void declare(qix::Object* /*object*/) override {}
    } declarator;
    EXPECT_TRUE(inScene->declareVariableDependencies(&inScene->target, declarator));
    EXPECT_FALSE(single->declareVariableDependencies(&single->target, declarator)) << "editable only in a scene";
    EXPECT_TRUE(single->declareVariableDependencies(&single->opacity, declarator));

    // A composition inside a scene hides it again.
    auto* compoLayer = append<kavel::Layer>(project->masterScene.renderables);
    auto* nested = put<kavel::Compo>(compoLayer->generator);
    auto* nestedLayer = append<kavel::Layer>(nested->renderables);
    auto* inNested = put<kavel::SingleLayerRenderer>(nestedLayer->renderer);
    EXPECT_FALSE(inNested->isVariableVisible(&inNested->target));

    auto* group = put<kavel::GroupLayerRenderer>(layer->renderer);
    auto* child = append<kavel::SingleLayerRenderer>(group->renderers);
    auto* child3d = append<kavel::Single3dLayerRenderer>(group->renderers);
    EXPECT_TRUE(child->isVariableVisible(&child->modifiers));
    EXPECT_TRUE(child3d->isVariableVisible(&child3d->modifiers));
    auto* alone3d = put<kavel::Single3dLayerRenderer>(sceneLayer->renderer);
    EXPECT_FALSE(alone3d->isVariableVisible(&alone3d->modifiers));
    EXPECT_TRUE(child->isVariableVisible(&child->wrapModes));
}

TEST_F(LayerRenderers, InsideAGroupsListARendererIsNamedAfterItsPlacement)
{
    auto* group = put<kavel::GroupLayerRenderer>(layer->renderer);
    auto* child = append<kavel::SingleLayerRenderer>(group->renderers);
    auto* placement = put<layertest::TreeTestPlacement>(child->placement);
    placement->label.setValue("Left half", false);
    EXPECT_EQ(child->getFriendlyName(), "Left half");
    const qix::Ref<kavel::SingleLayerRenderer> unplaced(new kavel::SingleLayerRenderer());
    unplaced->placement.set(nullptr, false);
    const juce::String ownName = unplaced->getFriendlyName();
    EXPECT_NE(ownName, "");
    single = append<kavel::SingleLayerRenderer>(group->renderers);
    single->placement.set(nullptr, false);
    EXPECT_EQ(single->getFriendlyName(), ownName);

    auto* held = put<kavel::SingleLayerRenderer>(layer->renderer);
    put<layertest::TreeTestPlacement>(held->placement)->label.setValue("Placed", false);
    EXPECT_EQ(held->getFriendlyName(), ownName) << "held by the layer's pointer";
}

TEST_F(LayerRenderers, ARendererWithAPlacementDrawsItsPlacementsGuides)
{
    auto* placement = put<layertest::HelperTestPlacement>(single->placement);
    single->renderBuiltinHelpers(*renderer, true);
    single->renderBuiltinHelpers(*renderer, false);
    EXPECT_EQ(placement->helpersDrawn, (std::vector<bool>{true, false}));
    auto* group = put<kavel::GroupLayerRenderer>(layer->renderer);
    auto* groupPlacement = put<layertest::HelperTestPlacement>(group->placement);
    group->renderBuiltinHelpers(*renderer, true);
    EXPECT_EQ(groupPlacement->helpersDrawn, (std::vector<bool>{true}));
}

TEST_F(LayerRenderers, ASingleRendererAndAGroupConvertIntoEachOther)
{
    auto* group = put<kavel::GroupLayerRenderer>(layer->renderer);
    auto* first = append<kavel::SingleLayerRenderer>(group->renderers);
    first->opacity.setValue(0.3, false);
    first->blendingMode.setValue(kavel::BlendingMode::multiply);
    append<kavel::SingleLayerRenderer>(group->renderers)->opacity.setValue(0.9, false);

    const qix::Ref<kavel::SingleLayerRenderer> converted(new kavel::SingleLayerRenderer());
    ASSERT_TRUE(converted->canConvertFrom(*group));
    converted->convertFrom(*group);
    EXPECT_DOUBLE_EQ(converted->opacity.getValue(), 0.3);
    EXPECT_EQ(converted->blendingMode.getValue(), kavel::BlendingMode::multiply);

    const qix::Ref<kavel::GroupLayerRenderer> regrouped(new kavel::GroupLayerRenderer());
    ASSERT_TRUE(regrouped->canConvertFrom(*converted));
    regrouped->convertFrom(*converted);
    ASSERT_EQ(regrouped->renderers.size(), 1);
    auto* child = qix::Object::castTo<kavel::SingleLayerRenderer>(regrouped->renderers[0]);
    ASSERT_NE(child, nullptr);
    EXPECT_DOUBLE_EQ(child->opacity.getValue(), 0.3);

    EXPECT_FALSE(converted->canConvertFrom(kavel::Single3dLayerRenderer()));
    // An empty group leaves the renderer as it is.
    const qix::Ref<kavel::SingleLayerRenderer> untouched(new kavel::SingleLayerRenderer());
    untouched->convertFrom(kavel::GroupLayerRenderer());
    EXPECT_DOUBLE_EQ(untouched->opacity.getValue(), 1.0);
}

TEST_F(LayerRenderers, PickingHitsThePlacedUnitSquareAndSelectsTheLayer)
{
    EXPECT_TRUE(single->hasBoundingBox());
    EXPECT_FALSE(single->hasBoundingSphere());
    kavel::BoundingBox box = single->getBoundingBox();
    EXPECT_EQ(box.min, glm::vec3(0.0f));
    EXPECT_EQ(box.max, glm::vec3(1.0f));
    EXPECT_EQ(single->getPickedObject(), layer);

    // Half size, moved by a quarter.
    auto* placement = put<layertest::TreeTestPlacement>(single->placement);
    placement->homography.setMatrix(glm::mat3(0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.25f, 0.25f, 1.0f));
    box = single->getBoundingBox();
    EXPECT_EQ(near(box.min), glm::vec3(0.25f, 0.25f, 0.0f));
    EXPECT_EQ(near(glm::vec3(box.max.x, box.max.y, 0.0f)), glm::vec3(0.75f, 0.75f, 0.0f));

    struct Case
    {
        glm::vec3 start;
        glm::vec3 end;
        bool hit;
        glm::vec3 at;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, -1.0f}, {0.5f, 0.5f, 1.0f}, true, {0.5f, 0.5f, 0.0f}},
        {{0.3f, 0.7f, 2.0f}, {0.3f, 0.7f, 1.0f}, true, {0.3f, 0.7f, 0.0f}},
        {{0.1f, 0.5f, -1.0f}, {0.1f, 0.5f, 1.0f}, false, {}},
        {{0.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start.x << " " << c.start.y << " " << c.start.z);
        glm::vec3 hitPosition(-7.0f);
        EXPECT_EQ(single->rayHitTest({c.start, c.end}, hitPosition), c.hit);
        if (c.hit)
        {
            EXPECT_EQ(near(hitPosition), near(c.at));
        }
    }

    // The centre is the anchor through the placement, then the given matrix.
    const std::array<glm::vec2, 4> quad{glm::vec2(0.4f, 0.4f), {0.6f, 0.4f}, {0.6f, 0.6f}, {0.4f, 0.6f}};
    EXPECT_TRUE(single->isCentreInside(glm::mat4(1.0f), quad));
    placement->anchor.setPoint({0.0f, 0.0f}, true);
    EXPECT_FALSE(single->isCentreInside(glm::mat4(1.0f), quad));
    EXPECT_TRUE(single->isCentreInside(glm::translate(glm::mat4(1.0f), glm::vec3(0.25f, 0.25f, 0.0f)), quad));
    single->placement.set(nullptr, false);
    EXPECT_FALSE(single->isCentreInside(glm::mat4(1.0f), quad)) << "nothing without placement";

    const qix::Ref<kavel::SingleLayerRenderer> loose(new kavel::SingleLayerRenderer());
    EXPECT_EQ(loose->getPickedObject(), loose.get());
}

TEST_F(LayerRenderers, AnOlderTargetNamingAContentMapBecomesItsRasterizer)
{
    const qix::Ref<elementtest::TestElement> root(new elementtest::TestElement());
    auto* map = put<layertest::TreeTestContentMap>(root->part);
    auto* other = append<kavel::SharedElement>(root->children);
    auto* loaded = append<kavel::SingleLayerRenderer>(root->children);

    const auto load = [&](kavel::Element* named) {
        const qix::StatePtr state(new qix::State());
        state->addVariable("target", qix::StatePtr(new qix::State(static_cast<const void*>(named))));
        qix::ExecutionContext context;
        loaded->loadFromState(context, *state);
    };
    load(map);
    EXPECT_EQ(loaded->target.get(), &map->processor);
    load(other);
    EXPECT_EQ(loaded->target.get(), other);
}
} // namespace KAVEL_TEST_UNIT
} // namespace
