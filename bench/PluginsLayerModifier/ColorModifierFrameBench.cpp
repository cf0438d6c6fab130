// One frame of a 1920 x 1080 image layer (the image file generator over a
// PNG file read by the FreeImage format) through three chained colour layer
// modifiers in its generator's stack (brightness-contrast-gamma at 0.75,
// invert at 0.5, grayscale at full intensity), drawn through Layer::render3d
// into a 1920 x 1080 frame buffer, against one raw OpenGL program computing
// the same formulas and intensity mixes on the same picture uploaded as one
// texture, in the same run (run under xvfb-run); and the same layer without
// modifiers, which is what the layer's own draw costs. Every frame ends with
// glFinish; the ratios within one run are what count.
//
// In the same run: the layer through a "2D Transform" modifier against one
// raw program sampling the same texture through the same inverse matrix,
// repeat wrapping and mask mix; and a block reading its input nine times
// over five colour modifiers (an input chain of lookup cost above 6),
// with the input pre-rasterized and without.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsLayerModifier_bench
#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/Modifier/Distort/Transform2dLayerModifier.h>

#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Type/VectorMath.h>

#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::makeModifier;
using modifierbench::ModifierFrameBenchContext;
using modifierbench::uploadBenchPicture;

struct Chained
{
    const char* className;
    const char* state;
};
const Chained chained[] = {
    {"BrightnessContrastGammaLayerModifier", "{brightness = 0.1, contrast = 0.2, gamma = -0.1, intensity = 0.75}"},
    {"InvertLayerModifier", "{intensity = 0.5}"},
    {"GrayscaleLayerModifier", "{intensity = 1.0}"}};
// Two more under the nine-lookup block, so that the chain it reads costs
// more than 6 lookups.
const Chained longerChain[] = {{"ExposureLayerModifier", "{intensity = 0.5}"},
                               {"RedGreenBlueLayerModifier", "{intensity = 0.5}"}};

// What the layer's generator stack holds.
enum class Stack
{
    none,
    colours,
    transform,
    nineTapsOverColours,
    nineTapsOverPreRasterizedColours
};

// The "2D Transform" modifier's frame in the benchmarks.
const char* const transformState =
    "{frame = => 'Parametric2dPlacement {position = {x=0.45, y=0.55}, rotation = 0.3, scale = => "
    "'ScaleFactorPlacement2dScale {scaleFactor = {width=0.8, height=0.7, linked=False}}}}";

// The layer's frame with the stack given.
void drawImageLayerFrames(benchmark::State& state, Stack stack)
{
    const bool withModifiers = stack == Stack::colours || stack == Stack::nineTapsOverColours
                               || stack == Stack::nineTapsOverPreRasterizedColours;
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
    auto* generator = &scene.getGenerator();
    for (const Chained& c : chained)
    {
        if (!withModifiers)
            break;
        const qix::Ref<kavel::LayerModifier> modifier = makeModifier(c.className, c.state);
        if (modifier.get() == nullptr)
        {
            state.SkipWithError("a modifier could not be made");
            return;
        }
        generator->modifiers.append(modifier.get(), false);
    }
    for (const Chained& c : longerChain)
    {
        if (stack != Stack::nineTapsOverColours && stack != Stack::nineTapsOverPreRasterizedColours)
            break;
        const qix::Ref<kavel::LayerModifier> modifier = makeModifier(c.className, c.state);
        if (modifier.get() == nullptr)
        {
            state.SkipWithError("a modifier could not be made");
            return;
        }
        generator->modifiers.append(modifier.get(), false);
    }
    kavel::ModifiedTextureLayerModifier* nineTaps = nullptr;
    if (stack == Stack::transform || stack == Stack::nineTapsOverColours
        || stack == Stack::nineTapsOverPreRasterizedColours)
    {
        const bool transform = stack == Stack::transform;
        const bool preRasterized = stack == Stack::nineTapsOverPreRasterizedColours;
        const qix::Ref<kavel::LayerModifier> modifier =
            transform ? makeModifier("Transform2dLayerModifier", transformState)
                      : makeModifier("ModifiedTextureLayerModifier(NineTapBenchModifiedTexture)",
                                     preRasterized ? "{autoPreRasterize = True}"
                                                   : "{autoPreRasterize = False, preRasterize = False}");
        if (modifier.get() == nullptr)
        {
            state.SkipWithError("a modifier could not be made");
            return;
        }
        generator->modifiers.append(modifier.get(), false);
        nineTaps = dynamic_cast<kavel::ModifiedTextureLayerModifier*>(modifier.get());
        // Outside a live document the modifier has no graphics context of
        // its own: its renderer gets the bench's, as its preload would.
        if (nineTaps != nullptr)
            nineTaps->getPreRasterizer().initialize(d.context.get(), nineTaps, juce::String(), false);
    }
    for (auto _ : state)
    {
        if (!scene.drawFrame())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
    }
    if (nineTaps != nullptr)
    {
        // The cost of the chain the block reads, and whether it was drawn first.
        state.counters["preRasterized"] = nineTaps->preRasterize.getValue() ? 1.0 : 0.0;
        state.counters["drawn"] = nineTaps->lastOutput.get() != nullptr ? 1.0 : 0.0;
        state.counters["inputCost"] = nineTaps->lastInput.get() != nullptr ? nineTaps->lastInput->getLookupCost() : 0.0;
    }
    state.counters["modifiers"] = static_cast<double>(generator->modifiers.size());
}

void BM_ImageLayerThroughThreeColourModifiers(benchmark::State& state)
{
    drawImageLayerFrames(state, Stack::colours);
}

// The same layer without modifiers: what the layer's own draw costs.
void BM_ImageLayerWithoutModifiers(benchmark::State& state)
{
    drawImageLayerFrames(state, Stack::none);
}

void BM_ImageLayerThroughTwoDTransform(benchmark::State& state)
{
    drawImageLayerFrames(state, Stack::transform);
}

// Nine input lookups over five colour modifiers, a chain whose shading
// costs more than 6 lookups:
// evaluated nine times per pixel, or drawn once and read nine times.
void BM_NineTapsOverFiveColourModifiers(benchmark::State& state)
{
    drawImageLayerFrames(state, Stack::nineTapsOverColours);
}

void BM_NineTapsOverPreRasterizedColourModifiers(benchmark::State& state)
{
    drawImageLayerFrames(state, Stack::nineTapsOverPreRasterizedColours);
}

void BM_ImageThroughThreeColourFormulasStraightToOpenGL(benchmark::State& state)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram(
        "#version 330 core\n"
        "layout(location = 0) in vec2 position;\n"
        "out vec2 uv;\n"
        "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n",
        "#version 330 core\n"
        "in vec2 uv;\n"
        "uniform sampler2D picture;\n"
        "uniform float brightness, contrast, gamma, bcgIntensity, invertIntensity, greyIntensity;\n"
        "uniform vec3 greyPowers;\n"
        "out vec4 result;\n"
        "void main() {\n"
        "  vec4 c = texture(picture, uv);\n"
        "  vec3 b = (pow(c.rgb, vec3(exp(5.0 * gamma))) + brightness - 0.5) * exp(5.0 * contrast) + 0.5;\n"
        "  c = mix(c, vec4(b, c.a), bcgIntensity);\n"
        "  c = mix(c, vec4(1.0 - c.rgb, c.a), invertIntensity);\n"
        "  float y = dot(c.rgb, greyPowers);\n"
        "  c = mix(c, vec4(y, y, y, c.a), greyIntensity);\n"
        "  result = c;\n"
        "}\n");
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const GLuint texture = uploadBenchPicture(objects);
    const GLuint sampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
    for (auto _ : state)
    {
        graphicsbench::beginBlendedFrame(gl, framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(program);
        gl.Uniform1f(gl.GetUniformLocation(program, "brightness"), 0.1f);
        gl.Uniform1f(gl.GetUniformLocation(program, "contrast"), 0.2f);
        gl.Uniform1f(gl.GetUniformLocation(program, "gamma"), -0.1f);
        gl.Uniform1f(gl.GetUniformLocation(program, "bcgIntensity"), 0.75f);
        gl.Uniform1f(gl.GetUniformLocation(program, "invertIntensity"), 0.5f);
        gl.Uniform1f(gl.GetUniformLocation(program, "greyIntensity"), 1.0f);
        gl.Uniform3f(gl.GetUniformLocation(program, "greyPowers"), 0.2989f, 0.587f, 0.114f);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.BindSampler(0, sampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    state.counters["modifiers"] = static_cast<double>(std::size(chained));
}

// One raw program: the picture read through the inverse of the same frame's
// matrix (in the texture space of the layer's chain, whose y runs down),
// mixed with the unmoved position by a mask texture's red, repeated on
// every side.
void BM_ImageThroughInverseMatrixStraightToOpenGL(benchmark::State& state)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const qix::Ref<kavel::LayerModifier> made = makeModifier("Transform2dLayerModifier", transformState);
    auto* modifier = dynamic_cast<kavel::Transform2dLayerModifier*>(made.get());
    if (modifier == nullptr || modifier->frame.get() == nullptr)
    {
        state.SkipWithError("no 2D Transform modifier");
        return;
    }
    const glm::mat3 inverse = kavel::mat4ToXYHomography(glm::inverse(modifier->frame->getMatrix()));
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program =
        objects.makeProgram("#version 330 core\n"
                            "layout(location = 0) in vec2 position;\n"
                            "out vec2 uv;\n"
                            "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n",
                            "#version 330 core\n"
                            "in vec2 uv;\n"
                            "uniform sampler2D picture;\n"
                            "uniform sampler2D mask;\n"
                            "uniform mat3 inverse;\n"
                            "out vec4 result;\n"
                            "void main() {\n"
                            "  vec2 c = vec2(uv.x, 1.0 - uv.y);\n"
                            "  vec3 t = inverse * vec3(c, 1.0);\n"
                            "  float m = texture(mask, uv).r;\n"
                            "  vec2 p = fract(mix(c, t.xy / t.z, m));\n"
                            "  result = texture(picture, vec2(p.x, 1.0 - p.y));\n"
                            "}\n");
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const GLuint texture = uploadBenchPicture(objects);
    const GLuint maskTexture = objects.makeTexture();
    {
        const uint8_t white[4] = {255, 255, 255, 255};
        gl.BindTexture(GL_TEXTURE_2D, maskTexture);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    }
    const GLuint sampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint maskSampler = objects.makeLinearClampSampler();
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(program, "mask"), 1);
    for (auto _ : state)
    {
        graphicsbench::beginBlendedFrame(gl, framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(program);
        gl.UniformMatrix3fv(gl.GetUniformLocation(program, "inverse"), 1, GL_FALSE, glm::value_ptr(inverse));
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.BindSampler(0, sampler);
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, maskTexture);
        gl.BindSampler(1, maskSampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
}

BENCHMARK(BM_ImageLayerThroughThreeColourModifiers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageLayerWithoutModifiers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughThreeColourFormulasStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ImageLayerThroughTwoDTransform)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughInverseMatrixStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NineTapsOverFiveColourModifiers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NineTapsOverPreRasterizedColourModifiers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
