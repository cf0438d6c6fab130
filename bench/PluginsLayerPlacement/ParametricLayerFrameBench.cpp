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
#include "PluginsLayerPlacement/PlacementBenchHost.h"

#include <Plugins/Layer/Placement/Parametric2dPlacement.h>
#include <Plugins/Layer/Placement/Placement2dScale.h>

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>

#include <qix/core/ClassRegistry.h>
#include <qix/runtime/Program.h>

#include <glm/gtc/type_ptr.hpp>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int frameWidth = layerbench::layerFrameWidth;
constexpr int frameHeight = layerbench::layerFrameHeight;
constexpr int layerCount = 100;
const glm::vec4 layerColor(0.5f, 0.25f, 0.125f, 0.5f);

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
    placementbench::PlacementFrameBenchContext& d =
        graphicsbench::getHost<placementbench::PlacementFrameBenchContext>();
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
        kavel::SingleLayerRenderer* single = layerbench::addUniformLayer(*compo, layerColor, layers);
        auto* placement = new kavel::Parametric2dPlacement();
        single->placement.set(placement, false);
        auto* size = new kavel::SizePlacement2dScale();
        size->size.setSize(0.25, 0.25, false);
        placement->scale.set(size, false);
        placement->position.setPoint(layerPosition(i), false);
        placement->rotation.setValue(layerTurn(i, 0), true);
        placements.push_back(placement);
    }
    kavel::FrameBufferRenderer target;
    layerbench::initializeLayerFrameTarget(target, d.context.get(), "placement frame bench");
    layerbench::LayerFrameBenchInterpreter interpreter;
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
    placementbench::PlacementFrameBenchContext& d =
        graphicsbench::getHost<placementbench::PlacementFrameBenchContext>();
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
        graphicsbench::beginBlendedFrame(gl, framebuffer, frameWidth, frameHeight, GL_SRC_ALPHA);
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
