// One frame of a 1280 x 720 composition of 50 half-transparent uniform
// layers over the whole target, each drawn by a single renderer in the
// "normal" mode: through the composition's texture (its rasterizer-info map,
// the rasterizer, the default camera, the renderable scene and the layers),
// with one layer's opacity changed each frame so that the frame stamp moves;
// the same composition asked again with nothing changed, whose stamp spares
// the render; against the 50 quads drawn by hand in OpenGL with premultiplied
// blending, in the same run (under xvfb-run). Every frame ends with glFinish.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/KavelSDKLayer_bench --benchmark_filter=CompoFrame
#include "KavelSDKLayer/LayerFrameBenchSupport.h"

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Type/ImageResolution.h>

#include <benchmark/benchmark.h>

namespace
{
constexpr int compoFrameLayers = 50;
constexpr int compoFrameWidth = 1280;
constexpr int compoFrameHeight = 720;
const glm::vec4 compoFrameColor(0.5f, 0.25f, 0.125f, 0.5f);

struct CompoFrameBenchContext : graphicsbench::RenderingBenchHost<layerbench::LayerFrameBenchService>
{
    CompoFrameBenchContext()
        : RenderingBenchHost(new layerbench::LayerFrameBenchLibrary("CompoFrameBench", nullptr), "compo frame bench")
    {
    }
};

// The composition of the benchmark, its map owned as a preload owns it.
struct BenchCompo
{
    explicit BenchCompo(graphics::GraphicsContext* context) : compo(new kavel::Compo())
    {
        compo->processor.resolution.setResolution(compoFrameWidth, compoFrameHeight);
        compo->processor.quality.automatic.setValue(false, false);
        compo->processor.quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        std::vector<kavel::Layer*> layers;
        for (int i = 0; i < compoFrameLayers; ++i)
        {
            kavel::SingleLayerRenderer* single = layerbench::addUniformLayer(*compo, compoFrameColor, layers);
            single->placement.set(nullptr, false);
            singles.push_back(single);
        }
        compo->rasterizerInfos.contentRenderable.set(&compo->renderableScene, false);
        compo->rasterizerInfos.setOwner(context, compo.get());
    }
    ~BenchCompo() { compo->rasterizerInfos.releaseAll(); }

    // The frame's picture, rendered when the stamp moved.
    kavel::Texture* frame(int64_t number)
    {
        compo->rasterizerInfos.update(number);
        return compo->getTexture();
    }

    qix::Ref<kavel::Compo> compo;
    std::vector<kavel::SingleLayerRenderer*> singles;
};

void runCompoFrames(benchmark::State& state, bool changeEachFrame)
{
    CompoFrameBenchContext& d = graphicsbench::getHost<CompoFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    BenchCompo bench(d.context.get());
    int64_t number = 1;
    d.context->beginFrame({}, static_cast<uint64_t>(number));
    if (bench.frame(number++) == nullptr)
    {
        state.SkipWithError("no picture");
        return;
    }
    d.gl->finish();
    for (auto _ : state)
    {
        // Each round over the layers sets the other of two opacities, the
        // first round the one the layers do not start with, so that every
        // frame changes one.
        if (changeEachFrame)
            bench.singles[static_cast<size_t>(number % compoFrameLayers)]->opacity.setValue(
                ((number / compoFrameLayers) & 1) != 0 ? 1.0 : 0.75, true);
        d.context->beginFrame({}, static_cast<uint64_t>(number));
        benchmark::DoNotOptimize(bench.frame(number++));
        d.gl->finish();
    }
    state.counters["layers/frame"] = compoFrameLayers;
}

void BM_CompoFrameThroughTheComposition(benchmark::State& state)
{
    runCompoFrames(state, true);
}

void BM_CompoFrameWithAnUnchangedStamp(benchmark::State& state)
{
    runCompoFrames(state, false);
}

void BM_CompoFrameStraightToOpenGL(benchmark::State& state)
{
    CompoFrameBenchContext& d = graphicsbench::getHost<CompoFrameBenchContext>();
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
                                               "void main() { result = vec4(color.rgb * color.a, color.a); }\n");
    const GLuint framebuffer =
        objects.makeColorTarget(compoFrameWidth, compoFrameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    const GLint colorLocation = gl.GetUniformLocation(program, "color");
    for (auto _ : state)
    {
        // Premultiplied source over the target.
        graphicsbench::beginBlendedFrame(gl, framebuffer, compoFrameWidth, compoFrameHeight, GL_ONE);
        gl.UseProgram(program);
        gl.BindVertexArray(array);
        for (int i = 0; i < compoFrameLayers; ++i)
        {
            gl.Uniform4f(colorLocation, compoFrameColor.r, compoFrameColor.g, compoFrameColor.b, compoFrameColor.a);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    state.counters["layers/frame"] = compoFrameLayers;
}

BENCHMARK(BM_CompoFrameThroughTheComposition)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CompoFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CompoFrameWithAnUnchangedStamp)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);
} // namespace
