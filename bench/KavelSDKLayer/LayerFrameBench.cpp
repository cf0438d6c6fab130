// One frame of 100 layers over the whole of a 1920 x 1080 target: each a
// uniform test picture drawn by a single renderer without placement in the
// "normal" mode, through Layer::render3d with an interpreter that
// composites as a composition's does (the renderer of a frame-buffer
// renderer, the generator's picture, the renderer's output texture, the
// blending technique); against 100 blended quads over the whole target
// drawn by hand in OpenGL with one program, in the same run (run under
// xvfb-run). The frame is bound by filling the target. Every frame ends with
// glFinish; the ratio within one run is what counts, the machine's load
// weighs on both sides alike.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/KavelSDKLayer_bench --benchmark_filter=LayerFrame
#include "KavelSDKLayer/LayerFrameBenchSupport.h"

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int layerFrameLayers = 100;
const glm::vec4 layerFrameColor(0.5f, 0.25f, 0.125f, 0.01f);

struct LayerFrameBenchContext : graphicsbench::RenderingBenchHost<layerbench::LayerFrameBenchService>
{
    LayerFrameBenchContext()
        : RenderingBenchHost(new layerbench::LayerFrameBenchLibrary("LayerFrameBench", nullptr), "layer frame bench")
    {
    }
};

void BM_LayerFrameThroughTheLayers(benchmark::State& state)
{
    LayerFrameBenchContext& d = graphicsbench::getHost<LayerFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const qix::Ref<kavel::Compo> compo(new kavel::Compo());
    std::vector<kavel::Layer*> layers;
    for (int i = 0; i < layerFrameLayers; ++i)
        layerbench::addUniformLayer(*compo, layerFrameColor, layers)->placement.set(nullptr, false);
    kavel::FrameBufferRenderer target;
    layerbench::initializeLayerFrameTarget(target, d.context.get(), "layer frame bench");
    layerbench::LayerFrameBenchInterpreter interpreter;
    int64_t frame = 1;
    for (auto _ : state)
    {
        d.context->beginFrame({}, static_cast<uint64_t>(frame));
        if (!target.bindFrameBuffer())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
        d.context->resetRenderState();
        target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
        for (kavel::Layer* layer : layers)
            layer->render3d(*target.renderer, interpreter);
        target.endRender(frame++);
        d.gl->finish();
    }
    state.counters["layers/frame"] = layerFrameLayers;
}

void BM_LayerFrameStraightToOpenGL(benchmark::State& state)
{
    LayerFrameBenchContext& d = graphicsbench::getHost<LayerFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram("#version 330 core\n"
                                               "layout(location = 0) in vec2 position;\n"
                                               "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n",
                                               "#version 330 core\n"
                                               "uniform vec4 color;\n"
                                               "out vec4 result;\n"
                                               "void main() { result = color; }\n");
    const GLuint framebuffer = objects
                                   .makeColorTarget(layerbench::layerFrameWidth, layerbench::layerFrameHeight, GL_RGBA8,
                                                    GL_RGBA, GL_UNSIGNED_BYTE)
                                   .framebuffer;
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    const GLint colorLocation = gl.GetUniformLocation(program, "color");
    for (auto _ : state)
    {
        graphicsbench::beginBlendedFrame(gl, framebuffer, layerbench::layerFrameWidth, layerbench::layerFrameHeight,
                                         GL_SRC_ALPHA);
        gl.UseProgram(program);
        gl.BindVertexArray(array);
        for (int i = 0; i < layerFrameLayers; ++i)
        {
            gl.Uniform4f(colorLocation, layerFrameColor.r, layerFrameColor.g, layerFrameColor.b, layerFrameColor.a);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    state.counters["layers/frame"] = layerFrameLayers;
}

BENCHMARK(BM_LayerFrameThroughTheLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_LayerFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
