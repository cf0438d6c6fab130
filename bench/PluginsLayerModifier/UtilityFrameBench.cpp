// One frame of a 1920 x 1080 image layer (the image file generator over a
// PNG file read by the FreeImage format) drawn through Layer::render3d into
// a 1920 x 1080 frame buffer, in the same run (run under xvfb-run):
//
// - through a group modifier holding three colour modifiers
//   (brightness-contrast-gamma at 0.75, invert at 0.5, grayscale at full
//   intensity), against the same three directly in the generator's stack;
// - through the rasterize modifier (the layer drawn into a target of the
//   modifier's, which the layer then draws), against raw OpenGL drawing the
//   same texture into a frame buffer and that buffer onto the target, once
//   reading plainly and once with explicit gradients as the SDK's shared
//   texture read does;
// - the three colour formulas in one raw program, plainly and mixed over the
//   picture by a uniform mask as the group's mixing texture does: what that
//   mix costs by itself on this renderer.
//
// Every side samples without anisotropic filtering and starts each frame
// from the engine's reset render state; every frame ends with glFinish; the
// ratios within one run are what count.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter=Utility
#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/Modifier/Utility/StructuralLayerModifiers.h>

#include <KavelSDK/Layer/LayerGenerator.h>

#include <benchmark/benchmark.h>

#include <string>
#include <tuple>
#include <vector>

namespace utilitybench
{
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::makeModifier;
using modifierbench::ModifierFrameBenchContext;

struct Chained
{
    const char* className;
    const char* state;
};

const Chained threeColours[] = {
    {"BrightnessContrastGammaLayerModifier", "{brightness = 0.1, contrast = 0.2, gamma = -0.1, intensity = 0.75}"},
    {"InvertLayerModifier", "{intensity = 0.5}"},
    {"GrayscaleLayerModifier", "{intensity = 1.0}"}};

enum class Stack
{
    coloursDirectly,
    coloursInAGroup,
    rasterize
};

// The layer's frames with the stack given; the last frame when asked.
void drawUtilityFrames(benchmark::State& state, Stack stack, std::vector<uint8_t>* lastFrame = nullptr)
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
    auto& generator = scene.getGenerator();
    qix::OwnedVector<kavel::LayerModifier>* colours = &generator.modifiers;
    if (stack == Stack::coloursInAGroup)
    {
        const qix::Ref<kavel::LayerModifier> group = makeModifier("GroupLayerModifier", "{}");
        auto* typed = dynamic_cast<kavel::GroupLayerModifier*>(group.get());
        if (typed == nullptr)
        {
            state.SkipWithError("no group modifier");
            return;
        }
        generator.modifiers.append(typed, false);
        colours = &typed->modifiers;
    }
    kavel::RasterizeLayerModifier* rasterize = nullptr;
    if (stack == Stack::rasterize)
    {
        const qix::Ref<kavel::LayerModifier> made = makeModifier(
            "RasterizeLayerModifier", "{quality = {automatic = False, samplingParameters = {anisotropy = 1}}}");
        rasterize = dynamic_cast<kavel::RasterizeLayerModifier*>(made.get());
        if (rasterize == nullptr)
        {
            state.SkipWithError("no rasterize modifier");
            return;
        }
        generator.modifiers.append(rasterize, false);
        // Outside a live document the modifier has no graphics context of
        // its own: its renderer gets the bench's, as its preload would.
        rasterize->renderer.initialize(d.context.get(), rasterize, juce::String(), false);
    }
    else
        for (const Chained& c : threeColours)
        {
            const qix::Ref<kavel::LayerModifier> modifier = makeModifier(c.className, c.state);
            if (modifier.get() == nullptr)
            {
                state.SkipWithError("a modifier could not be made");
                return;
            }
            colours->append(modifier.get(), false);
        }
    for (auto _ : state)
    {
        if (!scene.drawFrame())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
    }
    if (rasterize != nullptr)
    {
        state.counters["rasterized"] = rasterize->lastOutput.get() == rasterize->getRenderedTexture() ? 1.0 : 0.0;
        rasterize->renderer.release();
    }
    if (lastFrame != nullptr)
        *lastFrame = scene.readFrame();
}

void BM_UtilityImageLayerThroughThreeColourModifiersDirectly(benchmark::State& state)
{
    drawUtilityFrames(state, Stack::coloursDirectly);
}

void BM_UtilityImageLayerThroughAGroupOfThreeColourModifiers(benchmark::State& state)
{
    drawUtilityFrames(state, Stack::coloursInAGroup);
}

void BM_UtilityImageLayerThroughRasterize(benchmark::State& state)
{
    drawUtilityFrames(state, Stack::rasterize);
}

const char* const fullFrameVertex =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "out vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";

// A texture drawn whole, read plainly or with the gradients of its
// coordinate given explicitly, as the SDK's shared read does; `flip` for a
// picture stored from its top row, as the image is.
std::string copySource(bool withGradients)
{
    return std::string("#version 330 core\n"
                       "in vec2 uv;\n"
                       "uniform sampler2D picture;\n"
                       "uniform bool flip;\n"
                       "out vec4 result;\n"
                       "void main() {\n"
                       "  vec2 p = flip ? vec2(uv.x, 1.0 - uv.y) : uv;\n")
           + (withGradients ? "  result = textureGrad(picture, p, dFdx(p), dFdy(p));\n"
                            : "  result = texture(picture, p);\n")
           + "}\n";
}

// The picture drawn into a frame buffer of its size, and that buffer drawn
// onto the target, both blended as premultiplied colours.
void drawRasterizedByHand(benchmark::State& state, bool withGradients)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram(fullFrameVertex, copySource(withGradients).c_str());
    const auto raster = objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const GLuint texture = modifierbench::uploadBenchPicture(objects);
    const GLuint pictureSampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint rasterSampler = objects.makeLinearClampSampler();
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
    const GLint flip = gl.GetUniformLocation(program, "flip");
    const auto pass = [&](GLuint into, GLuint from, GLuint sampler) {
        graphicsbench::beginBlendedFrame(gl, into, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(program);
        gl.Uniform1i(flip, from == texture ? 1 : 0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, from);
        gl.BindSampler(0, sampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    };
    for (auto _ : state)
    {
        d.context->resetRenderState();
        pass(raster.framebuffer, texture, pictureSampler);
        pass(framebuffer, raster.texture, rasterSampler);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
}

void BM_UtilityImageRasterizedStraightToOpenGL(benchmark::State& state)
{
    drawRasterizedByHand(state, false);
}

void BM_UtilityImageRasterizedStraightToOpenGLWithGradients(benchmark::State& state)
{
    drawRasterizedByHand(state, true);
}

// The three colour formulas in one raw program, plainly or, as a group's
// mixing texture wraps them, mixed over the picture by a uniform mask with
// the same two branches: what mixing a group's result back costs by itself.
void drawThreeColourFormulasByHand(benchmark::State& state, bool mixedByAMask)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const std::string chain =
        "vec4 chain(vec2 p) {\n"
        "  vec4 c = texture(picture, p);\n"
        "  vec3 b = (pow(c.rgb, vec3(exp(5.0 * gamma))) + brightness - 0.5) * exp(5.0 * contrast) + 0.5;\n"
        "  c = mix(c, vec4(b, c.a), bcgIntensity);\n"
        "  c = mix(c, vec4(1.0 - c.rgb, c.a), invertIntensity);\n"
        "  float y = dot(c.rgb, greyPowers);\n"
        "  return mix(c, vec4(y, y, y, c.a), greyIntensity);\n"
        "}\n";
    const std::string body = mixedByAMask ? "  float m = mask.r;\n"
                                            "  vec4 r = vec4(0.0);\n"
                                            "  if (m > 0.0) r += m * chain(uv);\n"
                                            "  if (m < 1.0 || sourceLevel > 0.0)\n"
                                            "    r += (1.0 - m + sourceLevel) * texture(picture, uv);\n"
                                            "  result = r;\n"
                                          : "  result = chain(uv);\n";
    const std::string fragment =
        "#version 330 core\n"
        "in vec2 uv;\n"
        "uniform sampler2D picture;\n"
        "uniform float brightness, contrast, gamma, bcgIntensity, invertIntensity, greyIntensity, sourceLevel;\n"
        "uniform vec3 greyPowers;\n"
        "uniform vec4 mask;\n"
        "out vec4 result;\n"
        + chain + "void main() {\n" + body + "}\n";
    const GLuint program = objects.makeProgram(fullFrameVertex, fragment.c_str());
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const GLuint texture = modifierbench::uploadBenchPicture(objects);
    const GLuint sampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
    for (auto _ : state)
    {
        d.context->resetRenderState();
        graphicsbench::beginBlendedFrame(gl, framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(program);
        gl.Uniform1f(gl.GetUniformLocation(program, "brightness"), 0.1f);
        gl.Uniform1f(gl.GetUniformLocation(program, "contrast"), 0.2f);
        gl.Uniform1f(gl.GetUniformLocation(program, "gamma"), -0.1f);
        gl.Uniform1f(gl.GetUniformLocation(program, "bcgIntensity"), 0.75f);
        gl.Uniform1f(gl.GetUniformLocation(program, "invertIntensity"), 0.5f);
        gl.Uniform1f(gl.GetUniformLocation(program, "greyIntensity"), 1.0f);
        gl.Uniform1f(gl.GetUniformLocation(program, "sourceLevel"), 0.0f);
        gl.Uniform3f(gl.GetUniformLocation(program, "greyPowers"), 0.2989f, 0.587f, 0.114f);
        gl.Uniform4f(gl.GetUniformLocation(program, "mask"), 1.0f, 1.0f, 1.0f, 1.0f);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.BindSampler(0, sampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
}

void BM_UtilityThreeColourFormulasStraightToOpenGL(benchmark::State& state)
{
    drawThreeColourFormulasByHand(state, false);
}

void BM_UtilityThreeColourFormulasMixedByAMaskStraightToOpenGL(benchmark::State& state)
{
    drawThreeColourFormulasByHand(state, true);
}

// Once, outside the timings: the hand-drawn frame is the modifier's.
void BM_UtilityRasterizedFramesAgree(benchmark::State& state)
{
    std::vector<uint8_t> byTheModifier;
    drawUtilityFrames(state, Stack::rasterize, &byTheModifier);
    if (byTheModifier.empty())
        return;
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram(fullFrameVertex, copySource(false).c_str());
    const auto raster = objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const GLuint texture = modifierbench::uploadBenchPicture(objects);
    const GLuint pictureSampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint rasterSampler = objects.makeLinearClampSampler();
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
    for (const auto& [into, from, sampler] : {std::tuple{raster.framebuffer, texture, pictureSampler},
                                              std::tuple{framebuffer, raster.texture, rasterSampler}})
    {
        graphicsbench::beginBlendedFrame(gl, into, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(program);
        gl.Uniform1i(gl.GetUniformLocation(program, "flip"), from == texture ? 1 : 0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, from);
        gl.BindSampler(0, sampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.Finish();
    const std::vector<uint8_t> raw = modifierbench::readRawFrame(gl, framebuffer);
    modifierbench::agrees(state, byTheModifier, raw);
}

BENCHMARK(BM_UtilityImageLayerThroughThreeColourModifiersDirectly)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_UtilityImageLayerThroughAGroupOfThreeColourModifiers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_UtilityThreeColourFormulasStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_UtilityThreeColourFormulasMixedByAMaskStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_UtilityImageLayerThroughRasterize)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_UtilityImageRasterizedStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_UtilityImageRasterizedStraightToOpenGLWithGradients)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_UtilityRasterizedFramesAgree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace utilitybench
