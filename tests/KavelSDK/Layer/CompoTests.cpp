// Compositions: what they measure, the resolution they follow, the camera
// they are seen through and its count of compositions, older states, the
// aspect check; their rasterizer's name, change count and lights; and the
// three layer interpreters.

#include "KavelSDK/Layer/CompoTestSupport.h"

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Node/Light.h>

#include <qix/core/ExecutionContext.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
using layertest::append;
using layertest::PipelineUniformGenerator;
using layertest::put;
using renderabletest::TestLight;

using Compositions = layertest::CompoTest;

// A composition of a text state, loaded as a document's content is.
qix::Ref<kavel::Compo> loadCompo(const char* text)
{
    qix::ExecutionContext context;
    const qix::StatePtr state = qix::State::parse(context, text, "test");
    EXPECT_NE(state, nullptr) << text;
    const qix::Ref<kavel::Compo> loaded(new kavel::Compo());
    if (state != nullptr)
    {
        EXPECT_TRUE(loaded->loadFromState(context, *state)) << text;
    }
    return loaded;
}

// A geometry that writes down the passes it is prepared and drawn for.
class PassRecordingGeometry : public kavel::Geometry
{
public:
    juce::StringArray passes;

    bool hasProperty(int32_t /*property*/) override { return true; }
    bool prepareRender(kavel::GraphicsRenderer& /*renderer*/, int32_t type, bool /*flag*/,
                       juce::String& /*message*/) override
    {
        passes.add("prepare " + juce::String(type));
        return true;
    }
    bool render(kavel::GraphicsRenderer& /*renderer*/, int32_t type, int /*instances*/) override
    {
        passes.add("render " + juce::String(type));
        return true;
    }
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 2; }
};

// Records the colour of the uniform-colour draws it begins, with the
// program's standard resources.
class ColourRecordingRenderer : public layertest::LayerRecordingRenderer
{
public:
    kavel::GraphicsStandardResources* resources = nullptr;

    kavel::GraphicsStandardResources* getStandardResources() override { return resources; }
    bool beginDraw(kavel::FragmentColorShader& colorShader, graphics::GeometryShader* geometryShader) override
    {
        if (auto* uniform = dynamic_cast<kavel::UniformFragmentColorShader*>(&colorShader))
            passCalls.add("colour " + text(float(uniform->color.red.getValue())) + " "
                          + text(float(uniform->color.green.getValue())) + " "
                          + text(float(uniform->color.blue.getValue())) + " "
                          + text(float(uniform->color.alpha.getValue())));
        return LayerRecordingRenderer::beginDraw(colorShader, geometryShader);
    }
};

TEST_F(Compositions, AChangeOfTheProcessorsSizeReachesEveryLayersCanvasAndTheCompositionMeasuresAsItsProcessor)
{
    auto* placement = put<layertest::TreeTestPlacement>(single->placement);
    placement->getTransform2d();
    const int built = placement->rebuilds;
    placement->getTransform2d();
    EXPECT_EQ(placement->rebuilds, built) << "kept while nothing changes";

    compo->processor.resolution.width.setValue(128, true);
    placement->getTransform2d();
    EXPECT_EQ(placement->rebuilds, built + 1) << "the width";
    compo->processor.resolution.height.setValue(32, true);
    placement->getTransform2d();
    EXPECT_EQ(placement->rebuilds, built + 2) << "the height";

    EXPECT_EQ(compo->getResolution(), glm::vec2(128.0f, 32.0f));
    EXPECT_EQ(compo->getResolution(), compo->processor.getResolution());
    EXPECT_EQ(compo->getSize(), compo->processor.getSize());
    EXPECT_FLOAT_EQ(compo->getAspectRatio(), compo->processor.getAspectRatio());
}

TEST_F(Compositions, ASizelessCompositionOfOneActiveLayerTakesItsGeneratorsResolution)
{
    struct Case
    {
        const char* name;
        int layers;
        bool active;
        glm::vec2 expected;
    };
    const Case cases[] = {
        {"one active layer", 1, true, {48.0f, 24.0f}},
        {"one inactive layer", 1, false, {0.0f, 0.0f}},
        {"two layers", 2, true, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        remake();
        ASSERT_FALSE(HasFatalFailure());
        generator->resolution = {48.0f, 24.0f};
        if (c.layers == 2)
            append<kavel::Layer>(compo->renderables);
        layer->setActivation(c.active ? qix::ActivationState::active : qix::ActivationState::inactive);
        compo->processor.resolution.setSize(0, 0, true);
        step();
        EXPECT_EQ(compo->processor.getResolution(), c.expected);
    }
}

TEST_F(Compositions, TheCurrentCameraIsTheNearestSetOneElseTheOutermostDefault)
{
    auto* nested = put<kavel::Compo>(layer->generator);
    auto* innerLayer = append<kavel::Layer>(nested->renderables);
    auto* deepest = put<kavel::Compo>(innerLayer->generator);

    EXPECT_EQ(compo->getCurrentCamera(), &compo->defaultCamera) << "top level, none set";
    EXPECT_EQ(nested->getCurrentCamera(), &compo->defaultCamera) << "the outermost default";
    EXPECT_EQ(deepest->getCurrentCamera(), &compo->defaultCamera);

    auto* outer = append<kavel::AffineCamera>(compo->cameras);
    compo->currentCamera.set(outer, true);
    EXPECT_EQ(deepest->getCurrentCamera(), outer);

    auto* middle = append<kavel::AffineCamera>(nested->cameras);
    nested->currentCamera.set(middle, true);
    EXPECT_EQ(deepest->getCurrentCamera(), middle) << "the nearest";
    EXPECT_EQ(compo->getCurrentCamera(), outer);
}

TEST_F(Compositions, TheCurrentCameraCountsTheCompositionsLookingThroughIt)
{
    auto* a = append<kavel::AffineCamera>(compo->cameras);
    auto* b = append<kavel::AffineCamera>(compo->cameras);
    compo->currentCamera.set(a, true);
    step();
    EXPECT_EQ(a->numComposReferencingThisAsCurrentCamera.getValue(), 1);
    step();
    EXPECT_EQ(a->numComposReferencingThisAsCurrentCamera.getValue(), 1) << "counted once";

    compo->currentCamera.set(b, true);
    step();
    EXPECT_EQ(a->numComposReferencingThisAsCurrentCamera.getValue(), 0);
    EXPECT_EQ(b->numComposReferencingThisAsCurrentCamera.getValue(), 1);
    EXPECT_EQ(compo->getCountedCamera(), b);

    const qix::Ref<kavel::AffineCamera> keep(b);
    task->space.clearRootElement();
    EXPECT_EQ(b->numComposReferencingThisAsCurrentCamera.getValue(), 0) << "unloaded";
    EXPECT_EQ(compo->getCountedCamera(), nullptr);
}

TEST_F(Compositions, OlderStatesLoadAsTodaysComposition)
{
    // An environment tool gives its lights first among the renderables and
    // its cameras; the other tools stay.
    const qix::Ref<kavel::Compo> environment =
        loadCompo("'Compo {renderables = {=> 'Layer {label = \"l\"}}, tools = {=> 'LayerTestTool {label = \"kept\"}, "
                  "=> 'Environment3d {lights = {=> 'TestLight {label = \"a\"}, => 'TestLight {label = \"b\"}}, "
                  "cameras = {=> 'AffineCamera {label = \"c\"}}}}}");
    ASSERT_EQ(environment->renderables.size(), 3);
    EXPECT_EQ(environment->renderables[0]->getFriendlyName(), "a");
    EXPECT_EQ(environment->renderables[1]->getFriendlyName(), "b");
    EXPECT_EQ(environment->renderables[2]->getFriendlyName(), "l");
    ASSERT_EQ(environment->cameras.size(), 1);
    EXPECT_EQ(environment->cameras[0]->label.getValue(), "c");
    ASSERT_EQ(environment->tools.size(), 1);
    EXPECT_EQ(environment->tools[0]->label.getValue(), "kept");

    // "target" is the processor's older name.
    const qix::Ref<kavel::Compo> target =
        loadCompo("'Compo {target = {resolution = {preset = \"custom\", width = 320, height = 200}}}");
    EXPECT_EQ(target->processor.getResolution(), glm::vec2(320.0f, 200.0f));

    // Sound tracks join the renderables.
    const qix::Ref<kavel::Compo> sound = loadCompo(
        "'Compo {renderables = {=> 'Layer {label = \"l\"}}, soundTracks = {=> 'SoundTrackTestRenderable {label = "
        "\"s1\"}, => 'SoundTrackTestRenderable {label = \"s2\"}, => 'SoundTrackTestRenderable {label = \"s3\"}}}");
    ASSERT_EQ(sound->renderables.size(), 4);
    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_NE(qix::Object::castTo<layertest::SoundTrackTestRenderable>(sound->renderables[i]), nullptr);
        EXPECT_EQ(sound->renderables[i]->label.getValue(), "s" + juce::String(i));
    }
}

TEST_F(Compositions, ACameraRecommendingAnAspectRatioMakesACompositionOfAnotherInvalid)
{
    auto* camera = append<layertest::RatioTestCamera>(compo->cameras);
    camera->label.setValue("Ratio Camera", true);
    compo->currentCamera.set(camera, true);
    struct Case
    {
        int width;
        int height;
        const char* expectedError; // none: valid
    };
    const Case cases[] = {
        {1920, 1080, "Recommanded aspect ratio is 2:1 (Ratio Camera)"},
        {4096, 2048, nullptr},
        {0, 0, "Recommanded aspect ratio is 2:1 (Ratio Camera)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        compo->processor.resolution.setSize(c.width, c.height, true);
        qix::SuccessStatus status;
        EXPECT_EQ(compo->checkValidity(status), c.expectedError == nullptr);
        if (c.expectedError != nullptr)
        {
            EXPECT_TRUE(status.isError());
            EXPECT_EQ(status.getMessage(), c.expectedError);
        }
    }
}

TEST_F(Compositions, TheRasterizerIsNamedAfterItsCompositionWithoutBrackets)
{
    EXPECT_EQ(kavel::CompoVideoRasterizer().getFriendlyName(), "");
    compo->label.setValue("[main] show [2]", true);
    EXPECT_EQ(compo->processor.getFriendlyName(), "main show 2");
}

TEST_F(Compositions, TheRasterizersCountMovesWithTheCameraAndWithEachInheritedLight)
{
    auto* nested = put<kavel::Compo>(layer->generator);
    kavel::CompoVideoRasterizer& rasterizer = nested->processor;
    const uint64_t start = rasterizer.getChangeCount();
    rasterizer.setCameraMatrices(glm::mat4(1.0f), glm::mat4(1.0f));
    EXPECT_EQ(rasterizer.getChangeCount(), start) << "the same matrices";
    rasterizer.setCameraMatrices(glm::mat4(2.0f), glm::mat4(1.0f));
    const uint64_t moved = rasterizer.getChangeCount();
    EXPECT_NE(moved, start);

    auto* lit = append<TestLight>(compo->renderables);
    auto* restricted = append<TestLight>(compo->renderables);
    restricted->restrictedToCurrentGroup.setValue(true, true);
    compo->processor.lightShaders = {{lit, &lit->shader}, {restricted, &restricted->shader}};
    EXPECT_EQ(rasterizer.getChangeCount(), moved + lit->getChangeCount() + 166451);

    // The nested composition's own lights are its renderable scene's.
    nested->processor.lightShaders = {{lit, &lit->shader}};
    EXPECT_EQ(rasterizer.getChangeCount(), moved + lit->getChangeCount() + 166451);
    nested->processor.lightShaders.clear();

    const uint64_t before = rasterizer.getChangeCount();
    lit->intensity.setValue(0.5, true);
    EXPECT_NE(rasterizer.getChangeCount(), before) << "the light changed";
    compo->processor.lightShaders.clear();
}

TEST_F(Compositions, TheLightsOfEnclosingCompositionsArePushedOnceEachAndPoppedAsMany)
{
    auto* nested = put<kavel::Compo>(layer->generator);
    auto* first = append<TestLight>(compo->renderables);
    first->label.setValue("first", true);
    auto* second = append<TestLight>(compo->renderables);
    second->label.setValue("second", true);
    auto* restricted = append<TestLight>(compo->renderables);
    restricted->label.setValue("restricted", true);
    restricted->restrictedToCurrentGroup.setValue(true, true);
    step();
    ASSERT_EQ(compo->processor.lightShaders.size(), 3u) << "the pre-pass met the three";

    nested->preload(nested->getEngine());
    layertest::LayerRecordingRenderer renderer;
    EXPECT_TRUE(nested->processor.rasterize(nested->rasterizerInfos, renderer));
    const juce::StringArray& calls = renderer.passCalls;
    EXPECT_EQ(calls.indexOf("pushLights first"), 0);
    EXPECT_EQ(calls.indexOf("pushLights second"), 1);
    EXPECT_FALSE(calls.contains("pushLights restricted"));
    EXPECT_EQ(calls[calls.size() - 1], "popLights 2");
    compo->processor.lightShaders.clear();
}

TEST_F(Compositions, ACameraThatCannotShowFlatLayersHidesThem)
{
    const auto drawsTheLayer = [this] {
        layertest::LayerRecordingRenderer renderer;
        EXPECT_TRUE(compo->processor.rasterize(compo->rasterizerInfos, renderer));
        return renderer.passCalls.contains("popDepth");
    };
    EXPECT_TRUE(drawsTheLayer());
    auto* dome = append<layertest::NoFlatLayersCamera>(compo->cameras);
    dome->label.setValue("Dome Camera", true);
    compo->currentCamera.set(dome, true);
    EXPECT_FALSE(drawsTheLayer());

    qix::SuccessStatus status;
    EXPECT_FALSE(single->checkValidity(status));
    EXPECT_EQ(status.getMessage(), "this renderer can't be displayed with Dome Camera");
}

TEST_F(Compositions, TheInterpretersAnswerWhatTheirPassDraws)
{
    kavel::CompoLayerInterpreter flat(&compo->processor, true);
    kavel::CompoLayerInterpreter dome(&compo->processor, false);
    kavel::Pure3dLayerInterpreter depth(true, false);
    kavel::SceneLayerInterpreter scene(nullptr, false, true);
    struct Case
    {
        const char* name;
        kavel::LayerInterpreter& interpreter;
        bool flat, compositionsIn3d, draws3d, depthOnly;
        kavel::VideoRasterizer* owner;
    };
    const Case cases[] = {
        {"composition", flat, true, true, true, false, &compo->processor},
        {"composition through a dome", dome, false, true, true, false, &compo->processor},
        {"depth only", depth, false, false, true, true, nullptr},
        {"content map", scene, true, true, false, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.interpreter.drawsFlatRenderers(), c.flat);
        EXPECT_EQ(c.interpreter.rendersCompositionsIn3d(), c.compositionsIn3d);
        EXPECT_EQ(c.interpreter.draws3dRenderers(), c.draws3d);
        EXPECT_EQ(c.interpreter.isDepthOnly(), c.depthOnly);
        EXPECT_EQ(c.interpreter.getOwner(), c.owner);
    }

    // The composition's pass draws a layer in its renderer's mode.
    layertest::LayerRecordingRenderer renderer;
    single->blendingMode.setValue(kavel::BlendingMode::multiply);
    EXPECT_TRUE(flat.drawLayer(renderer, *single, generator->getTexture(), 1.0));
    EXPECT_EQ(renderer.passCalls[0], "pushBlending " + juce::String(int(kavel::BlendingMode::multiply)));
    EXPECT_EQ(renderer.passCalls[renderer.passCalls.size() - 1], "popBlending");
    EXPECT_FALSE(depth.drawLayer(renderer, *single, generator->getTexture(), 1.0));
}

TEST_F(Compositions, APure3dPassInUniformWhiteDrawsEveryGeometryWhiteAsLines)
{
    struct Case
    {
        const char* name;
        bool uniformWhite;
        int pass;
        juce::StringArray expected;
    };
    const Case cases[] = {
        {"white triangles", true, 3, {"prepare 3", "render 1"}},
        {"white points stay points", true, 0, {"prepare 0", "render 0"}},
        {"own colour", false, 1, {"prepare 1", "render 1"}},
    };
    kavel::GraphicsStandardResources* resources = program->rendering()->standardResources.get();
    ASSERT_NE(resources, nullptr);
    kavel::UniformFragmentColorShader* red = resources->getUniformColorShader(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const qix::Ref<PassRecordingGeometry> geometry(new PassRecordingGeometry());
        ColourRecordingRenderer renderer;
        renderer.resources = resources;
        renderer.insideCamera = false;
        kavel::Pure3dLayerInterpreter pass(false, true);
        pass.uniformWhite = c.uniformWhite;
        // The shared shader holds one colour at a time: red until asked white.
        red->color.setValue(1.0, 0.0, 0.0, 1.0);
        EXPECT_TRUE(pass.drawGeometry(renderer, *geometry, c.pass, *red, nullptr, 2));
        EXPECT_EQ(geometry->passes, c.expected);
        const juce::String colour = c.uniformWhite && c.pass != 0 ? "colour 1 1 1 1" : "colour 1 0 0 1";
        EXPECT_TRUE(renderer.passCalls.contains(colour)) << renderer.passCalls.joinIntoString(", ");
        EXPECT_EQ(renderer.passCalls[0], "enterCamera");
        EXPECT_EQ(renderer.passCalls[renderer.passCalls.size() - 1], "leaveCamera");
    }
}

TEST_F(Compositions, ADepthOnlyPassBindsNoLight)
{
    auto* light = append<TestLight>(compo->renderables);
    light->label.setValue("sun", true);
    step();
    kavel::Pure3dLayerInterpreter depth(true, true);
    layertest::LayerRecordingRenderer renderer;
    compo->renderableScene.render3d(renderer, depth);
    for (const juce::String& call : renderer.passCalls)
        EXPECT_FALSE(call.startsWith("pushLights")) << call;

    kavel::CompoLayerInterpreter colour(&compo->processor, true);
    layertest::LayerRecordingRenderer lit;
    compo->renderableScene.render3d(lit, colour);
    EXPECT_TRUE(lit.passCalls.contains("pushLights sun"));
}
} // namespace KAVEL_TEST_UNIT
} // namespace
