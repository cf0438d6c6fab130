// One frame of a 1920 x 1080 image layer (the image file generator over a
// PNG file read by the FreeImage format) through a blur or an anti-aliasing
// modifier in its generator's stack, drawn through Layer::render3d into a
// 1920 x 1080 frame buffer, against raw OpenGL programs doing the same work
// on the same picture uploaded as one texture, in the same run (run under
// xvfb-run):
//
// - the Gaussian blur of 15 steps 4 pixels apart at full resolution (factors
//   "one"): two separable passes of 16 taps into 8-bit targets, then the
//   final mix of the input and the blurred picture by the modifier's
//   intensity, against two hand-written 16-tap passes and the same mix;
// - the same blur at its default quarter resolution (a reduced copy first),
//   reported on its own;
// - FXAA against a hand-written program of the same reduced FXAA, its eight
//   neighbour reads given the modifier's fixed derivatives (0.001), which on
//   a 1920-wide picture select mostly its second mip level.
//
// Both sides read their textures with the same sampler settings: the picture
// mip-mapped and trilinear without anisotropic filtering (the layer's own
// defaults but for anisotropy, which Mesa's llvmpipe pays for even where a
// read covers one texel), the passes' pictures linear with the frame-buffer
// textures' default anisotropy 16, as the SDK's renderers sample them. Every
// frame starts from the same reset render state and blends the same way.
// Before anything is timed, each raw side draws one frame and compares it
// with the modifier's, byte for byte: the run fails unless they agree within
// one step of rounding (the blur: every byte; FXAA: all but at most 0.5 % of
// them, on the picture's hard edges, where a rounding difference tips the
// choice between its two smoothed colours). Every frame ends with glFinish;
// the ratios within one run are what count.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter='Blur|Fxaa'
#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/Modifier/Blur/BlurLayerModifier.h>
#include <Plugins/Layer/Modifier/Blur/BlurShapes.h>

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using modifierbench::agrees;
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::readRawFrame;

// GL_TEXTURE_MAX_ANISOTROPY (core in 4.6, an extension before).
constexpr GLenum maxAnisotropy = 0x84FE;

enum class Modified
{
    fullResolutionGaussianBlur,
    quarterResolutionGaussianBlur,
    antiAliasing
};

const char* modifierClass(Modified modified)
{
    return modified == Modified::antiAliasing ? "AntiAliasingLayerModifier" : "BlurLayerModifier";
}

const char* modifierState(Modified modified)
{
    switch (modified)
    {
        case Modified::fullResolutionGaussianBlur:
            return "{samples = {number = 15, downSampling = {width=\"one\", height=\"one\"}}}";
        case Modified::quarterResolutionGaussianBlur: return "{samples = {number = 15}}";
        case Modified::antiAliasing: return "{}";
    }
    return "{}";
}

// The image layer with the modifier in its generator's stack, and the
// modifier's renderers on the bench's context (outside a live document
// nothing preloads them).
class ModifiedImageLayer
{
public:
    ModifiedImageLayer(modifierbench::ModifierFrameBenchContext& d, Modified modified) : scene(d)
    {
        problem = scene.problem;
        if (problem.isNotEmpty())
            return;
        modifier = modifierbench::makeModifier(modifierClass(modified), modifierState(modified));
        if (modifier.get() == nullptr)
        {
            problem = "the modifier could not be made";
            return;
        }
        scene.getGenerator().modifiers.append(modifier.get(), false);
        graphics::GraphicsContext* context = d.context.get();
        if (auto* blur = dynamic_cast<kavel::BlurLayerModifier*>(modifier.get()))
        {
            blur->getDownSampler().initialize(context, blur, "bench down-sampling", false);
            auto* shape = dynamic_cast<kavel::BlurShape2d*>(blur->shape.get());
            if (shape == nullptr)
            {
                problem = "the blur has no two-pass shape";
                return;
            }
            shape->getFirstPassRenderer().initialize(context, shape, "bench Blur-X", false);
            shape->getSecondPassRenderer().initialize(context, shape, "bench Blur-Y", false);
        }
        else if (auto* modified = dynamic_cast<kavel::ModifiedTextureLayerModifier*>(modifier.get()))
            modified->getPreRasterizer().initialize(context, modified, juce::String(), false);
    }

    ~ModifiedImageLayer()
    {
        if (auto* blur = dynamic_cast<kavel::BlurLayerModifier*>(modifier.get()))
        {
            if (blur->shape.get() != nullptr)
                blur->shape.get()->onUnload();
            blur->onUnload();
        }
    }

    ModifiedImageLayer(const ModifiedImageLayer&) = delete;
    ModifiedImageLayer& operator=(const ModifiedImageLayer&) = delete;

    bool drawFrame() { return scene.drawFrame(); }
    std::vector<uint8_t> readFrame() { return scene.readFrame(); }
    kavel::LayerModifier* getModifier() const { return modifier.get(); }

    juce::String problem;

private:
    modifierbench::ImageLayerFrame scene;
    qix::Ref<kavel::LayerModifier> modifier;
};

void drawModifiedImageLayerFrames(benchmark::State& state, Modified modified)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    ModifiedImageLayer scene(d, modified);
    if (scene.problem.isNotEmpty())
    {
        state.SkipWithError(scene.problem.toRawUTF8());
        return;
    }
    for (auto _ : state)
    {
        if (!scene.drawFrame())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
    }
    if (auto* blur = dynamic_cast<kavel::BlurLayerModifier*>(scene.getModifier()))
    {
        const glm::ivec2 passes = blur->getDownSampler().getResolution();
        state.counters["pass width"] = passes.x;
        state.counters["pass height"] = passes.y;
        state.counters["taps"] = static_cast<double>(blur->getKernel().size());
    }
}

void BM_ImageLayerThroughFullResolutionGaussianBlur(benchmark::State& state)
{
    drawModifiedImageLayerFrames(state, Modified::fullResolutionGaussianBlur);
}

void BM_ImageLayerThroughQuarterResolutionGaussianBlur(benchmark::State& state)
{
    drawModifiedImageLayerFrames(state, Modified::quarterResolutionGaussianBlur);
}

void BM_ImageLayerThroughFxaa(benchmark::State& state)
{
    drawModifiedImageLayerFrames(state, Modified::antiAliasing);
}

// The modifier's frame, drawn once and read back; empty when it could not be.
std::vector<uint8_t> readTheModifiersFrame(modifierbench::ModifierFrameBenchContext& d, Modified modified)
{
    ModifiedImageLayer scene(d, modified);
    if (scene.problem.isNotEmpty() || !scene.drawFrame())
        return {};
    return scene.readFrame();
}

const char* const rawVertexSource = "#version 330 core\n"
                                    "layout(location = 0) in vec2 position;\n"
                                    "out vec2 uv;\n"
                                    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); "
                                    "}\n";

// How the raw sides read a texture: plainly, or with explicit gradients of
// the texture coordinate, as the SDK's shared texture read does.
enum class RawRead
{
    plain,
    withGradients
};

std::string sampleFunction(RawRead read)
{
    if (read == RawRead::plain)
        return "vec4 sampleAt(sampler2D s, vec2 p, vec2 dx, vec2 dy) { return texture(s, p); }\n";
    return "vec4 sampleAt(sampler2D s, vec2 p, vec2 dx, vec2 dy) { return textureGrad(s, p, dx, dy); }\n";
}

// A hand-written 16-tap pass, centred on the pixel, and the final mix.
std::string blurPassSource(RawRead read)
{
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D picture;\n"
           "uniform vec2 step;\n"
           "uniform float weights[16];\n"
           "uniform bool flip;\n"
           "out vec4 result;\n"
           + sampleFunction(read)
           + "void main() {\n"
             "  vec2 p = flip ? vec2(uv.x, 1.0 - uv.y) : uv;\n"
             "  vec2 dx = dFdx(p), dy = dFdy(p);\n"
             "  vec4 sum = vec4(0.0);\n"
             "  for (int i = 0; i < 16; ++i)\n"
             "    sum += weights[i] * sampleAt(picture, p + (float(i) - 7.5) * step, dx, dy);\n"
             "  result = sum;\n"
             "}\n";
}

std::string finalMixSource(RawRead read)
{
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D picture;\n"
           "uniform sampler2D blurred;\n"
           "uniform float gain, intensity;\n"
           "out vec4 result;\n"
           + sampleFunction(read)
           + "void main() {\n"
             "  vec2 p = vec2(uv.x, 1.0 - uv.y);\n"
             "  vec4 source = sampleAt(picture, p, dFdx(p), dFdy(p));\n"
             "  vec4 b = sampleAt(blurred, uv, dFdx(uv), dFdy(uv));\n"
             "  b.rgb *= gain;\n"
             "  result = mix(source, b, intensity);\n"
             "}\n";
}

void blurStraightToOpenGL(benchmark::State& state, RawRead read)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const std::vector<uint8_t> byTheModifier = readTheModifiersFrame(d, Modified::fullResolutionGaussianBlur);
    qix::Float32Buffer kernel;
    kernel.resize(16, false);
    kavel::fillGaussianKernel(kernel);

    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const std::string passSource = blurPassSource(read);
    const std::string mixSource = finalMixSource(read);
    const GLuint pass = objects.makeProgram(rawVertexSource, passSource.c_str());
    const GLuint mix = objects.makeProgram(rawVertexSource, mixSource.c_str());
    if (!graphicsbench::isLinked(state, gl, pass) || !graphicsbench::isLinked(state, gl, mix))
        return;
    const auto frame = objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const auto horizontal = objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const auto vertical = objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const GLuint picture = modifierbench::uploadBenchPicture(objects);
    const GLuint pictureSampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint passSampler = objects.makeLinearClampSampler();
    gl.SamplerParameterf(passSampler, maxAnisotropy, 16.0f);
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(pass);
    gl.Uniform1i(gl.GetUniformLocation(pass, "picture"), 0);
    for (int i = 0; i < 16; ++i)
    {
        const std::string weight = "weights[" + std::to_string(i) + "]";
        gl.Uniform1f(gl.GetUniformLocation(pass, weight.c_str()), kernel.getData()[i]);
    }
    gl.UseProgram(mix);
    gl.Uniform1i(gl.GetUniformLocation(mix, "picture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(mix, "blurred"), 1);
    const auto drawPass = [&](GLuint framebuffer, GLuint input, GLuint sampler, float stepX, float stepY) {
        graphicsbench::beginBlendedFrame(gl, framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(pass);
        gl.Uniform1i(gl.GetUniformLocation(pass, "flip"), input == picture ? 1 : 0);
        gl.Uniform2f(gl.GetUniformLocation(pass, "step"), stepX, stepY);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, input);
        gl.BindSampler(0, sampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    };
    const auto drawFrame = [&] {
        drawPass(horizontal.framebuffer, picture, pictureSampler, 4.0f / frameWidth, 0.0f);
        drawPass(vertical.framebuffer, horizontal.texture, passSampler, 0.0f, 4.0f / frameHeight);
        graphicsbench::beginBlendedFrame(gl, frame.framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(mix);
        gl.Uniform1f(gl.GetUniformLocation(mix, "gain"), 1.0f);
        gl.Uniform1f(gl.GetUniformLocation(mix, "intensity"), 1.0f);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, picture);
        gl.BindSampler(0, pictureSampler);
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, vertical.texture);
        gl.BindSampler(1, passSampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindSampler(1, 0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    drawFrame();
    if (!agrees(state, byTheModifier, readRawFrame(gl, frame.framebuffer)))
        return;
    for (auto _ : state)
        drawFrame();
    state.counters["taps"] = 16;
}

void BM_ImageThroughGaussianBlurStraightToOpenGL(benchmark::State& state)
{
    blurStraightToOpenGL(state, RawRead::plain);
}

void BM_ImageThroughGaussianBlurWithGradientsStraightToOpenGL(benchmark::State& state)
{
    blurStraightToOpenGL(state, RawRead::withGradients);
}

// The same reduced FXAA, read at the picture's base level as the modifier's
// neighbour reads are.
// The modifier's reduced FXAA, written by hand on the picture's own
// coordinates (y down, as the layer's texture space).
std::string fxaaSource(RawRead read)
{
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D picture;\n"
           "uniform vec2 size;\n"
           "uniform float intensity;\n"
           "out vec4 result;\n"
           + sampleFunction(read)
           + "vec3 at(vec2 q) { return textureGrad(picture, q, vec2(0.001, 0.0), vec2(0.0, 0.001)).rgb; }\n"
             "void main() {\n"
             "  vec2 p = vec2(uv.x, 1.0 - uv.y);\n"
             "  vec4 c = sampleAt(picture, p, dFdx(p), dFdy(p));\n"
             "  vec3 rgbNW = at(p + vec2(-1.0, -1.0) * size), rgbNE = at(p + vec2(1.0, -1.0) * size);\n"
             "  vec3 rgbSW = at(p + vec2(-1.0, 1.0) * size), rgbSE = at(p + vec2(1.0, 1.0) * size);\n"
             "  vec3 luma = vec3(0.299, 0.587, 0.114);\n"
             "  float lNW = dot(rgbNW, luma), lNE = dot(rgbNE, luma), lSW = dot(rgbSW, luma);\n"
             "  float lSE = dot(rgbSE, luma), lM = dot(c.rgb, luma);\n"
             "  float lMin = min(lM, min(min(lNW, lNE), min(lSW, lSE)));\n"
             "  float lMax = max(lM, max(max(lNW, lNE), max(lSW, lSE)));\n"
             "  vec2 dir = vec2(-((lNW + lNE) - (lSW + lSE)), (lNW + lSW) - (lNE + lSE));\n"
             "  float reduce = max((lNW + lNE + lSW + lSE) * (0.25 / 8.0), 1.0 / 128.0);\n"
             "  float rcpDirMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);\n"
             "  dir = clamp(dir * rcpDirMin, vec2(-8.0), vec2(8.0)) * size;\n"
             "  vec3 a = 0.5 * (at(p + dir * (1.0 / 3.0 - 0.5)) + at(p + dir * (2.0 / 3.0 - 0.5)));\n"
             "  vec3 b = a * 0.5 + 0.25 * (at(p - 0.5 * dir) + at(p + 0.5 * dir));\n"
             "  float lB = dot(b, luma);\n"
             "  vec4 r = (lB < lMin || lB > lMax) ? vec4(a, c.a) : vec4(b, c.a);\n"
             "  result = mix(c, r, intensity);\n"
             "}\n";
}

void fxaaStraightToOpenGL(benchmark::State& state, RawRead read)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const std::vector<uint8_t> byTheModifier = readTheModifiersFrame(d, Modified::antiAliasing);
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const std::string source = fxaaSource(read);
    const GLuint program = objects.makeProgram(rawVertexSource, source.c_str());
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const auto frame = objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const GLuint picture = modifierbench::uploadBenchPicture(objects);
    const GLuint sampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
    const auto drawFrame = [&] {
        graphicsbench::beginBlendedFrame(gl, frame.framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(program);
        gl.Uniform2f(gl.GetUniformLocation(program, "size"), 1.0f / frameWidth, 1.0f / frameHeight);
        gl.Uniform1f(gl.GetUniformLocation(program, "intensity"), 1.0f);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, picture);
        gl.BindSampler(0, sampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    drawFrame();
    if (!agrees(state, byTheModifier, readRawFrame(gl, frame.framebuffer), 0.005))
        return;
    for (auto _ : state)
        drawFrame();
}

void BM_ImageThroughFxaaStraightToOpenGL(benchmark::State& state)
{
    fxaaStraightToOpenGL(state, RawRead::plain);
}

void BM_ImageThroughFxaaWithGradientsStraightToOpenGL(benchmark::State& state)
{
    fxaaStraightToOpenGL(state, RawRead::withGradients);
}

BENCHMARK(BM_ImageLayerThroughFullResolutionGaussianBlur)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughGaussianBlurStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughGaussianBlurWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ImageLayerThroughQuarterResolutionGaussianBlur)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ImageLayerThroughFxaa)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughFxaaStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughFxaaWithGradientsStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
