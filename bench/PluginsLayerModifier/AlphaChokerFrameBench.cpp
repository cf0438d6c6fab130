// One frame of a 1920 x 1080 image layer (the image file generator over a
// PNG file read by the FreeImage format) through the alpha choker at 8
// iterations (choke -1 over one pixel, its defaults) in its generator's
// stack, drawn through Layer::render3d into a 1920 x 1080 frame buffer,
// against a hand-written program reading the same ring of 8 samples around
// each pixel plus the pixel itself on the same picture uploaded as one
// texture, in the same run (run under xvfb-run).
//
// Both sides sample the picture mip-mapped and trilinear without
// anisotropic filtering (the layer's own defaults but for anisotropy, which
// Mesa's llvmpipe pays for even where a read covers one texel). The raw
// program reads plainly, and once more with the explicit gradients of the
// SDK's shared texture read (the pixel's own gradients for every sample, as
// the block keeps the derivative columns). Every frame starts from the
// engine's reset render state and ends with glFinish. Before anything is
// timed, the raw frame is compared with the modifier's byte for byte
// (within one step of rounding), and one frame of each side is counted by a
// samples-passed query. The ratios within one run are what count.
//
//   xvfb-run -a taskset -c 8 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter=AlphaChoker
#include "ModifierFrameBenchSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace alphachokerbench
{
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::ModifierFrameBenchContext;

constexpr int iterations = 8;

// The samples that pass during `draw`, counted by an occlusion query.
template <class Draw>
double countSamples(const graphics::GLEntryPoints& gl, Draw&& draw)
{
    GLuint query = 0;
    gl.GenQueries(1, &query);
    gl.BeginQuery(GL_SAMPLES_PASSED, query);
    draw();
    gl.EndQuery(GL_SAMPLES_PASSED);
    GLuint samples = 0;
    gl.GetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
    gl.DeleteQueries(1, &query);
    return static_cast<double>(samples);
}

// The layer's frames through the choker; with `frame`, one frame only, read
// back into it.
void drawChokedImageLayerFrames(benchmark::State& state, std::vector<uint8_t>* frame = nullptr)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifierbench::ImageLayerFrame scene(d);
    if (scene.problem.isNotEmpty())
    {
        state.SkipWithError(scene.problem.toRawUTF8());
        return;
    }
    const qix::Ref<kavel::LayerModifier> choker =
        modifierbench::makeModifier("AlphaChokerLayerModifier", "{iterations = 8, choke = -1.0}");
    if (choker.get() == nullptr)
    {
        state.SkipWithError("no alpha choker");
        return;
    }
    scene.getGenerator().modifiers.append(choker.get(), false);
    if (frame != nullptr)
    {
        if (scene.drawFrame())
            *frame = scene.readFrame();
        return;
    }
    bool drawn = true;
    state.counters["samples per frame"] = countSamples(d.gl->getEntryPoints(), [&] { drawn = scene.drawFrame(); });
    for (auto _ : state)
        if (!drawn || !scene.drawFrame())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
}

void BM_ImageLayerThroughAlphaChokerAtEightIterations(benchmark::State& state)
{
    drawChokedImageLayerFrames(state);
}

const char* const fullFrameVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "out vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";

enum class RawRead
{
    plain,
    withGradients
};

// The picture (rows from the top) with its alpha eroded over the ring,
// written premultiplied.
std::string chokerSource(RawRead read)
{
    return std::string("#version 330 core\n"
                       "in vec2 uv;\n"
                       "uniform sampler2D picture;\n"
                       "uniform float choke, intensity;\n"
                       "uniform int iterations;\n"
                       "uniform vec2 size;\n"
                       "out vec4 result;\n")
           + (read == RawRead::plain
                  ? "vec4 sampleAt(vec2 p, vec2 dx, vec2 dy) { return texture(picture, p); }\n"
                  : "vec4 sampleAt(vec2 p, vec2 dx, vec2 dy) { return textureGrad(picture, p, dx, dy); }\n")
           + "void main() {\n"
             "  vec2 p = vec2(uv.x, 1.0 - uv.y);\n"
             "  vec2 dx = dFdx(p), dy = dFdy(p);\n"
             "  vec4 c = sampleAt(p, dx, dy);\n"
             "  float a = c.a;\n"
             "  for (int i = 0; i < iterations; ++i) {\n"
             "    float angle = float(i) * 6.28318530718 / float(iterations);\n"
             "    float s = sampleAt(p + choke * size * vec2(cos(angle), sin(angle)), dx, dy).a;\n"
             "    a = choke < 0.0 ? min(a, s) : max(a, s);\n"
             "  }\n"
             "  c.a = mix(c.a, a, intensity);\n"
             "  result = vec4(c.rgb * c.a, c.a);\n"
             "}\n";
}

void drawChokedByHand(benchmark::State& state, RawRead read, std::vector<uint8_t>* frame = nullptr)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram(fullFrameVertex, chokerSource(read).c_str());
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const GLuint picture = modifierbench::uploadBenchPicture(objects);
    const GLuint sampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
    const auto drawFrame = [&] {
        d.context->resetRenderState();
        graphicsbench::beginBlendedFrame(gl, framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(program);
        gl.Uniform1f(gl.GetUniformLocation(program, "choke"), -1.0f);
        gl.Uniform1f(gl.GetUniformLocation(program, "intensity"), 1.0f);
        gl.Uniform1i(gl.GetUniformLocation(program, "iterations"), iterations);
        gl.Uniform2f(gl.GetUniformLocation(program, "size"), 1.0f / frameWidth, 1.0f / frameHeight);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, picture);
        gl.BindSampler(0, sampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    if (frame != nullptr)
    {
        drawFrame();
        *frame = modifierbench::readRawFrame(gl, framebuffer);
        return;
    }
    state.counters["samples per frame"] = countSamples(gl, drawFrame);
    for (auto _ : state)
        drawFrame();
}

void BM_ImageThroughAlphaChokerStraightToOpenGL(benchmark::State& state)
{
    drawChokedByHand(state, RawRead::plain);
}

void BM_ImageThroughAlphaChokerWithGradientsStraightToOpenGL(benchmark::State& state)
{
    drawChokedByHand(state, RawRead::withGradients);
}

// Once, outside the timings: the hand-drawn frame is the modifier's.
void BM_AlphaChokerFramesAgree(benchmark::State& state)
{
    std::vector<uint8_t> byTheModifier;
    drawChokedImageLayerFrames(state, &byTheModifier);
    for (const RawRead read : {RawRead::plain, RawRead::withGradients})
    {
        std::vector<uint8_t> byHand;
        drawChokedByHand(state, read, &byHand);
        if (!modifierbench::agrees(state, byTheModifier, byHand))
            return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(byTheModifier.data());
}

BENCHMARK(BM_AlphaChokerFramesAgree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ImageLayerThroughAlphaChokerAtEightIterations)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughAlphaChokerStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughAlphaChokerWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace alphachokerbench
