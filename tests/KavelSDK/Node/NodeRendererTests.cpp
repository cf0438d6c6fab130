// The node renderer's draw step, told by what it pushes on the graphics
// renderer and what its concrete class is handed; its declarations; the
// default renderers made by name; its canvas and content element; and its
// helpers, inside a node and on a stage surface, and its helper drawing.

#include "KavelSDK/CatalogueTestSupport.h"
#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Node/NodeGeneratorTestSupport.h"
#include "KavelSDK/Node/NodeRendererTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Node/Light.h>
#include <KavelSDK/Node/Node.h>
#include <KavelSDK/Node/NodeUser.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Stage/Surface.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <vector>

namespace
{
namespace KAVEL_TEST_UNIT
{
namespace
{
// Writes down, beside what the recording renderer notes of a pass, the
// blending modes, depth states and fragment modifiers pushed and popped;
// its lights are those a test gives it, else its default light when asked.
class DrawStepRecorder : public typetest::RecordingRenderer
{
public:
    graphics::GraphicsContext* getGraphicsContext() const override { return context; }
    void pushBlendingMode(int32_t mode) override { passCalls.add("blend " + juce::String(mode)); }
    void popBlendingMode() override { passCalls.add("popBlend"); }
    void pushDepthState(bool test, bool write) override
    {
        passCalls.add(juce::String("depth ") + (test ? "test" : "-") + (write ? " write" : " -"));
    }
    void popDepthState() override { passCalls.add("popDepth"); }
    void pushFragmentModifier(kavel::FragmentModifier& modifier) override
    {
        juce::String line = "fragment " + modifier.label.getValue();
        if (auto* alpha = qix::Object::castTo<kavel::AlphaTestFragmentModifier>(&modifier))
            line << " " << juce::String(alpha->threshold.getValue(), 2);
        passCalls.add(line);
    }
    void popFragmentModifier() override { passCalls.add("popFragment"); }
    // As new, the context kept.
    void reset()
    {
        passCalls.clear();
        helpers.clear();
        current.clear();
        insideCamera = true;
    }
    void getLightShaders(bool useDefault, std::vector<kavel::LightShader*>& lights) const override
    {
        lights = current;
        if (lights.empty() && useDefault)
            lights.push_back(const_cast<kavel::DefaultLightShader*>(&defaultLight));
    }

    graphics::GraphicsContext* context = nullptr;
    std::vector<kavel::LightShader*> current;
    kavel::DefaultLightShader defaultLight;
};

class TestClassesLibrary : public renderertest::RendererTestLibrary
{
public:
    TestClassesLibrary()
    {
        declare<generatortest::ChainTestGeometry>();
        declare<generatortest::ChainTestGenerator>();
        declare<generatortest::ChainTestModifier>();
    }
    juce::String getName() const override { return "NodeRendererTest"; }
};

class NodeRendererDrawStep : public elementtest::ElementTest
{
protected:
    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new TestClassesLibrary()); }

    void SetUp() override
    {
        ElementTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        gpu = dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
        ASSERT_NE(gpu, nullptr);
        recorder.context = gpu;
    }

    // The renderer made from its class, logging into the recorder's pass list.
    qix::Ref<renderertest::ComponentsTestRenderer> makeRenderer()
    {
        qix::Ref<renderertest::ComponentsTestRenderer> made(qix::Object::castTo<renderertest::ComponentsTestRenderer>(
            qix::findClass("ComponentsTestRenderer")->createObject()));
        made->log = &recorder.passCalls;
        made->readMask = [this] { return maskIsOn(); };
        return made;
    }

    // Whether the context writes every colour channel; false when it writes none.
    bool maskIsOn() const
    {
        graphics::GLFunctions* functions = gpu->getCurrentFunctions();
        if (functions == nullptr)
            return false;
        const std::array<bool, 4> mask = functions->getColorWriteMask();
        EXPECT_TRUE((mask == std::array<bool, 4>{true, true, true, true})
                    || (mask == std::array<bool, 4>{false, false, false, false}));
        return mask[0];
    }

    static kavel::AlphaTestFragmentModifier* addEffect(kavel::NodeRenderer& renderer, const char* label, bool active)
    {
        auto* effect = new kavel::AlphaTestFragmentModifier();
        effect->label.setValue(label, false);
        effect->activation.setValue(active ? qix::ActivationState::active : qix::ActivationState::inactive);
        renderer.effects.append(effect, false);
        return effect;
    }

    graphics::GLGraphicsContext* gpu = nullptr;
    DrawStepRecorder recorder;
};

TEST_F(NodeRendererDrawStep, PushesAroundTheDrawWhatItPopsAfterInMirrorOrder)
{
    struct Case
    {
        const char* name;
        std::function<void(renderertest::ComponentsTestRenderer&, DrawStepRecorder&, generatortest::ChainTestGeometry&)>
            setUp;
        bool depthOnly;
        double intensity;
        std::vector<const char*> calls;
    };
    kavel::GroupLightShader pushedLight;
    const auto noAlphaTest = [](renderertest::ComponentsTestRenderer& r, DrawStepRecorder&,
                                generatortest::ChainTestGeometry&) {
        r.depthBuffer.alphaThreshold.setValue(0.0, false);
    };
    const Case cases[] = {
        {"a geometry without the triangles the class requires: nothing",
         [](auto&, auto&, generatortest::ChainTestGeometry& g) { g.properties = {kavel::GeometryProperty::lines}; },
         false,
         1.0,
         {}},
        {"no shader: nothing pushed",
         [](renderertest::ComponentsTestRenderer& r, auto&, auto&) { r.answersNoShader = true; },
         false,
         1.0,
         {"prepare 1.000"}},
        {"the opacity times the intensity, and the default alpha test of 0.01",
         [](renderertest::ComponentsTestRenderer& r, auto&, auto&) { r.opacity.setValue(0.5, false); },
         false,
         0.5,
         {"prepare 0.250", "blend 2", "depth test write", "fragment  0.01", "draw lights DefaultLightShader mask on",
          "popFragment", "popDepth", "popBlend"}},
        {"threshold 0: no alpha test",
         noAlphaTest,
         false,
         1.0,
         {"prepare 1.000", "blend 2", "depth test write", "draw lights DefaultLightShader mask on", "popDepth",
          "popBlend"}},
        {"threshold 1.5: an alpha test at 1",
         [](renderertest::ComponentsTestRenderer& r, auto&, auto&) {
             r.depthBuffer.alphaThreshold.setValue(1.5, false);
         },
         false,
         1.0,
         {"prepare 1.000", "blend 2", "depth test write", "fragment  1.00", "draw lights DefaultLightShader mask on",
          "popFragment", "popDepth", "popBlend"}},
        {"three effects, the second inactive: the other two in list order",
         [&noAlphaTest](renderertest::ComponentsTestRenderer& r, DrawStepRecorder& d,
                        generatortest::ChainTestGeometry& g) {
             noAlphaTest(r, d, g);
             addEffect(r, "first", true);
             addEffect(r, "second", false);
             addEffect(r, "third", true);
         },
         false,
         1.0,
         {"prepare 1.000", "blend 2", "depth test write", "fragment first 0.00", "fragment third 0.00",
          "draw lights DefaultLightShader mask on", "popFragment", "popFragment", "popDepth", "popBlend"}},
        {"depth only: the colour mask off for the draw, no lights",
         noAlphaTest,
         true,
         1.0,
         {"prepare 1.000", "blend 2", "depth test write", "draw lights mask off", "popDepth", "popBlend"}},
        {"depth only without lights: the colour mask off all the same",
         [&noAlphaTest](renderertest::ComponentsTestRenderer& r, DrawStepRecorder& d,
                        generatortest::ChainTestGeometry& g) {
             noAlphaTest(r, d, g);
             r.withoutLights = true;
         },
         true,
         1.0,
         {"prepare 1.000", "blend 2", "depth test write", "draw mask off", "popDepth", "popBlend"}},
        {"the lights in effect, not the default one",
         [&noAlphaTest, &pushedLight](renderertest::ComponentsTestRenderer& r, DrawStepRecorder& d,
                                      generatortest::ChainTestGeometry& g) {
             noAlphaTest(r, d, g);
             d.current = {&pushedLight, &pushedLight};
         },
         false,
         1.0,
         {"prepare 1.000", "blend 2", "depth test write", "draw lights GroupLightShader GroupLightShader mask on",
          "popDepth", "popBlend"}},
        {"no depth writes, multiply, a draw that drew nothing",
         [&noAlphaTest](renderertest::ComponentsTestRenderer& r, DrawStepRecorder& d,
                        generatortest::ChainTestGeometry& g) {
             noAlphaTest(r, d, g);
             r.depthBuffer.write.setValue(false, false);
             r.depthBuffer.test.setValue(false, false);
             r.blendingMode.setValue(kavel::BlendingMode::multiply);
             r.drawAnswer = false;
             d.insideCamera = false;
         },
         false,
         1.0,
         {"prepare 1.000", "blend 5", "depth - -", "draw lights DefaultLightShader mask on", "popDepth", "popBlend"}},
        {"drawn outside a camera: its helpers inside one",
         [&noAlphaTest](renderertest::ComponentsTestRenderer& r, DrawStepRecorder& d,
                        generatortest::ChainTestGeometry& g) {
             noAlphaTest(r, d, g);
             d.insideCamera = false;
         },
         false,
         1.0,
         {"prepare 1.000", "blend 2", "depth test write", "draw lights DefaultLightShader mask on", "enterCamera",
          "leaveCamera", "popDepth", "popBlend"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        recorder.reset();
        generatortest::ChainTestGeometry geometry;
        const qix::Ref<renderertest::ComponentsTestRenderer> renderer = makeRenderer();
        c.setUp(*renderer, recorder, geometry);
        kavel::Pure3dLayerInterpreter interpreter(c.depthOnly, false);
        renderer->render(recorder, interpreter, geometry, c.intensity);
        EXPECT_EQ(recorder.passCalls, juce::StringArray(c.calls.data(), static_cast<int>(c.calls.size())))
            << recorder.passCalls.joinIntoString(" | ");
        EXPECT_TRUE(maskIsOn()) << "the colour mask is on again";
        EXPECT_EQ(renderer->writesDepth(), renderer->depthBuffer.write.getValue());
        if (juce::String(c.name).startsWith("the opacity"))
            EXPECT_DOUBLE_EQ(renderer->shader.opacity.getValue(), 0.25);
    }
}

TEST_F(NodeRendererDrawStep, AddsTheNodesGeneratorHelpersThenItselfWhenDrawnOutsideACamera)
{
    const qix::Ref<kavel::Node> node(new kavel::Node());
    // In a node the generator adds its own helpers, its active modifier
    // first; on a stage surface the surface's generator is added itself.
    auto* generator = new generatortest::ChainTestGenerator();
    generator->modifiers.append(new generatortest::ChainTestModifier(), false);
    node->setGenerator(generator);
    const qix::Ref<renderertest::ComponentsTestRenderer> inNode = makeRenderer();
    node->users.append(inNode.get(), false);
    const qix::Ref<renderertest::ComponentsTestRenderer> alone = makeRenderer();
    const qix::Ref<kavel::Surface> surface(new kavel::Surface());
    auto* surfaceGenerator = new generatortest::ChainTestGenerator();
    surfaceGenerator->modifiers.append(new generatortest::ChainTestModifier(), false);
    surface->geometry.set(surfaceGenerator, false);
    const qix::Ref<renderertest::ComponentsTestRenderer> onSurface = makeRenderer();
    surface->renderer.set(onSurface.get(), false);
    const qix::Ref<kavel::Surface> bareSurface(new kavel::Surface());
    const qix::Ref<renderertest::ComponentsTestRenderer> onBareSurface = makeRenderer();
    bareSurface->renderer.set(onBareSurface.get(), false);

    struct Case
    {
        const char* name;
        renderertest::ComponentsTestRenderer* renderer;
        bool insideCamera;
        juce::StringArray helpers;
    };
    const Case cases[] = {
        {"in a node",
         inNode.get(),
         false,
         {"ChainTestModifier at (0,0,0)", "ChainTestGenerator at (0,0,0)", "ComponentsTestRenderer at (0,0,0)"}},
        {"alone", alone.get(), false, {"ComponentsTestRenderer at (0,0,0)"}},
        {"inside a camera: none", inNode.get(), true, {}},
        {"on a stage surface: its generator",
         onSurface.get(),
         false,
         {"ChainTestGenerator at (0,0,0)", "ComponentsTestRenderer at (0,0,0)"}},
        {"on a stage surface without generator", onBareSurface.get(), false, {"ComponentsTestRenderer at (0,0,0)"}},
        {"on a stage surface inside a camera: none", onSurface.get(), true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        recorder.reset();
        recorder.insideCamera = c.insideCamera;
        generatortest::ChainTestGeometry geometry;
        kavel::Pure3dLayerInterpreter interpreter(false, false);
        c.renderer->log = &recorder.passCalls;
        c.renderer->render(recorder, interpreter, geometry, 1.0);
        EXPECT_EQ(recorder.helpers, c.helpers) << recorder.helpers.joinIntoString(" | ");
    }
}

TEST_F(NodeRendererDrawStep, DrawsItsNodesGeometryForTheRendererAsItsHelperAndNothingOutsideANode)
{
    const qix::Ref<kavel::Node> node(new kavel::Node());
    auto* generator = new generatortest::ChainTestGenerator();
    node->setGenerator(generator);
    const qix::Ref<renderertest::ComponentsTestRenderer> inNode = makeRenderer();
    node->users.append(inNode.get(), false);
    inNode->depthBuffer.alphaThreshold.setValue(0.0, false);

    inNode->renderBuiltinHelpers(recorder, true);
    const char* const drawn[] = {"prepare 1.000",    "blend 2",
                                 "depth test write", "draw lights DefaultLightShader mask on",
                                 "popDepth",         "popBlend"};
    EXPECT_EQ(recorder.passCalls, juce::StringArray(drawn, 6)) << recorder.passCalls.joinIntoString(" | ");
    EXPECT_EQ(generator->getBaseCalls(), 1);
    EXPECT_EQ(inNode->getTimingDepth(), 0) << "timed, and the timing closed";

    recorder.passCalls.clear();
    generator->baseAnswersNone = true;
    inNode->renderBuiltinHelpers(recorder, true);
    EXPECT_TRUE(recorder.passCalls.isEmpty()) << "no geometry: nothing";

    const qix::Ref<renderertest::ComponentsTestRenderer> alone = makeRenderer();
    alone->renderBuiltinHelpers(recorder, true);
    EXPECT_TRUE(recorder.passCalls.isEmpty()) << "outside a node: nothing";
}

TEST_F(NodeRendererDrawStep, MeasuresItsMapsAgainstItsDefaultMapResolutionAndShowsItsMap)
{
    const qix::Ref<renderertest::ComponentsTestRenderer> renderer = makeRenderer();
    EXPECT_EQ(renderer->getResolution(), glm::vec2(1024.0f, 1024.0f));
    EXPECT_EQ(renderer->getSize(), glm::vec2(0.0f));
    renderer->defaultMapResolution.setSize(256, 128, false);
    EXPECT_EQ(renderer->getResolution(), glm::vec2(256.0f, 128.0f));
    EXPECT_FLOAT_EQ(renderer->getAspectRatio(), 2.0f);
    EXPECT_EQ(renderer->getObject(), renderer.get());
    EXPECT_EQ(renderer->getContentElement(), renderer.get()) << "no member named map";
}

// The classes the default renderers are made of in these tests.
class DefaultSpritesTestSelector : public kavel::Element
{
public:
    qix::OwnedPointer<kavel::VertexMask> selector;

    QIX_CLASS(DefaultSpritesTestSelector, Element, .members = {{QIX_MEMBER(selector)}})
};

class SpritesDefaultTestRenderer : public renderertest::ComponentsTestRenderer
{
public:
    SpritesDefaultTestRenderer() { sprites.setOwner(this); }

    DefaultSpritesTestSelector sprites;

    QIX_CLASS(SpritesDefaultTestRenderer, ComponentsTestRenderer, .members = {{QIX_MEMBER(sprites)}})
};

class LinesDefaultTestRenderer : public renderertest::ComponentsTestRenderer
{
    QIX_CLASS(LinesDefaultTestRenderer, ComponentsTestRenderer)
};

class AgeDefaultTestMask : public kavel::VertexMask
{
    QIX_CLASS(AgeDefaultTestMask, VertexMask)
};

class DefaultRendererTestLibrary : public qix::Library
{
public:
    DefaultRendererTestLibrary()
    {
        declare<renderertest::ComponentsTestColorShader>();
        declare<renderertest::UnlitTestColorShader>();
        declare<renderertest::ComponentsTestRenderer>();
        declare<DefaultSpritesTestSelector>();
        declare<SpritesDefaultTestRenderer>();
        declare<LinesDefaultTestRenderer>();
        declare<AgeDefaultTestMask>();
    }
    juce::String getName() const override { return "DefaultRendererTest"; }
};

class DefaultNodeRenderers : public sdktest::SdkTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new DefaultRendererTestLibrary(); }
};

TEST_F(DefaultNodeRenderers, PointsGiveSpritesWithoutDepthTestLinesWireframesAndTheRestSurfaces)
{
    const kavel::DefaultNodeRendererClasses names;
    EXPECT_EQ(names.points, "SpritePointsNodeRenderer");
    EXPECT_EQ(names.lines, "WireframeLinesNodeRenderer");
    EXPECT_EQ(names.surfaces, "SurfaceNodeRenderer");
    EXPECT_EQ(names.ageSelector, "AgeVertexMask");

    kavel::DefaultNodeRendererClasses test;
    test.points = "SpritesDefaultTestRenderer";
    test.lines = "LinesDefaultTestRenderer";
    test.surfaces = "ComponentsTestRenderer";
    test.ageSelector = "AgeDefaultTestMask";
    struct Case
    {
        int32_t type;
        bool withAge;
        const char* className;
        bool depthTest;
        const char* selector;
    };
    const Case cases[] = {
        {graphics::GeometryType::points, false, "SpritesDefaultTestRenderer", false, nullptr},
        {graphics::GeometryType::points, true, "SpritesDefaultTestRenderer", false, "AgeDefaultTestMask"},
        {graphics::GeometryType::lines, true, "LinesDefaultTestRenderer", true, nullptr},
        {graphics::GeometryType::linesAdjacency, false, "ComponentsTestRenderer", true, nullptr},
        {graphics::GeometryType::triangles, true, "ComponentsTestRenderer", true, nullptr},
        {graphics::GeometryType::trianglesAdjacency, false, "ComponentsTestRenderer", true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(juce::String(c.type) + (c.withAge ? " with age" : ""));
        const qix::Ref<kavel::NodeRenderer> made = kavel::createDefaultNodeRenderer(c.type, c.withAge, test);
        ASSERT_NE(made.get(), nullptr);
        EXPECT_EQ(made->getClass()->getName(), c.className);
        EXPECT_EQ(made->getOwner(), nullptr);
        EXPECT_EQ(made->depthBuffer.test.getValue(), c.depthTest);
        if (auto* sprites = qix::Object::castTo<SpritesDefaultTestRenderer>(made.get()))
        {
            const kavel::VertexMask* selector = sprites->sprites.selector.get();
            EXPECT_EQ(selector != nullptr ? selector->getClass()->getName() : juce::String(),
                      juce::String(c.selector != nullptr ? c.selector : ""));
        }
    }
    test.surfaces = "NoSuchDefaultTestRenderer";
    EXPECT_EQ(kavel::createDefaultNodeRenderer(graphics::GeometryType::triangles, false, test).get(), nullptr);
}

using NodeRendererDeclarations = sdktest::SdkTest;

TEST_F(NodeRendererDeclarations, TheRendererAndItsComponentsDeclareTheirMembersAndAttributes)
{
    const int nodeUserVariables = qix::findClass("NodeUser")->getNumVariables();
    const sdktest::MemberRow renderer[] = {
        {"opacity", "Percentage"},
        {"blendingMode", "BlendingMode"},
        {"depthBuffer", "RendererDepthSettings"},
        {"autoIlluminate", "Percentage"},
        {"defaultMapResolution", "ImageResolution"},
        {"effects", "OwnedVector(FragmentModifier)"},
    };
    sdktest::expectMemberRows(qix::findClass("NodeRenderer"), renderer, nodeUserVariables);
    const int annotatedVariables = qix::findClass("AnnotatedElement")->getNumVariables();
    const sdktest::MemberRow component[] = {{"level", "Percentage"}, {"masks", "OwnedVector(VertexMask)"}};
    sdktest::expectMemberRows(qix::findClass("SurfaceComponent"), component, annotatedVariables);
    const sdktest::MemberRow layerBased[] = {{"level", "Percentage"},
                                             {"masks", "OwnedVector(VertexMask)"},
                                             {"map", "OwnedPointer(LayerGenerator)"},
                                             {"scale", "Size2d(Real)"},
                                             {"wrapModes", "FrameWrapModes"}};
    sdktest::expectMemberRows(qix::findClass("LayerBasedSurfaceComponent"), layerBased, annotatedVariables);
    const sdktest::MemberRow mapBased[] = {{"level", "Percentage"},
                                           {"masks", "OwnedVector(VertexMask)"},
                                           {"map", "OwnedPointer(DirectionalMapGenerator)"}};
    sdktest::expectMemberRows(qix::findClass("DirectionalMapBasedSurfaceComponent"), mapBased, annotatedVariables);
    const sdktest::MemberRow shader[] = {{"mask", "WeakPointer(VertexMask)"}};
    sdktest::expectMemberRows(qix::findClass("SurfaceComponentShader"), shader);
    const sdktest::MemberRow layerShader[] = {{"mask", "WeakPointer(VertexMask)"},
                                              {"scale", "Size2d(Real)"},
                                              {"wrapModes", "FrameWrapModes"},
                                              {"texture", "WeakPointer(Texture)"}};
    sdktest::expectMemberRows(qix::findClass("LayerBasedSurfaceComponentShader"), layerShader);
    const sdktest::MemberRow mapShader[] = {{"mask", "WeakPointer(VertexMask)"},
                                            {"map", "WeakPointer(DirectionalMap)"}};
    sdktest::expectMemberRows(qix::findClass("DirectionalMapBasedSurfaceComponentShader"), mapShader);

    const char* const repeat = "{top = \"repeat\", bottom = \"repeat\", left = \"repeat\", right = \"repeat\"}";
    const sdktest::MemberAttributeRow attributes[] = {
        {"NodeRenderer", "opacity", "default", "1.0"},
        {"NodeRenderer", "opacity", "oftenAnimated", "True"},
        {"NodeRenderer", "blendingMode", "default", "\"normal\""},
        {"NodeRenderer", "blendingMode", "advanced", "True"},
        {"NodeRenderer", "autoIlluminate", "default", "0.0"},
        {"NodeRenderer", "defaultMapResolution", "default", "{preset=\"custom\",width=1024,height=1024}"},
        {"NodeRenderer", "defaultMapResolution", "advanced", "True"},
        {"NodeRenderer", "effects", "showAtBottom", "True"},
        {"SurfaceComponent", "level", "default", "1.0"},
        {"SurfaceComponent", "level", "advanced", "True"},
        {"SurfaceComponent", "level", "oftenAnimated", "True"},
        {"SurfaceComponent", "masks", "showAtBottom", "True"},
        {"LayerBasedSurfaceComponent", "map", "default",
         "=> 'UniformLayerGenerator {\ncolor = {red = 1.0, green = 1.0, blue = 1.0, alpha = 1.0}\n}"},
        {"LayerBasedSurfaceComponent", "map", "displayInElementTree", "True"},
        {"LayerBasedSurfaceComponent", "scale", "default", "{width=1.0, height=1.0, linked=True}"},
        {"LayerBasedSurfaceComponent", "wrapModes", "default", repeat},
        {"LayerBasedSurfaceComponent", "wrapModes", "advanced", "True"},
        {"DirectionalMapBasedSurfaceComponent", "map", "default", "=> 'CubeDirectionalMapGenerator void"},
        {"DirectionalMapBasedSurfaceComponent", "map", "displayInElementTree", "True"},
        {"LayerBasedSurfaceComponentShader", "scale", "default", "{width=1.0, height=1.0, linked=True}"},
        {"LayerBasedSurfaceComponentShader", "wrapModes", "default", repeat},
        {"LayerBasedSurfaceComponentShader", "wrapModes", "advanced", "True"},
    };
    sdktest::expectMemberAttributes(attributes);

    const struct
    {
        const char* className;
        const char* attribute;
        const char* text;
    } classAttributes[] = {
        {"NodeRenderer", "friendlyName", "3D Renderer"},
        {"NodeRenderer", "mainValue", "opacity"},
        {"NodeRenderer", "secondValue", "blendingMode"},
        {"SurfaceComponent", "mainValue", "level"},
        {"SurfaceComponentShader", "shaderSourceCodeOrigin", "KavelSDK/Node/SurfaceComponentShader.kglsl"},
        {"LayerBasedSurfaceComponentShader", "shaderSourceCodeOrigin",
         "KavelSDK/Node/LayerBasedSurfaceComponentShader.kglsl"},
        {"DirectionalMapBasedSurfaceComponentShader", "shaderSourceCodeOrigin",
         "KavelSDK/Node/DirectionalMapBasedSurfaceComponentShader.kglsl"},
    };
    for (const auto& row : classAttributes)
        EXPECT_EQ(qix::findClass(row.className)->getTextAttribute(row.attribute), row.text)
            << row.className << " " << row.attribute;
}
} // namespace
} // namespace KAVEL_TEST_UNIT
} // namespace
