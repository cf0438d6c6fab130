// One frame of 100 quads over the whole of a 256 x 256 float frame buffer,
// each its own draw as the renderer makes them: under "normal" through the
// technique's begin (blend state through the state cache) and the blend
// fragment shader's program, against glBlendFuncSeparate and a hand-written
// program; and under a shader technique (a colour blit of the target into
// its copy, then a draw reading the copy) against glBlitFramebuffer and a
// hand-written program sampling the copy, in the same run (run under
// xvfb-run). Every frame ends with glFinish; the ratios within one run are
// what counts, the machine's load weighs on both sides alike. The same for
// "multiply" (dual-source blending of the blend shader's two colours)
// against glBlendFuncSeparate(GL_ONE_MINUS_DST_ALPHA, GL_SRC1_COLOR, ...)
// and a hand-written dual-source program, and for "overlay" and "hue" (a
// blit and a draw each) against glBlitFramebuffer and a hand-written program
// computing the same formula.
//
//   xvfb-run -a taskset -c 3 build/bench-rel/bench/KavelSDKGraphics_bench --benchmark_filter=Blending
#include "GraphicsBenchHost.h"

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/BlendingMode/BlendingModeTechniques.h>
#include <KavelSDK/Graphics/BlendingMode/Technique/BlendingModeTechniques.h>
#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Renderer/GraphicsRendererGlobals.h>
#include <KavelSDK/Graphics/Renderer/RendererVertexShaders.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GLFrameBuffer.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int blendingBenchSize = 256;
constexpr int blendingBenchDraws = 100;

// target + source: the least a shader technique's formula does.
class BlendingBenchSumTechnique : public kavel::ShaderBlendingModeTechnique
{
    QIX_CLASS(BlendingBenchSumTechnique, ShaderBlendingModeTechnique,
              .attributes = {{"shaderSourceCode", "\"#include \\\"BlendingModeTechnique.kglsl\\\"\n"
                                                  "struct BlendingBenchSumTechnique : BlendingModeTechnique {\n"
                                                  "  vec3 computeColor(vec3 a, float b, vec3 c, float d) {\n"
                                                  "    return vec3(0.0); }\n"
                                                  "  vec4 compute(vec2 p, vec4 target, vec4 source) {\n"
                                                  "    return target + source; } };\n\""}})
};

class BlendingBenchLibrary : public qix::Library
{
public:
    BlendingBenchLibrary() { declare<BlendingBenchSumTechnique>(); }
    juce::String getName() const override { return "BlendingBench"; }
};

struct BlendingBenchContext : graphicsbench::GraphicsBenchHost
{
    BlendingBenchContext() : GraphicsBenchHost(new BlendingBenchLibrary(), kavel::createRenderingShaderInterface())
    {
        parameters = std::make_unique<graphics::FrameBufferParameters>(blendingBenchSize, blendingBenchSize);
        parameters->addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                         graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr32Bits,
                                         true, true, 0);
        color.color.setValue(0.5, 0.25, 0.125, 0.01);
    }

    ~BlendingBenchContext()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        sum.release(*context);
        overlay.release(*context);
        hue.release(*context);
    }

    std::unique_ptr<graphics::FrameBufferParameters> parameters;
    kavel::GraphicsRendererGlobals globals;
    kavel::GraphicsRendererWithoutGSVertexShader vertex;
    kavel::UniformFragmentColorShader color;
    kavel::NormalBlendingModeTechnique normal;
    kavel::MultiplyBlendingModeTechnique multiply;
    kavel::OverlayBlendingModeTechnique overlay;
    kavel::HueBlendingModeTechnique hue;
    BlendingBenchSumTechnique sum;
};

// What the hand-written frames do.
enum class BlendingBenchRaw
{
    normal,
    sum,
    multiply,
    overlay,
    hue
};

// The hand-written fragment stages: p in clip space, color the straight
// source; the copy holds the premultiplied target.
const char* blendingBenchFragmentSource(BlendingBenchRaw raw)
{
    switch (raw)
    {
        case BlendingBenchRaw::normal:
            return "#version 330 core\n"
                   "in vec2 p; uniform vec4 color; out vec4 result;\n"
                   "void main() { result = color; }\n";
        case BlendingBenchRaw::sum:
            return "#version 330 core\n"
                   "in vec2 p; uniform vec4 color;\n"
                   "uniform sampler2D copy; out vec4 result;\n"
                   "void main() {\n"
                   "  vec4 t = texture(copy, p * 0.5 + 0.5);\n"
                   "  result = t + vec4(color.rgb * color.a, color.a); }\n";
        case BlendingBenchRaw::multiply:
            return "#version 330 core\n"
                   "in vec2 p; uniform vec4 color;\n"
                   "layout(location = 0, index = 0) out vec4 result;\n"
                   "layout(location = 0, index = 1) out vec4 factor;\n"
                   "void main() { result = vec4(color.rgb * color.a, color.a);\n"
                   "  factor = vec4(vec3(1.0 - color.a) + color.rgb * color.a, color.a); }\n";
        case BlendingBenchRaw::overlay:
            return "#version 330 core\n"
                   "in vec2 p; uniform vec4 color;\n"
                   "uniform sampler2D copy; out vec4 result;\n"
                   "void main() {\n"
                   "  vec4 t = texture(copy, p * 0.5 + 0.5);\n"
                   "  vec4 s = vec4(color.rgb * color.a, color.a);\n"
                   "  if (t.a == 0.0) { result = s; return; }\n"
                   "  if (s.a == 0.0) { result = t; return; }\n"
                   "  vec3 first = 2.0 * s.rgb * t.rgb;\n"
                   "  vec3 second = vec3(s.a * t.a) - 2.0 * (t.a - t.rgb) * (s.a - s.rgb);\n"
                   "  vec3 c = mix(second, first, lessThan(2.0 * t.rgb, vec3(t.a)));\n"
                   "  c += s.rgb * (1.0 - t.a) + t.rgb * (1.0 - s.a);\n"
                   "  result = vec4(c, s.a + t.a - s.a * t.a); }\n";
        case BlendingBenchRaw::hue:
            return "#version 330 core\n"
                   "in vec2 p; uniform vec4 color;\n"
                   "uniform sampler2D copy; out vec4 result;\n"
                   "float lum(vec3 c) { return dot(c, vec3(0.30, 0.59, 0.11)); }\n"
                   "float lo(vec3 c) { return min(min(c.r, c.g), c.b); }\n"
                   "float hi(vec3 c) { return max(max(c.r, c.g), c.b); }\n"
                   "vec3 setLum(vec3 base, vec3 l3) {\n"
                   "  float l = lum(l3); vec3 c = base + vec3(l - lum(base));\n"
                   "  if (lo(c) < 0.0) return l + (c - l) * l / (l - lo(c));\n"
                   "  if (hi(c) > 1.0) return l + (c - l) * (1.0 - l) / (hi(c) - l);\n"
                   "  return c; }\n"
                   "void main() {\n"
                   "  vec4 t = texture(copy, p * 0.5 + 0.5);\n"
                   "  vec4 s = vec4(color.rgb * color.a, color.a);\n"
                   "  if (t.a == 0.0) { result = s; return; }\n"
                   "  if (s.a == 0.0) { result = t; return; }\n"
                   "  vec3 d = t.rgb / t.a;\n"
                   "  float sb = hi(s.rgb) - lo(s.rgb);\n"
                   "  vec3 c = sb > 0.0 ? (s.rgb - lo(s.rgb)) * (hi(d) - lo(d)) / sb : vec3(0.0);\n"
                   "  c = setLum(c, d) * s.a * t.a + s.rgb * (1.0 - t.a) + t.rgb * (1.0 - s.a);\n"
                   "  result = vec4(c, s.a + t.a - s.a * t.a); }\n";
    }
    return "";
}

// Draws the frame through a technique, as the renderer's draw cycle does.
void blendingBenchThroughTechnique(benchmark::State& state, kavel::BlendingModeTechnique& technique)
{
    BlendingBenchContext& d = graphicsbench::getHost<BlendingBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphics::GLFrameBuffer* target = d.context->createManagedFrameBuffer(*d.parameters, nullptr, "frame");
    if (target == nullptr)
    {
        state.SkipWithError("no frame buffer");
        return;
    }
    uint64_t frame = 1;
    for (auto _ : state)
    {
        d.context->beginFrame({}, frame++);
        target->bind();
        d.context->resetRenderState();
        d.context->clearColorBuffer({0.0f, 0.0f, 0.0f, 0.0f});
        for (int draw = 0; draw < blendingBenchDraws; ++draw)
        {
            technique.begin(*d.context, target);
            kavel::BlendFragmentShader* shader = technique.getBlendFragmentShader();
            shader->colorShader.set(&d.color, false);
            d.globals.updateDerivedMatrices();
            bool changed = false;
            if (!d.context->bindShaderProgram(&d.vertex, nullptr, shader, nullptr, &d.globals, changed))
            {
                state.SkipWithError("the program could not be bound");
                break;
            }
            d.context->drawArrays(&d.arrays, graphics::PrimitiveType::triangles, 0, 6);
            shader->colorShader.set(nullptr, false);
            technique.end(*d.context);
        }
        target->unbind();
        d.gl->finish();
    }
    technique.release(*d.context);
    d.context->releaseManagedFrameBuffer(target);
    state.counters["draws/frame"] = blendingBenchDraws;
}

// The same frames by hand: blend function or blit, program, draw.
void blendingBenchStraightToOpenGL(benchmark::State& state, BlendingBenchRaw raw)
{
    const bool copyTarget = raw != BlendingBenchRaw::normal && raw != BlendingBenchRaw::multiply;
    BlendingBenchContext& d = graphicsbench::getHost<BlendingBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram("#version 330 core\n"
                                               "layout(location = 0) in vec2 position;\n"
                                               "out vec2 p;\n"
                                               "void main() { p = position;\n"
                                               "  gl_Position = vec4(position, 0.0, 1.0); }\n",
                                               blendingBenchFragmentSource(raw));
    const GLuint framebuffer =
        objects.makeColorTarget(blendingBenchSize, blendingBenchSize, GL_RGBA32F, GL_RGBA, GL_FLOAT).framebuffer;
    const graphicsbench::RawGLObjects::Target copy =
        objects.makeColorTarget(blendingBenchSize, blendingBenchSize, GL_RGBA32F, GL_RGBA, GL_FLOAT);
    const GLuint array = objects.makeVertexArray(d.quad->getData(), d.quad->getDataSize(), 24, {{0, 2, 0}});
    const GLint colorLocation = gl.GetUniformLocation(program, "color");
    const GLint copyLocation = gl.GetUniformLocation(program, "copy");
    for (auto _ : state)
    {
        graphicsbench::beginClearedFrame(gl, framebuffer, blendingBenchSize, blendingBenchSize);
        for (int draw = 0; draw < blendingBenchDraws; ++draw)
        {
            if (copyTarget)
            {
                gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, copy.framebuffer);
                gl.BlitFramebuffer(0, 0, blendingBenchSize, blendingBenchSize, 0, 0, blendingBenchSize,
                                   blendingBenchSize, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
                gl.ActiveTexture(GL_TEXTURE0);
                gl.BindTexture(GL_TEXTURE_2D, copy.texture);
            }
            else
            {
                gl.Enable(GL_BLEND);
                gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
                if (raw == BlendingBenchRaw::multiply)
                    gl.BlendFuncSeparate(GL_ONE_MINUS_DST_ALPHA, GL_SRC1_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                else
                    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            }
            gl.UseProgram(program);
            gl.Uniform4f(colorLocation, 0.5f, 0.25f, 0.125f, 0.01f);
            if (copyTarget)
                gl.Uniform1i(copyLocation, 0);
            gl.BindVertexArray(array);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    state.counters["draws/frame"] = blendingBenchDraws;
}

void BM_BlendingNormalFrameThroughTheTechnique(benchmark::State& state)
{
    blendingBenchThroughTechnique(state, graphicsbench::getHost<BlendingBenchContext>().normal);
}

void BM_BlendingNormalFrameStraightToOpenGL(benchmark::State& state)
{
    blendingBenchStraightToOpenGL(state, BlendingBenchRaw::normal);
}

void BM_BlendingShaderTechniqueFrameThroughTheTechnique(benchmark::State& state)
{
    blendingBenchThroughTechnique(state, graphicsbench::getHost<BlendingBenchContext>().sum);
}

void BM_BlendingShaderTechniqueFrameStraightToOpenGL(benchmark::State& state)
{
    blendingBenchStraightToOpenGL(state, BlendingBenchRaw::sum);
}

void BM_BlendingMultiplyFrameThroughTheTechnique(benchmark::State& state)
{
    blendingBenchThroughTechnique(state, graphicsbench::getHost<BlendingBenchContext>().multiply);
}

void BM_BlendingMultiplyFrameStraightToOpenGL(benchmark::State& state)
{
    blendingBenchStraightToOpenGL(state, BlendingBenchRaw::multiply);
}

void BM_BlendingOverlayFrameThroughTheTechnique(benchmark::State& state)
{
    blendingBenchThroughTechnique(state, graphicsbench::getHost<BlendingBenchContext>().overlay);
}

void BM_BlendingOverlayFrameStraightToOpenGL(benchmark::State& state)
{
    blendingBenchStraightToOpenGL(state, BlendingBenchRaw::overlay);
}

void BM_BlendingHueFrameThroughTheTechnique(benchmark::State& state)
{
    blendingBenchThroughTechnique(state, graphicsbench::getHost<BlendingBenchContext>().hue);
}

void BM_BlendingHueFrameStraightToOpenGL(benchmark::State& state)
{
    blendingBenchStraightToOpenGL(state, BlendingBenchRaw::hue);
}

BENCHMARK(BM_BlendingNormalFrameThroughTheTechnique)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BlendingNormalFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BlendingShaderTechniqueFrameThroughTheTechnique)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_BlendingShaderTechniqueFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BlendingMultiplyFrameThroughTheTechnique)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BlendingMultiplyFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BlendingOverlayFrameThroughTheTechnique)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BlendingOverlayFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BlendingHueFrameThroughTheTechnique)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BlendingHueFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
