// One frame of a 1920 x 1080 image layer (the image file generator over a
// PNG file read by the FreeImage format) through the motion blur in its
// generator's stack, drawn through Layer::render3d into a 1920 x 1080 frame
// buffer, against raw OpenGL doing the same work on the same picture
// uploaded as one texture, in the same run (run under xvfb-run): two 8-bit
// accumulation targets written in turn, each frame cleared and given the
// other one's picture faded to the feedback level, then the picture with its
// alpha scaled by the intensity at the source level, both blended "normal";
// then the accumulation laid over the picture by the intensity's two levels
// onto the frame.
//
// The blur holds the source level at 0.5, so that the trail never covers
// the picture and every frame's accumulation differs from the last until it
// settles; its intensity is 1 (the accumulation alone is shown, the picture
// read all the same). Both sides sample with the same settings: the picture
// mip-mapped and trilinear without anisotropic filtering, the accumulation
// linear without anisotropic filtering (the blur's quality says so: Mesa's
// llvmpipe pays for anisotropy 16 even where a read covers one texel). The
// raw side reads plainly; once more with the explicit gradients of the
// SDK's shared texture read; and once as the SDK's chain does altogether
// (the gradients, the accumulation decoded to straight alpha and
// premultiplied again, the composite through the technique's branches and
// divided by its alpha), which is what the goal is held against. Every
// frame starts from the engine's reset render state and ends with glFinish.
//
// Before anything is timed, the raw side's frames are compared with the
// modifier's, byte for byte: the first within one step of rounding, the
// third, after two feedback draws through the 8-bit accumulation, but for at
// most 5 % of its bytes (about 4 % differ, by 2 at most). Two frames of each
// side are counted by a samples-passed query: both draw three full frames'
// worth of fragments every frame, so neither shows a picture it drew
// before. The ratios within one run are what count.
//
//   xvfb-run -a taskset -c 8 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter=MotionBlur
#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/Modifier/Blur/MotionBlurLayerModifier.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace motionblurbench
{
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::ModifierFrameBenchContext;

constexpr float sourceLevel = 0.5f;
constexpr float feedbackLevel = 0.8f;
constexpr float intensity = 1.0f;

const char* const blurState = "{blendingMode = \"normal\", sourceLevel = 0.5, feedbackLevel = 0.8, autoPreRasterize = "
                              "False, quality = {automatic = False, samplingParameters = {anisotropy = 1}}}";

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

// The image layer with the blur in its generator's stack, its targets on
// the bench's context (outside a live document nothing preloads them).
class MotionBlurredImageLayer
{
public:
    explicit MotionBlurredImageLayer(ModifierFrameBenchContext& d) : scene(d)
    {
        problem = scene.problem;
        if (problem.isNotEmpty())
            return;
        modifier = modifierbench::makeModifier("MotionBlurLayerModifier", blurState);
        blur = dynamic_cast<kavel::MotionBlurLayerModifier*>(modifier.get());
        if (blur == nullptr)
        {
            problem = "the motion blur could not be made";
            return;
        }
        scene.getGenerator().modifiers.append(blur, false);
        for (unsigned i = 0; i < 2; ++i)
            blur->getAccumulation(i).initialize(d.context.get(), blur, "bench accumulation", false);
        blur->getPreRasterizer().initialize(d.context.get(), blur, juce::String(), false);
    }

    ~MotionBlurredImageLayer()
    {
        if (blur != nullptr)
            blur->onUnload();
    }

    MotionBlurredImageLayer(const MotionBlurredImageLayer&) = delete;
    MotionBlurredImageLayer& operator=(const MotionBlurredImageLayer&) = delete;

    bool drawFrame() { return scene.drawFrame(); }
    std::vector<uint8_t> readFrame() { return scene.readFrame(); }

    juce::String problem;

private:
    modifierbench::ImageLayerFrame scene;
    qix::Ref<kavel::LayerModifier> modifier;
    kavel::MotionBlurLayerModifier* blur = nullptr;
};

void BM_ImageLayerThroughMotionBlur(benchmark::State& state)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    MotionBlurredImageLayer scene(d);
    if (scene.problem.isNotEmpty())
    {
        state.SkipWithError(scene.problem.toRawUTF8());
        return;
    }
    // The first frame has no feedback to draw: counted from the second.
    bool drawn = scene.drawFrame();
    state.counters["samples per frame"] =
        countSamples(d.gl->getEntryPoints(), [&] { drawn = drawn && scene.drawFrame() && scene.drawFrame(); }) / 2.0;
    for (auto _ : state)
        if (!drawn || !scene.drawFrame())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
}

// The modifier's frame `frames` from a new blur, read back; empty when it
// could not be drawn.
std::vector<uint8_t> readTheModifiersFrame(ModifierFrameBenchContext& d, int frames)
{
    MotionBlurredImageLayer scene(d);
    if (scene.problem.isNotEmpty())
        return {};
    for (int i = 0; i < frames; ++i)
        if (!scene.drawFrame())
            return {};
    return scene.readFrame();
}

const char* const fullFrameVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "out vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";

// How the raw side reads and composites: plainly; with the explicit
// gradients of the SDK's shared texture read; or as the SDK's chain does
// altogether: explicit gradients, the premultiplied accumulation decoded to
// straight alpha (a division where alpha is not 0) and premultiplied again
// by the draw, and the composite through the "normal" technique's branches
// for a transparent side, its result divided by its alpha again.
enum class RawRead
{
    plain,
    withGradients,
    asTheSharedRead
};

std::string readFunctions(RawRead read)
{
    if (read == RawRead::plain)
        return "vec4 read(sampler2D s, vec2 p) { return texture(s, p); }\n"
               "vec4 readPremultiplied(sampler2D s, vec2 p) { return texture(s, p); }\n";
    const std::string gradients = "vec4 read(sampler2D s, vec2 p) { return textureGrad(s, p, dFdx(p), dFdy(p)); }\n";
    if (read == RawRead::withGradients)
        return gradients + "vec4 readPremultiplied(sampler2D s, vec2 p) { return read(s, p); }\n";
    return gradients
           + "vec4 readPremultiplied(sampler2D s, vec2 p) {\n"
             "  vec4 c = read(s, p);\n"
             "  if (c.a == 0.0) return vec4(0.0);\n"
             "  c.rgb /= c.a;\n"
             "  return vec4(c.rgb * c.a, c.a);\n"
             "}\n";
}

// The previous accumulation faded: premultiplied, as the target holds it.
std::string feedbackSource(RawRead read)
{
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D previous;\n"
           "uniform float level;\n"
           "out vec4 result;\n"
           + readFunctions(read) + "void main() { result = readPremultiplied(previous, uv) * level; }\n";
}

// The picture (rows from the top, straight alpha) with its alpha scaled by
// the intensity, premultiplied at the source level.
std::string sourceSource(RawRead read)
{
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D picture;\n"
           "uniform float intensity, level;\n"
           "out vec4 result;\n"
           + readFunctions(read)
           + "void main() {\n"
             "  vec4 c = read(picture, vec2(uv.x, 1.0 - uv.y));\n"
             "  c.a *= intensity;\n"
             "  result = vec4(c.rgb * c.a, c.a) * level;\n"
             "}\n";
}

// The accumulation over the picture, each at its level, by "normal".
std::string compositeSource(RawRead read)
{
    const std::string blend = read != RawRead::asTheSharedRead ? "  result = t + s * (1.0 - t.a);\n"
                                                               : "  vec4 r = s.a == 0.0 ? t : t.a == 0.0 ? s\n"
                                                                 "    : vec4(t.rgb + s.rgb * (1.0 - t.a),\n"
                                                                 "           t.a + s.a - t.a * s.a);\n"
                                                                 "  if (r.a > 0.0) r.rgb /= r.a;\n"
                                                                 "  result = vec4(r.rgb * r.a, r.a);\n";
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D picture, accumulation;\n"
           "uniform float inputLevel, modifiedLevel;\n"
           "out vec4 result;\n"
           + readFunctions(read)
           + "void main() {\n"
             "  vec4 i = read(picture, vec2(uv.x, 1.0 - uv.y));\n"
             "  vec4 s = vec4(i.rgb * i.a, i.a) * inputLevel;\n"
             "  vec4 t = readPremultiplied(accumulation, uv) * modifiedLevel;\n"
           + blend + "}\n";
}

// The blur's frames by hand; with `lastFrame`, only `frames` frames, the
// last one read back into it.
void drawMotionBlurByHand(benchmark::State& state, RawRead read, std::vector<uint8_t>* lastFrame = nullptr,
                          int frames = 0)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint feedback = objects.makeProgram(fullFrameVertex, feedbackSource(read).c_str());
    const GLuint source = objects.makeProgram(fullFrameVertex, sourceSource(read).c_str());
    const GLuint composite = objects.makeProgram(fullFrameVertex, compositeSource(read).c_str());
    if (!graphicsbench::isLinked(state, gl, feedback) || !graphicsbench::isLinked(state, gl, source)
        || !graphicsbench::isLinked(state, gl, composite))
        return;
    const std::array<graphicsbench::RawGLObjects::Target, 2> accumulation{
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE),
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)};
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const GLuint picture = modifierbench::uploadBenchPicture(objects);
    const GLuint pictureSampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint accumulationSampler = objects.makeLinearClampSampler();
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(feedback);
    gl.Uniform1i(gl.GetUniformLocation(feedback, "previous"), 0);
    gl.UseProgram(source);
    gl.Uniform1i(gl.GetUniformLocation(source, "picture"), 0);
    gl.UseProgram(composite);
    gl.Uniform1i(gl.GetUniformLocation(composite, "picture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(composite, "accumulation"), 1);
    const auto bind = [&](GLenum unit, GLuint texture, GLuint sampler) {
        gl.ActiveTexture(unit);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.BindSampler(unit - GL_TEXTURE0, sampler);
    };
    // The first frame has no previous accumulation to draw.
    unsigned written = 0;
    bool first = true;
    const auto drawFrame = [&] {
        d.context->resetRenderState();
        graphicsbench::beginBlendedFrame(gl, accumulation[written].framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.BindVertexArray(array);
        if (!first)
        {
            gl.UseProgram(feedback);
            gl.Uniform1f(gl.GetUniformLocation(feedback, "level"), feedbackLevel);
            bind(GL_TEXTURE0, accumulation[1u - written].texture, accumulationSampler);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
        gl.UseProgram(source);
        gl.Uniform1f(gl.GetUniformLocation(source, "intensity"), intensity);
        gl.Uniform1f(gl.GetUniformLocation(source, "level"), sourceLevel);
        bind(GL_TEXTURE0, picture, pictureSampler);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);

        graphicsbench::beginBlendedFrame(gl, framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(composite);
        gl.Uniform1f(gl.GetUniformLocation(composite, "inputLevel"), std::clamp(2.0f - 2.0f * intensity, 0.0f, 1.0f));
        gl.Uniform1f(gl.GetUniformLocation(composite, "modifiedLevel"), std::clamp(2.0f * intensity, 0.0f, 1.0f));
        bind(GL_TEXTURE0, picture, pictureSampler);
        bind(GL_TEXTURE1, accumulation[written].texture, accumulationSampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindSampler(1, 0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
        written = 1u - written;
        first = false;
    };
    if (lastFrame != nullptr)
    {
        for (int i = 0; i < frames; ++i)
            drawFrame();
        *lastFrame = modifierbench::readRawFrame(gl, framebuffer);
        return;
    }
    drawFrame();
    state.counters["samples per frame"] = countSamples(gl,
                                                       [&] {
                                                           drawFrame();
                                                           drawFrame();
                                                       })
                                          / 2.0;
    for (auto _ : state)
        drawFrame();
}

void BM_ImageThroughMotionBlurStraightToOpenGL(benchmark::State& state)
{
    drawMotionBlurByHand(state, RawRead::plain);
}

void BM_ImageThroughMotionBlurWithGradientsStraightToOpenGL(benchmark::State& state)
{
    drawMotionBlurByHand(state, RawRead::withGradients);
}

void BM_ImageThroughMotionBlurAsTheSharedReadStraightToOpenGL(benchmark::State& state)
{
    drawMotionBlurByHand(state, RawRead::asTheSharedRead);
}

// Once, outside the timings: the hand-drawn frames are the modifier's, the
// first within one step of rounding, the third (after two feedback draws)
// but for at most 5 % of its bytes.
void BM_MotionBlurFramesAgree(benchmark::State& state)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    for (const auto& [frames, allowedShare] : {std::pair{1, 0.0}, std::pair{3, 0.05}})
    {
        std::vector<uint8_t> byTheModifier;
        {
            const auto scope = graphicsbench::enterContext(state, d);
            if (scope == nullptr)
                return;
            byTheModifier = readTheModifiersFrame(d, frames);
        }
        for (const RawRead read : {RawRead::plain, RawRead::withGradients, RawRead::asTheSharedRead})
        {
            std::vector<uint8_t> byHand;
            drawMotionBlurByHand(state, read, &byHand, frames);
            if (!modifierbench::agrees(state, byTheModifier, byHand, allowedShare))
                return;
        }
    }
    for (auto _ : state)
        benchmark::ClobberMemory();
}

BENCHMARK(BM_MotionBlurFramesAgree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ImageLayerThroughMotionBlur)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughMotionBlurStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughMotionBlurWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ImageThroughMotionBlurAsTheSharedReadStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace motionblurbench
