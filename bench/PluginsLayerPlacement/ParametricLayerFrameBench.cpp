// One frame of 100 layers, each a uniform test picture a quarter of the
// canvas wide and high, turned by its parametric placement, drawn through
// Layer::render3d into a 1920 x 1080 frame buffer with an interpreter that
// composites as a composition's does: once with every placement changed
// before each frame, so that each refills its transform, once with the
// placements unchanged, and against the same 100 turned quads drawn by hand
// in OpenGL with one program that maps the unit square through the same
// matrices, all in the same run (run under xvfb-run). Every frame ends with
// glFinish; the ratios within one run are what count.
//
//   xvfb-run -a taskset -c 7 build/bench/bench/PluginsLayerPlacement_bench
#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <Plugins/Layer/Placement/LayerPlacementLibrary.h>
#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/Compo.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerInterpreter.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <glm/gtc/type_ptr.hpp>
#include <glm/vec4.hpp>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;
constexpr int layerCount = 100;
const glm::vec4 layerColor(0.5f, 0.25f, 0.125f, 0.5f);

class PlacementFrameBenchService : public qix::Service
{
public:
    PlacementFrameBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(PlacementFrameBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

// The uniform picture the plug-ins' uniform generator makes.
class PlacementFrameBenchGenerator : public kavel::LayerGenerator
{
public:
    kavel::UniformTexture picture;

    kavel::Texture* getTexture() override { return &picture; }
    glm::vec2 getResolution() const override { return {frameWidth, frameHeight}; }
    glm::vec2 getSize() const override { return {1.0f, 1.0f}; }

    QIX_CLASS(PlacementFrameBenchGenerator, LayerGenerator)
};

// The benchmark's classes, then the plug-in's placements.
class PlacementFrameBenchLibrary : public qix::Library
{
public:
    PlacementFrameBenchLibrary()
    {
        declare<PlacementFrameBenchService>();
        declare<PlacementFrameBenchGenerator>();
        addSubLibrary(kavel::createLayerPlacementLibrary());
    }
    juce::String getName() const override { return "PlacementFrameBench"; }
};

struct PlacementFrameBenchContext : graphicsbench::RenderingBenchHost<PlacementFrameBenchService>
{
    PlacementFrameBenchContext() : RenderingBenchHost(new PlacementFrameBenchLibrary(), "placement frame bench") {}
};

class PlacementFrameBenchInterpreter : public kavel::LayerInterpreter
{
public:
    bool drawsFlatRenderers() const override { return true; }
    bool acceptsSceneTarget(kavel::SceneTarget& /*target*/) const override { return true; }
    bool drawLayer(kavel::GraphicsRenderer& renderer, kavel::SingleLayerRenderer& layerRenderer,
                   kavel::Texture* texture, double opacity) override
    {
        renderer.pushBlendingMode(static_cast<int32_t>(layerRenderer.blendingMode.getValue()));
        layerRenderer.drawLayerTexture(renderer, texture, opacity);
        renderer.popBlendingMode();
        return true;
    }
    kavel::VideoRasterizer* getOwner() const override { return nullptr; }
    bool draws3dRenderers() const override { return true; }
};

// Where layer i sits and how far it is turned.
glm::vec2 layerPosition(int i)
{
    return {0.125f + 0.075f * static_cast<float>(i % 10), 0.125f + 0.075f * static_cast<float>(i / 10)};
}

float layerTurn(int i, int64_t frame)
{
    return 0.1f * static_cast<float>(i) + 0.001f * static_cast<float>(frame);
}

void drawLayerFrames(benchmark::State& state, bool changeEveryFrame)
{
    PlacementFrameBenchContext& d = graphicsbench::getHost<PlacementFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const qix::Ref<kavel::Compo> compo(new kavel::Compo());
    compo->processor.resolution.width.setValue(frameWidth);
    compo->processor.resolution.height.setValue(frameHeight);
    std::vector<kavel::Layer*> layers;
    std::vector<kavel::Parametric2dPlacement*> placements;
    for (int i = 0; i < layerCount; ++i)
    {
        auto* layer = new kavel::Layer();
        compo->renderables.append(layer, false);
        auto* generator = new PlacementFrameBenchGenerator();
        generator->picture.color.setValue(layerColor.r, layerColor.g, layerColor.b, layerColor.a);
        layer->generator.set(generator, false);
        auto* single = new kavel::SingleLayerRenderer();
        layer->renderer.set(single, false);
        auto* placement = new kavel::Parametric2dPlacement();
        single->placement.set(placement, false);
        auto* size = new kavel::SizePlacement2dScale();
        size->size.setSize(0.25, 0.25, false);
        placement->scale.set(size, false);
        placement->position.setPoint(layerPosition(i), false);
        placement->rotation.setValue(layerTurn(i, 0), true);
        layers.push_back(layer);
        placements.push_back(placement);
    }
    kavel::FrameBufferRenderer target;
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    target.configure(quality, {frameWidth, frameHeight}, true, false);
    target.initialize(d.context.get(), nullptr, "placement frame bench", false);
    PlacementFrameBenchInterpreter interpreter;
    int64_t frame = 1;
    int64_t refills = 0;
    for (auto _ : state)
    {
        if (changeEveryFrame)
            for (int i = 0; i < layerCount; ++i)
                placements[static_cast<size_t>(i)]->rotation.setValue(layerTurn(i, frame), true);
        d.context->beginFrame({}, static_cast<uint64_t>(frame));
        if (!target.bindFrameBuffer())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
        d.context->resetRenderState();
        target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
        for (size_t i = 0; i < layers.size(); ++i)
        {
            refills += placements[i]->isDirty() ? 1 : 0;
            layers[i]->render3d(*target.renderer, interpreter);
        }
        target.endRender(frame++);
        d.gl->finish();
    }
    state.counters["layers/frame"] = layerCount;
    state.counters["refills/frame"] =
        benchmark::Counter(static_cast<double>(refills) / static_cast<double>(frame > 1 ? frame - 1 : 1));
}

void BM_PlacedLayerFrameRefillingEveryPlacement(benchmark::State& state)
{
    drawLayerFrames(state, true);
}

void BM_PlacedLayerFrameWithUnchangedPlacements(benchmark::State& state)
{
    drawLayerFrames(state, false);
}

void BM_PlacedLayerFrameStraightToOpenGL(benchmark::State& state)
{
    PlacementFrameBenchContext& d = graphicsbench::getHost<PlacementFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    // The unit square through the placement's matrix onto the canvas
    // (fractions), then into clip space.
    const GLuint program = objects.makeProgram("#version 330 core\n"
                                               "layout(location = 0) in vec2 position;\n"
                                               "uniform mat3 placement;\n"
                                               "void main() {\n"
                                               "  vec3 p = placement * vec3(position, 1.0);\n"
                                               "  gl_Position = vec4(2.0 * p.xy - p.z, 0.0, p.z);\n"
                                               "}\n",
                                               "#version 330 core\n"
                                               "uniform vec4 color;\n"
                                               "out vec4 result;\n"
                                               "void main() { result = color; }\n");
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const float square[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    const GLint colorLocation = gl.GetUniformLocation(program, "color");
    const GLint placementLocation = gl.GetUniformLocation(program, "placement");
    const float aspectRatio = static_cast<float>(frameWidth) / static_cast<float>(frameHeight);
    int64_t frame = 1;
    for (auto _ : state)
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, frameWidth, frameHeight);
        gl.Disable(GL_BLEND);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.Enable(GL_BLEND);
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl.UseProgram(program);
        gl.BindVertexArray(array);
        for (int i = 0; i < layerCount; ++i)
        {
            const glm::mat3 h = kavel::makeParametric2dPlacementMatrix(
                glm::vec2(0.5f), layerPosition(i), layerTurn(i, frame), glm::vec2(0.25f), aspectRatio);
            gl.UniformMatrix3fv(placementLocation, 1, GL_FALSE, glm::value_ptr(h));
            gl.Uniform4f(colorLocation, layerColor.r, layerColor.g, layerColor.b, layerColor.a);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
        ++frame;
    }
    state.counters["layers/frame"] = layerCount;
}

BENCHMARK(BM_PlacedLayerFrameRefillingEveryPlacement)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlacedLayerFrameWithUnchangedPlacements)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlacedLayerFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
