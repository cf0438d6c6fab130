// One frame of the bench's 1920 x 1080 image layer through the look-up-table
// modifier over a 33 x 33 x 33 table, against one raw OpenGL program reading
// the same picture and sampling the same 3D texture at the same texel
// centres with the same sampler settings (linear, clamped, no anisotropy);
// and the layer through the colour-balance modifier against one raw program
// of its formula; each raw side also reading the picture with explicit
// gradients, as the SDK's shared texture read does. Each frame starts from the engine's reset render state and
// ends with glFinish; the ratios within one run are what count.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter='Lookup|Balance'
#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/FileFormat/LutFileFormats.h>
#include <Plugins/Layer/Modifier/Color/LutColorModifiers.h>

#include <graphics/GraphicsContext.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::makeModifier;
using modifierbench::ModifierFrameBenchContext;
using modifierbench::uploadBenchPicture;

constexpr int tableSize = 33;

// A 33-point table of a smooth mapping, as a ".cube" file holds it.
qix::Ref<graphics::Color3dBuffer> benchTable()
{
    std::string text = "LUT_3D_SIZE " + std::to_string(tableSize) + "\n";
    char line[64];
    const float step = 1.0f / static_cast<float>(tableSize - 1);
    for (int b = 0; b < tableSize; ++b)
        for (int g = 0; g < tableSize; ++g)
            for (int r = 0; r < tableSize; ++r)
            {
                const float x = r * step, y = g * step, z = b * step;
                std::snprintf(line, sizeof(line), "%.6f %.6f %.6f\n", y * y, 1.0f - x, 0.5f * (x + z));
                text += line;
            }
    juce::String error;
    return qix::Ref<graphics::Color3dBuffer>(kavel::parseCubeLut(juce::String(text), "bench", error));
}

const char* const balanceState = "{shadows = {cyanRed = 0.3, magentaGreen = -0.5, yellowBlue = 0.2}, midtones = "
                                 "{cyanRed = -0.4, magentaGreen = 0.6}, highlights = {cyanRed = 0.1, yellowBlue = "
                                 "-0.9}, overallMultiplier = 1.5}";

// The look-up table's modifier as its preload leaves it, its table uploaded
// by the bench's context (outside a live document it has none of its own).
struct LookupSide
{
    qix::Ref<kavel::LayerModifier> modifier;
    qix::Ref<graphics::Color3dBuffer> table;
    qix::Ref<graphics::Pixel3dBuffer> buffer;

    bool prepare(ModifierFrameBenchContext& d)
    {
        modifier = makeModifier("ReferencedLutFileLayerModifier", "{}");
        auto* lut = dynamic_cast<kavel::ReferencedLutFileLayerModifier*>(modifier.get());
        table = benchTable();
        if (lut == nullptr || table.get() == nullptr)
            return false;
        auto* block = qix::Object::castTo<kavel::LutColorModifier>(lut->getShader());
        if (block == nullptr)
            return false;
        buffer = d.context->createColorPixel3dBuffer({table.get()}, false);
        if (buffer.get() == nullptr)
            return false;
        graphics::SamplingParameters& sampling = lut->texture.sampler.samplingParameters;
        sampling.setFilters(true, true);
        sampling.anisotropy.setValue(1, false);
        lut->texture.setPixelBuffer(buffer.get());
        block->lookUpTable.set(&lut->texture, false);
        block->tableSize.setValue(tableSize, false);
        return true;
    }

    void release(ModifierFrameBenchContext& d)
    {
        if (auto* lut = dynamic_cast<kavel::ReferencedLutFileLayerModifier*>(modifier.get()))
            lut->texture.setPixelBuffer(nullptr);
        if (buffer.get() != nullptr)
            d.context->releasePixel3dBuffer(buffer.get());
    }
};

void drawLayerFrames(benchmark::State& state, bool lookup)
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
    LookupSide side;
    qix::Ref<kavel::LayerModifier> modifier;
    if (lookup)
    {
        if (!side.prepare(d))
        {
            state.SkipWithError("the table could not be made or uploaded");
            return;
        }
        modifier = side.modifier;
    }
    else
        modifier = makeModifier("ColorBalanceLayerModifier", balanceState);
    if (modifier.get() == nullptr)
    {
        state.SkipWithError("the modifier could not be made");
        return;
    }
    scene.getGenerator().modifiers.append(modifier.get(), false);
    for (auto _ : state)
        if (!scene.drawFrame())
        {
            state.SkipWithError("no frame buffer");
            break;
        }
    scene.getGenerator().modifiers.clear(false);
    side.release(d);
}

void BM_ImageLayerThroughLookupTable(benchmark::State& state)
{
    drawLayerFrames(state, true);
}

void BM_ImageLayerThroughColorBalance(benchmark::State& state)
{
    drawLayerFrames(state, false);
}

const char* const rawVertex = "#version 330 core\n"
                              "layout(location = 0) in vec2 position;\n"
                              "out vec2 uv;\n"
                              "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";

const char* const rawLookup = "#version 330 core\n"
                              "in vec2 uv;\n"
                              "uniform sampler2D picture;\n"
                              "uniform sampler3D table;\n"
                              "uniform float size;\n"
                              "out vec4 result;\n"
                              "void main() {\n"
                              "  vec4 c = READ;\n"
                              "  vec3 t = texture(table, c.rgb * ((size - 1.0) / size) + 0.5 / size).rgb;\n"
                              "  result = vec4(t * c.a, c.a);\n"
                              "}\n";

const char* const rawBalance =
    "#version 330 core\n"
    "in vec2 uv;\n"
    "uniform sampler2D picture;\n"
    "uniform vec3 shadows, midtones, highlights;\n"
    "uniform float multiplier;\n"
    "out vec4 result;\n"
    "float bump(float x, float e, float s) { float t = 2.0 * pow(max(x, 0.0), e) - 1.0; return s * (1.0 - t * t); }\n"
    "float up(float x) { return 0.52 * min(pow(max(x, 0.0), 0.4), (1.0 - x) / 0.53); }\n"
    "vec3 lose(vec3 v) { return v - (v.x + v.y + v.z) / 3.0; }\n"
    "void main() {\n"
    "  vec4 c = READ;\n"
    "  vec3 k1, k2, k3;\n"
    "  for (int i = 0; i < 3; ++i) {\n"
    "    k1[i] = (shadows[i] > 0.0 ? bump(c[i], 0.51, 0.15) : up(1.0 - c[i])) * multiplier;\n"
    "    k2[i] = (midtones[i] > 0.0 ? bump(c[i], 0.51, 0.27) : bump(c[i], 1.0, 0.23)) * multiplier;\n"
    "    k3[i] = (highlights[i] > 0.0 ? up(c[i]) : bump(c[i], 0.85, 0.11)) * multiplier;\n"
    "  }\n"
    "  vec3 r = clamp(c.rgb + lose(shadows) * k1, 0.0, 1.0);\n"
    "  r = clamp(r + lose(midtones) * k2, 0.0, 1.0);\n"
    "  r = clamp(r + lose(highlights) * k3, 0.0, 1.0);\n"
    "  result = vec4(r * c.a, c.a);\n"
    "}\n";

// The picture read as a plain texture call, or with explicit gradients as
// the SDK's shared texture read does.
std::string fragmentSource(bool lookup, bool gradients)
{
    std::string text = lookup ? rawLookup : rawBalance;
    const std::string read = gradients ? "textureGrad(picture, uv, dFdx(uv), dFdy(uv))" : "texture(picture, uv)";
    text.replace(text.find("READ"), 4, read);
    return text;
}

void drawRawFrames(benchmark::State& state, bool lookup, bool gradients = false)
{
    ModifierFrameBenchContext& d = graphicsbench::getHost<ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    LookupSide side;
    if (lookup && !side.prepare(d))
    {
        state.SkipWithError("the table could not be made or uploaded");
        return;
    }
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram(rawVertex, fragmentSource(lookup, gradients).c_str());
    const GLuint framebuffer =
        objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    const GLuint texture = uploadBenchPicture(objects);
    const GLuint sampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    // The modifier's table sampler: linear, clamped on every side.
    const GLuint tableSampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(tableSampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(program);
    gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
    if (lookup)
        gl.Uniform1i(gl.GetUniformLocation(program, "table"), 1);
    for (auto _ : state)
    {
        d.context->resetRenderState();
        graphicsbench::beginBlendedFrame(gl, framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(program);
        if (lookup)
            gl.Uniform1f(gl.GetUniformLocation(program, "size"), static_cast<float>(tableSize));
        else
        {
            gl.Uniform3f(gl.GetUniformLocation(program, "shadows"), 0.3f, -0.5f, 0.2f);
            gl.Uniform3f(gl.GetUniformLocation(program, "midtones"), -0.4f, 0.6f, 0.0f);
            gl.Uniform3f(gl.GetUniformLocation(program, "highlights"), 0.1f, 0.0f, -0.9f);
            gl.Uniform1f(gl.GetUniformLocation(program, "multiplier"), 1.5f);
        }
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.BindSampler(0, sampler);
        if (lookup)
        {
            gl.ActiveTexture(GL_TEXTURE1);
            gl.BindTexture(GL_TEXTURE_3D, side.buffer->getTextureId());
            gl.BindSampler(1, tableSampler);
            gl.ActiveTexture(GL_TEXTURE0);
        }
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    gl.BindSampler(1, 0);
    d.gl->resetStateCache();
    side.release(d);
}

void BM_ImageThroughLookupTableStraightToOpenGL(benchmark::State& state)
{
    drawRawFrames(state, true);
}

void BM_ImageThroughBalanceFormulaStraightToOpenGL(benchmark::State& state)
{
    drawRawFrames(state, false);
}

void BM_ImageThroughLookupTableWithGradientsStraightToOpenGL(benchmark::State& state)
{
    drawRawFrames(state, true, true);
}

void BM_ImageThroughBalanceFormulaWithGradientsStraightToOpenGL(benchmark::State& state)
{
    drawRawFrames(state, false, true);
}

BENCHMARK(BM_ImageLayerThroughLookupTable)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughLookupTableStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughLookupTableWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ImageLayerThroughColorBalance)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughBalanceFormulaStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughBalanceFormulaWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace
