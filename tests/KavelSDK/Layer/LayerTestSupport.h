#pragma once

// The layer fixture: on the element tests' rendering service (one whole
// start per suite), a composition holding a layer whose generator is a
// uniform test picture and whose single renderer has no placement, a layer
// interpreter that composites as a composition's does, and frames rendered
// into a frame-buffer renderer of 64 × 64 and read back. With it, test
// classes for renderers: effects, a camera that cannot show flat layers,
// lights and a renderer that writes down what a render pushes.

#include "KavelSDK/Element/ElementTestSupport.h"
#include "KavelSDK/Layer/LayerPipelineTestSupport.h"
#include "KavelSDK/Layer/LayerShadingTestSupport.h"
#include "KavelSDK/Renderable/RenderableTestSupport.h"
#include "KavelSDK/Type/RecordingRenderer.h"

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/FragmentModifier.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Element/Tool.h>
#include <KavelSDK/Node/Camera.h>

#include <graphics/GLGraphicsContext.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace layertest
{
// Red, green, blue, alpha, 0 to 255.
using Rgba = std::array<int, 4>;

// Composites as a composition's interpreter does: flat renderers draw, each
// layer in its renderer's blending mode. It counts the layers handed to it.
class CompositingTestInterpreter : public kavel::LayerInterpreter
{
public:
    bool drawsFlatRenderers() const override { return drawsFlat; }
    bool acceptsSceneTarget(kavel::SceneTarget& /*target*/) const override { return acceptsTargets; }
    bool drawLayer(kavel::GraphicsRenderer& renderer, kavel::SingleLayerRenderer& layerRenderer,
                   kavel::Texture* texture, double opacity) override
    {
        ++layersDrawn;
        renderer.pushBlendingMode(static_cast<int32_t>(layerRenderer.blendingMode.getValue()));
        layerRenderer.drawLayerTexture(renderer, texture, opacity);
        renderer.popBlendingMode();
        return true;
    }
    kavel::VideoRasterizer* getOwner() const override { return nullptr; }
    bool rendersCompositionsIn3d() const override { return compositionsIn3d; }
    bool draws3dRenderers() const override { return draws3d; }
    bool isDepthOnly() const override { return depthOnly; }

    bool drawsFlat = true;
    bool acceptsTargets = true;
    bool compositionsIn3d = true;
    bool draws3d = true;
    bool depthOnly = false;
    int layersDrawn = 0;
};

// An effect that writes down its calls, with its label, on a shared list.
class RecordingEffect : public kavel::LayerRendererEffect
{
public:
    juce::StringArray* calls = nullptr;
    glm::mat4 lastMatrix{0.0f};

    void draw(kavel::GraphicsRenderer& /*renderer*/, kavel::Texture* /*texture*/, bool afterLayer,
              const glm::mat4& placementMatrix) override
    {
        lastMatrix = placementMatrix;
        if (calls != nullptr)
            calls->add("effect " + label.getValue() + (afterLayer ? " after" : " before"));
    }

    QIX_CLASS(RecordingEffect, LayerRendererEffect)
};

// A camera through which flat layers cannot be shown, as a spherical one;
// its helper is itself, whether or not it is live.
class NoFlatLayersCamera : public kavel::AffineCamera
{
public:
    bool canDisplayFlatLayers() const override { return false; }
    void addHelpers(kavel::GraphicsRenderer& renderer) override { renderer.addHelper(*this); }

    QIX_CLASS(NoFlatLayersCamera, AffineCamera, .attributes = {{"friendlyName", "\"Dome Camera\""}})
};

// A placement that writes down the guides it is asked to draw.
class HelperTestPlacement : public TreeTestPlacement
{
public:
    std::vector<bool> helpersDrawn;

    void renderBuiltinHelpers(kavel::GraphicsRenderer& /*renderer*/, bool selected) override
    {
        helpersDrawn.push_back(selected);
    }

    QIX_CLASS(HelperTestPlacement, TreeTestPlacement)
};

// Writes down, on the pass list, the render states a renderer pushes and
// the opacity each draw hands its texture shader.
class LayerRecordingRenderer : public typetest::RecordingRenderer
{
public:
    void pushDepthState(bool test, bool write) override
    {
        passCalls.add(juce::String("pushDepth test ") + (test ? "on" : "off") + " write " + (write ? "on" : "off"));
    }
    void popDepthState() override { passCalls.add("popDepth"); }
    void pushBlendingMode(int32_t mode) override { passCalls.add("pushBlending " + juce::String(mode)); }
    void popBlendingMode() override { passCalls.add("popBlending"); }
    void pushFragmentModifier(kavel::FragmentModifier& modifier) override
    {
        auto* alphaTest = dynamic_cast<kavel::AlphaTestFragmentModifier*>(&modifier);
        passCalls.add("pushAlphaTest " + (alphaTest != nullptr ? text(float(alphaTest->threshold.getValue())) : "?"));
    }
    void popFragmentModifier() override { passCalls.add("popAlphaTest"); }
    void pushWindowMatrix(const glm::mat4& m) override
    {
        RecordingRenderer::pushWindowMatrix(m);
        passCalls.add("pushWindow");
    }
    void popWindowMatrix() override
    {
        RecordingRenderer::popWindowMatrix();
        passCalls.add("popWindow");
    }
    bool beginDraw(kavel::FragmentColorShader& colorShader, graphics::GeometryShader* geometryShader) override
    {
        const bool begun = RecordingRenderer::beginDraw(colorShader, geometryShader);
        if (auto* textured = dynamic_cast<kavel::TextureFragmentColorShader*>(&colorShader))
            passCalls.add("opacity " + text(float(textured->opacity.getValue())));
        return begun;
    }
};

// An element of class Base that is a scene target as well, named by its
// label, taking every layer.
template <class Base>
class ElementAsSceneTarget : public Base, public kavel::SceneTarget
{
public:
    qix::Object* getObject() const override { return const_cast<ElementAsSceneTarget*>(this); }
    juce::String getTargetName() const override { return this->label.getValue(); }
    bool belongsTo(const qix::Object* /*owner*/) const override { return true; }
    void collectContentMaps(kavel::ContentMapSet& /*maps*/) override {}
    bool drawLayer(kavel::GraphicsRenderer& /*renderer*/, qix::Object* /*owner*/,
                   kavel::SingleLayerRenderer& /*layerRenderer*/, kavel::Texture* /*texture*/,
                   double /*opacity*/) override
    {
        return false;
    }
};

// A scene target that is an element, as the stage's targets are.
class ElementSceneTarget : public ElementAsSceneTarget<kavel::AnnotatedElement>
{
public:
    glm::vec2 getSize() const override { return glm::vec2(0.0f); }
    glm::vec2 getResolution() const override { return {1280.0f, 720.0f}; }

    QIX_CLASS(ElementSceneTarget, AnnotatedElement)
};

// A content area element, scene target and holder of masks.
class AreaSceneTarget : public PipelineContentArea
{
public:
    QIX_CLASS(AreaSceneTarget, PipelineContentArea)
};

class LayerTestTool : public kavel::Tool
{
public:
    QIX_CLASS(LayerTestTool, Tool)
};

// A renderable that writes down, on the recording renderer's pass list,
// that it rendered and whether the composition above it was timing then.
class CompoTimingProbe : public kavel::Renderable
{
public:
    void render3d(kavel::GraphicsRenderer& renderer, kavel::LayerInterpreter& /*interpreter*/) override
    {
        const auto* compo = qix::Object::castTo<kavel::Compo>(findParentOfClass(kavel::Compo::getStaticClass()));
        if (auto* recording = dynamic_cast<typetest::RecordingRenderer*>(&renderer))
            recording->passCalls.add(
                juce::String("probe")
                + (compo != nullptr && compo->getTimingDepth() > 0 ? " inside the composition's timing" : ""));
    }

    QIX_CLASS(CompoTimingProbe, Renderable)
};

class LayerTestClasses : public PipelineTestClasses
{
public:
    LayerTestClasses()
    {
        declare<LayerTestTool>();
        declare<CompoTimingProbe>();
        declare<ElementSceneTarget>();
        declare<AreaSceneTarget>();
        declare<RecordingEffect>();
        declare<NoFlatLayersCamera>();
        declare<HelperTestPlacement>();
        declare<renderabletest::TestLightShader>();
        declare<renderabletest::TestLight>();
        declare<renderabletest::TestScene>();
    }
    juce::String getName() const override { return "LayerTest"; }
};

// The SDK's modules with the layer tests' classes ahead of them, then the
// layer plug-in, without a rendering service.
class LayerClassesTest : public layerplugintest::LayerPluginTest
{
protected:
    qix::Library* makeTestClassesFirst() override { return new LayerTestClasses(); }
};

// A composition, live in the test's element space, holding `layer`: its
// generator `generator` is opaque red at 64 × 64, its renderer `single`
// draws over the whole target ("placement" empty) in the normal mode.
class LayerTest : public elementtest::ElementTest
{
protected:
    static constexpr int side = 64;

    void addLibraries(qix::TopLevelLibrary& top) override { top.addSubLibrary(new LayerTestClasses()); }

    void SetUp() override
    {
        ElementTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        compo = new kavel::Compo();
        compo->label.setValue("compo", false);
        compo->processor.resolution.width.setValue(side);
        compo->processor.resolution.height.setValue(side);
        layer = new kavel::Layer();
        layer->label.setValue("layer", false);
        compo->renderables.append(layer, false);
        generator = put<PipelineUniformGenerator>(layer->generator);
        generator->resolution = {static_cast<float>(side), static_cast<float>(side)};
        generator->picture.color.setValue(1.0, 0.0, 0.0, 1.0);
        single = put<kavel::SingleLayerRenderer>(layer->renderer);
        single->placement.set(nullptr, false);
        ASSERT_TRUE(task->space.setRootElement(compo.get(), nullptr, true));
    }

    void TearDown() override
    {
        task->space.clearRootElement();
        compo = nullptr;
        ElementTest::TearDown();
    }

    graphics::GLGraphicsContext& gpu()
    {
        return *dynamic_cast<graphics::GLGraphicsContext*>(program->rendering()->graphicsContext.get());
    }

    // One frame of side × side, 8 bits a channel, cleared to transparent
    // black, rows from the top.
    std::vector<Rgba> renderFrame(const std::function<void(kavel::GraphicsRenderer&)>& draw)
    {
        const std::vector<glm::vec4> read =
            drawFrame(gpu(), side, side, glm::vec4(0.0f), draw, graphics::PixelType::clamped8Bits);
        std::vector<Rgba> pixels(read.size());
        for (size_t k = 0; k < read.size(); ++k)
        {
            const size_t row = k / side;
            const size_t column = k % side;
            const glm::vec4& p = read[(side - 1 - row) * side + column];
            pixels[k] = {channel(p.r), channel(p.g), channel(p.b), channel(p.a)};
        }
        return pixels;
    }
    std::vector<Rgba> renderLayer() { return renderLayer(interpreter); }
    std::vector<Rgba> renderLayer(kavel::LayerInterpreter& pass)
    {
        return renderFrame([&](kavel::GraphicsRenderer& renderer) { layer->render3d(renderer, pass); });
    }

    static int channel(float value) { return static_cast<int>(std::lround(value * 255.0f)); }
    static Rgba at(const std::vector<Rgba>& pixels, int x, int y) { return pixels[static_cast<size_t>(y * side + x)]; }
    // Whether every channel of every pixel lies within the tolerance of the expected one.
    static ::testing::AssertionResult allPixelsNear(const std::vector<Rgba>& pixels, const Rgba& expected,
                                                    int tolerance)
    {
        if (pixels.size() != static_cast<size_t>(side * side))
            return ::testing::AssertionFailure() << pixels.size() << " pixels";
        for (size_t k = 0; k < pixels.size(); ++k)
            for (size_t c = 0; c < 4; ++c)
                if (std::abs(pixels[k][c] - expected[c]) > tolerance)
                    return ::testing::AssertionFailure()
                           << "pixel " << k << " is (" << pixels[k][0] << ", " << pixels[k][1] << ", " << pixels[k][2]
                           << ", " << pixels[k][3] << ")";
        return ::testing::AssertionSuccess();
    }
    // Whether the top-left quadrant shows `inside` and the rest is
    // transparent, leaving alone the pixels along the quadrants' edges; names
    // the first five pixels that differ.
    static ::testing::AssertionResult onlyTopLeftQuadrantShows(const std::vector<Rgba>& pixels, const Rgba& inside)
    {
        if (pixels.size() != static_cast<size_t>(side * side))
            return ::testing::AssertionFailure() << pixels.size() << " pixels";
        const int half = side / 2;
        int mismatches = 0;
        ::testing::AssertionResult result = ::testing::AssertionFailure();
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                if (x == half - 1 || x == half || y == half - 1 || y == half)
                    continue;
                const Rgba expected = x < half && y < half ? inside : Rgba{0, 0, 0, 0};
                const Rgba seen = at(pixels, x, y);
                if (seen != expected && ++mismatches <= 5)
                    result << "pixel (" << x << ", " << y << ") is (" << seen[0] << ", " << seen[1] << ", " << seen[2]
                           << ", " << seen[3] << "); ";
            }
        if (mismatches == 0)
            return ::testing::AssertionSuccess();
        return result << mismatches << " pixels differ";
    }

    qix::Ref<kavel::Compo> compo;
    kavel::Layer* layer = nullptr;
    PipelineUniformGenerator* generator = nullptr;
    kavel::SingleLayerRenderer* single = nullptr;
    CompositingTestInterpreter interpreter;
};
} // namespace layertest
