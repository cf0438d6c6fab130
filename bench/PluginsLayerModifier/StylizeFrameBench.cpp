// One frame of a 1920 x 1080 image layer (the image file generator over a
// PNG file read by the FreeImage format) through stylize modifiers in its
// generator's stack, drawn through Layer::render3d into a 1920 x 1080 frame
// buffer, against raw OpenGL programs doing the same work on the same
// picture uploaded as one texture, in the same run (run under xvfb-run):
//
// - Sobel edges at their defaults (19 lookups) over a nine-tap average (an
//   input costing 10 lookups, above the pre-rasterization threshold of 6):
//   the Sobel pre-rasterizes the average automatically into an 8-bit copy
//   and runs over it; the raw side draws the same average into an 8-bit
//   texture and runs a hand-written Sobel over it, every frame;
// - tiles of a 32 x 32 white uniform pattern, turned and scaled by the
//   layer's luminance, with `neighborhoodOverlap` (nine tiles per pixel, 10
//   reads of the layer), against a hand-written program of the same steps.
//
// Both sides read their textures with the same sampler settings: the picture
// mip-mapped and trilinear without anisotropic filtering (the layer's own
// defaults but for anisotropy, which Mesa's llvmpipe pays for even where a
// read covers one texel), the pre-rasterized copy as the composition's
// quality samples (anisotropy 1, linear). Every frame starts from the same
// reset render state and blends the same way. The raw sides come twice:
// reading plainly, and reading with explicit gradients as the SDK's shared
// texture read does; the tiles' a third time, their pattern also folded by
// the frame wrap modes (uniforms, as the block's) as that read folds it. Before anything is timed, each raw side draws one frame
// and compares it with the modifier's, byte for byte: the run fails unless
// they agree within one step of rounding but for a small share of bytes (the
// Sobel: 0.1 %, where an 8-bit rounding tips the threshold; the tiles: 0.5 %,
// on tile borders, where the two sides' pattern cuts may fall a pixel apart).
// Every frame ends with glFinish; the ratios within one run are what count.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter='Sobel|Tiles'
#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/Modifier/Stylize/StylizeModifiers.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Named apart: a unity build joins the bench files' unnamed namespaces.
namespace stylizebench
{
using modifierbench::agrees;
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::readRawFrame;

enum class Stylized
{
    sobelOverNineTaps,
    tilesWithNeighbours
};

const char* const tilesState = "{pattern = => 'UniformLayerGenerator {\n"
                               "  resolution = {size={width=32,height=32}, inherited=False},\n"
                               "  color = {red=1., green=1., blue=1., alpha=1.}\n"
                               "}, neighborhoodOverlap = True, angleMin = 0.0, angleMax = 1.0,\n"
                               "scaleMin = {width=1.0, height=1.0, linked=True},\n"
                               "scaleMax = {width=1.6, height=1.6, linked=True}}";

// The image layer with the modifiers in its generator's stack, and the
// modifiers' renderers on the bench's context (outside a live document
// nothing preloads them).
class StylizedImageLayer
{
public:
    StylizedImageLayer(modifierbench::ModifierFrameBenchContext& d, Stylized stylized) : scene(d)
    {
        problem = scene.problem;
        if (problem.isNotEmpty())
            return;
        if (stylized == Stylized::sobelOverNineTaps)
        {
            modifiers.push_back(modifierbench::makeModifier("ModifiedTextureLayerModifier(NineTapBenchModifiedTexture)",
                                                            "{autoPreRasterize = False, preRasterize = False}"));
            modifiers.push_back(modifierbench::makeModifier("SobelLayerModifier", "{}"));
        }
        else
            modifiers.push_back(modifierbench::makeModifier("TilesLayerModifier", tilesState));
        for (const qix::Ref<kavel::LayerModifier>& modifier : modifiers)
        {
            if (modifier.get() == nullptr)
            {
                problem = "a modifier could not be made";
                return;
            }
            scene.getGenerator().modifiers.append(modifier.get(), false);
            if (auto* modified = dynamic_cast<kavel::ModifiedTextureLayerModifier*>(modifier.get()))
            {
                modified->getPreRasterizer().initialize(d.context.get(), modified, juce::String(), false);
                // A size in pixels becomes its fraction of the canvas in the
                // engine's asynchronous pass, which the bench has not: it is
                // resolved here, now that the canvas is known.
                if (auto* sobel = dynamic_cast<kavel::SobelModifiedTexture*>(modified->getShader()))
                    juce::ignoreUnused(sobel->size.getSize());
            }
        }
    }

    ~StylizedImageLayer()
    {
        for (const qix::Ref<kavel::LayerModifier>& modifier : modifiers)
            if (modifier.get() != nullptr)
                modifier->onUnload();
    }

    StylizedImageLayer(const StylizedImageLayer&) = delete;
    StylizedImageLayer& operator=(const StylizedImageLayer&) = delete;

    bool drawFrame() { return scene.drawFrame(); }
    std::vector<uint8_t> readFrame() { return scene.readFrame(); }
    kavel::LayerModifier* getLast() const { return modifiers.empty() ? nullptr : modifiers.back().get(); }

    juce::String problem;

private:
    modifierbench::ImageLayerFrame scene;
    std::vector<qix::Ref<kavel::LayerModifier>> modifiers;
};

void drawStylizedImageLayerFrames(benchmark::State& state, Stylized stylized)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    StylizedImageLayer scene(d, stylized);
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
    if (auto* last = dynamic_cast<kavel::ModifiedTextureLayerModifier*>(scene.getLast()))
    {
        state.counters["preRasterized"] = last->preRasterize.getValue() ? 1.0 : 0.0;
        if (kavel::ModifiedTexture* block = last->getShaderIfMade())
            state.counters["lookup cost"] = block->getLookupCost();
    }
}

void BM_ImageLayerThroughSobelOverPreRasterizedNineTaps(benchmark::State& state)
{
    drawStylizedImageLayerFrames(state, Stylized::sobelOverNineTaps);
}

void BM_ImageLayerThroughTilesWithNeighbours(benchmark::State& state)
{
    drawStylizedImageLayerFrames(state, Stylized::tilesWithNeighbours);
}

std::vector<uint8_t> readTheModifiersFrame(modifierbench::ModifierFrameBenchContext& d, Stylized stylized)
{
    StylizedImageLayer scene(d, stylized);
    if (scene.problem.isNotEmpty() || !scene.drawFrame())
        return {};
    return scene.readFrame();
}

const char* const rawVertexSource = "#version 330 core\n"
                                    "layout(location = 0) in vec2 position;\n"
                                    "out vec2 uv;\n"
                                    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); "
                                    "}\n";

// How the raw sides read: plainly, with explicit gradients, or (the tiles)
// also through the frame wrap modes' folding as the SDK's shared read does.
enum class RawRead
{
    plain,
    withGradients,
    withGradientsAndWrapFolding
};

std::string sampleFunction(RawRead read)
{
    if (read == RawRead::plain)
        return "vec4 sampleAt(sampler2D s, vec2 p, vec2 dx, vec2 dy) { return texture(s, p); }\n";
    // As the shared read does: the gradients it is given, else the
    // position's own.
    if (read == RawRead::withGradientsAndWrapFolding)
        return "vec4 sampleAt(sampler2D s, vec2 p, vec2 dx, vec2 dy) {\n"
               "  bool given = dx != vec2(0.0) && dy != vec2(0.0);\n"
               "  return textureGrad(s, p, given ? dx : dFdx(p), given ? dy : dFdy(p));\n"
               "}\n";
    return "vec4 sampleAt(sampler2D s, vec2 p, vec2 dx, vec2 dy) { return textureGrad(s, p, dx, dy); }\n";
}

// The nine-tap average of the picture (in its own coordinates, y down), as
// the frame's rows.
std::string nineTapSource(RawRead read)
{
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D picture;\n"
           "uniform vec2 step;\n"
           "out vec4 result;\n"
           + sampleFunction(read)
           + "void main() {\n"
             "  vec2 p = vec2(uv.x, 1.0 - uv.y);\n"
             "  vec2 dx = dFdx(p), dy = dFdy(p);\n"
             "  vec4 sum = vec4(0.0);\n"
             "  for (int j = -1; j <= 1; ++j) for (int i = -1; i <= 1; ++i)\n"
             "    sum += sampleAt(picture, p + vec2(i, j) * step, dx, dy);\n"
             "  result = sum / 9.0;\n"
             "}\n";
}

// Sobel edges at their defaults over the copy: opaque black where the
// gradient's luminance reaches 0.4, transparent elsewhere, premultiplied.
std::string sobelSource(RawRead read)
{
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D copy;\n"
           "uniform vec2 step;\n"
           "out vec4 result;\n"
           + sampleFunction(read)
           + "void main() {\n"
             "  vec2 dx = dFdx(uv), dy = dFdy(uv);\n"
             "  vec3 a = vec3(0.0), b = vec3(0.0);\n"
             "  for (int i = -1; i <= 1; ++i) for (int j = -1; j <= 1; ++j) {\n"
             "    if (i == 0 && j == 0) continue;\n"
             "    vec3 c = sampleAt(copy, uv + vec2(i, j) * step, dx, dy).rgb;\n"
             "    float w = (i == 0 || j == 0) ? 2.0 : 1.0;\n"
             "    a += float(j) * w * c;\n"
             "    b += float(i) * w * c;\n"
             "  }\n"
             "  vec4 centre = sampleAt(copy, uv, dx, dy);\n"
             "  vec3 g = sqrt(a * a + b * b);\n"
             "  float lum = clamp(dot(g, vec3(0.2126, 0.7152, 0.0724)), 0.0, 1.0) < 0.4 ? 0.0 : 1.0;\n"
             "  result = vec4(0.0, 0.0, 0.0, lum) + centre * 0.0;\n"
             "}\n";
}

void sobelStraightToOpenGL(benchmark::State& state, RawRead read)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const std::vector<uint8_t> byTheModifier = readTheModifiersFrame(d, Stylized::sobelOverNineTaps);
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const std::string averageSource = nineTapSource(read);
    const std::string edgesSource = sobelSource(read);
    const GLuint average = objects.makeProgram(rawVertexSource, averageSource.c_str());
    const GLuint edges = objects.makeProgram(rawVertexSource, edgesSource.c_str());
    if (!graphicsbench::isLinked(state, gl, average) || !graphicsbench::isLinked(state, gl, edges))
        return;
    const auto frame = objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const auto copy = objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const GLuint picture = modifierbench::uploadBenchPicture(objects);
    const GLuint pictureSampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint copySampler = objects.makeLinearClampSampler();
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint array = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    gl.UseProgram(average);
    gl.Uniform1i(gl.GetUniformLocation(average, "picture"), 0);
    gl.Uniform2f(gl.GetUniformLocation(average, "step"), 1.0f / frameWidth, 1.0f / frameHeight);
    gl.UseProgram(edges);
    gl.Uniform1i(gl.GetUniformLocation(edges, "copy"), 0);
    gl.Uniform2f(gl.GetUniformLocation(edges, "step"), 1.0f / frameWidth, 1.0f / frameHeight);
    const auto drawFrame = [&] {
        graphicsbench::beginBlendedFrame(gl, copy.framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(average);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, picture);
        gl.BindSampler(0, pictureSampler);
        gl.BindVertexArray(array);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        graphicsbench::beginBlendedFrame(gl, frame.framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(edges);
        gl.BindTexture(GL_TEXTURE_2D, copy.texture);
        gl.BindSampler(0, copySampler);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    drawFrame();
    if (!agrees(state, byTheModifier, readRawFrame(gl, frame.framebuffer), 0.001))
        return;
    for (auto _ : state)
        drawFrame();
}

void BM_ImageThroughSobelOverNineTapsStraightToOpenGL(benchmark::State& state)
{
    sobelStraightToOpenGL(state, RawRead::plain);
}

void BM_ImageThroughSobelOverNineTapsWithGradientsStraightToOpenGL(benchmark::State& state)
{
    sobelStraightToOpenGL(state, RawRead::withGradients);
}

// The white pattern at a place of its unit square, transparent outside:
// plainly, or folded by the transparent wrap modes as the SDK's shared read
// folds every read (the folding chooses nothing here, and costs all the same).
std::string patternFunction(RawRead read)
{
    if (read != RawRead::withGradientsAndWrapFolding)
        return "vec4 patternAt(vec2 p, vec2 dx, vec2 dy) {\n"
               "  bool outside = any(lessThan(p, vec2(0.0))) || any(greaterThan(p, vec2(1.0)));\n"
               "  return outside ? vec4(0.0) : vec4(1.0);\n"
               "}\n";
    return "uniform ivec4 wrapModes;\n"
           "vec4 patternAt(vec2 p, vec2 dx, vec2 dy) {\n"
           "  bvec2 low = lessThan(p, vec2(0.0, 0.0));\n"
           "  bvec2 outside = bvec2(low.x || p.x > 1.0, low.y || p.y > 1.0);\n"
           "  ivec2 mode = ivec2(low.x ? wrapModes.z : wrapModes.w, low.y ? wrapModes.x : wrapModes.y);\n"
           "  vec2 v = mix(p, 1.0 - p, low);\n"
           "  vec2 whole = floor(v);\n"
           "  vec2 part = v - whole;\n"
           "  vec2 mirrored = mix(part, 1.0 - part, notEqual(mod(whole, 2.0), vec2(0.0, 0.0)));\n"
           "  vec2 held = min(vec2(1.0, 1.0), v);\n"
           "  bvec2 repeats = equal(mode, ivec2(3, 3));\n"
           "  bvec2 mirrors = equal(mode, ivec2(4, 4));\n"
           "  bvec2 holds = bvec2((mode.x == 5 || mode.x == 6), (mode.y == 5 || mode.y == 6));\n"
           "  vec2 folded = mix(mix(mix(v, held, holds), mirrored, mirrors), part, repeats);\n"
           "  folded = mix(folded, 1.0 - folded, low);\n"
           "  vec2 moved = mix(p, folded, outside);\n"
           "  bvec2 blurs = bvec2(outside.x && mode.x == 6, outside.y && mode.y == 6);\n"
           "  vec3 s = vec3(mix(vec2(1.0, 1.0), pow(vec2(10.0, 10.0), 2.0 * v - 0.5), blurs), 1.0);\n"
           "  vec4 color = vec4(1.0) + vec4(moved * s.xy * 0.0, 0.0, 0.0);\n"
           "  bool constantY = outside.y && mode.y < 3;\n"
           "  bool constantX = outside.x && mode.x < 3;\n"
           "  if (constantY || constantX)\n"
           "    color = vec4(0.0);\n"
           "  return color;\n"
           "}\n";
}

// The tiles of the bench's state: a white pattern, read through transparent
// wrap modes, in nine tiles per pixel, the own tile last; premultiplied.
std::string tilesSource(RawRead read)
{
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D picture;\n"
           "uniform vec2 patternScale;\n"
           "uniform vec2 scaleMin, scaleMax;\n"
           "uniform float angleMin, angleMax;\n"
           "uniform float opacityMin, opacityMax, colorizeMin, colorizeMax;\n"
           "uniform bool uniformTiles;\n"
           "uniform float intensity;\n"
           "out vec4 result;\n"
           + sampleFunction(read) + patternFunction(read)
           + "vec4 tileColor(vec2 position, vec2 tile, vec2 dx, vec2 dy) {\n"
             "  vec2 samplePoint = position;\n"
             "  if (uniformTiles) samplePoint = (tile + vec2(0.5)) * patternScale;\n"
             "  vec4 inputColor = sampleAt(picture, samplePoint, dx * patternScale, dy * patternScale);\n"
             "  float level = clamp(dot(inputColor.rgb, vec3(0.2126, 0.7152, 0.0724)), 0.0, 1.0);\n"
             "  vec2 scale = mix(scaleMin, scaleMax, level);\n"
             "  float angle = mix(angleMin, angleMax, level) * level;\n"
             "  float opacity = mix(opacityMin, opacityMax, level);\n"
             "  float colorize = mix(colorizeMin, colorizeMax, level);\n"
             "  vec2 local = (position - tile * patternScale) / patternScale - vec2(0.5);\n"
             "  float c = cos(angle), s = sin(angle);\n"
             "  local = vec2(local.x * c - local.y * s, local.x * s + local.y * c) / scale + vec2(0.5);\n"
             "  vec4 patternColor = patternAt(local, dx, dy);\n"
             "  patternColor.a *= opacity;\n"
             "  return mix(patternColor, patternColor * inputColor, colorize);\n"
             "}\n"
             "vec4 addBlending(vec4 d, vec4 s) { return vec4(d.rgb + s.rgb * s.a, d.a * (1.0 - s.a) + s.a); }\n"
             "void main() {\n"
             "  vec2 p = vec2(uv.x, 1.0 - uv.y);\n"
             "  vec2 dx = dFdx(p), dy = dFdy(p);\n"
             "  vec2 tile = vec2(ivec2(p / patternScale));\n"
             "  vec4 sum = vec4(0.0);\n"
             // Written out, as the block is: llvmpipe runs a loop of nine
             // masked, at about twice the cost of the same steps unrolled.
             "  sum = addBlending(sum, tileColor(p, tile + vec2(-1.0, -1.0), dx, dy));\n"
             "  sum = addBlending(sum, tileColor(p, tile + vec2(0.0, -1.0), dx, dy));\n"
             "  sum = addBlending(sum, tileColor(p, tile + vec2(1.0, -1.0), dx, dy));\n"
             "  sum = addBlending(sum, tileColor(p, tile + vec2(-1.0, 0.0), dx, dy));\n"
             "  sum = addBlending(sum, tileColor(p, tile + vec2(1.0, 0.0), dx, dy));\n"
             "  sum = addBlending(sum, tileColor(p, tile + vec2(-1.0, 1.0), dx, dy));\n"
             "  sum = addBlending(sum, tileColor(p, tile + vec2(0.0, 1.0), dx, dy));\n"
             "  sum = addBlending(sum, tileColor(p, tile + vec2(1.0, 1.0), dx, dy));\n"
             "  sum = addBlending(sum, tileColor(p, tile, dx, dy));\n"
             "  sum = sum.a > 0.0 ? vec4(sum.rgb / sum.a, sum.a) : vec4(0.0);\n"
             "  if (intensity < 1.0) sum = mix(sampleAt(picture, p, dx, dy), sum, intensity);\n"
             "  result = vec4(sum.rgb * sum.a, sum.a);\n"
             "}\n";
}

void tilesStraightToOpenGL(benchmark::State& state, RawRead read)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const std::vector<uint8_t> byTheModifier = readTheModifiersFrame(d, Stylized::tilesWithNeighbours);
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const std::string source = tilesSource(read);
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
    // A 32-pixel pattern at factor 1 on the full-HD layer.
    gl.Uniform2f(gl.GetUniformLocation(program, "patternScale"), 32.0f / frameWidth, 32.0f / frameHeight);
    gl.Uniform2f(gl.GetUniformLocation(program, "scaleMin"), 1.0f, 1.0f);
    gl.Uniform2f(gl.GetUniformLocation(program, "scaleMax"), 1.6f, 1.6f);
    gl.Uniform1f(gl.GetUniformLocation(program, "angleMin"), 0.0f);
    gl.Uniform1f(gl.GetUniformLocation(program, "angleMax"), 1.0f);
    // The modifier's defaults: full opacity and colorize, one read per tile,
    // full intensity; uniforms, as the block's members are.
    gl.Uniform1f(gl.GetUniformLocation(program, "opacityMin"), 1.0f);
    gl.Uniform1f(gl.GetUniformLocation(program, "opacityMax"), 1.0f);
    gl.Uniform1f(gl.GetUniformLocation(program, "colorizeMin"), 1.0f);
    gl.Uniform1f(gl.GetUniformLocation(program, "colorizeMax"), 1.0f);
    gl.Uniform1i(gl.GetUniformLocation(program, "uniformTiles"), 1);
    gl.Uniform1f(gl.GetUniformLocation(program, "intensity"), 1.0f);
    // Transparent on every side, as the modifier's defaults (no location
    // without the folding).
    gl.Uniform4i(gl.GetUniformLocation(program, "wrapModes"), 0, 0, 0, 0);
    const auto drawFrame = [&] {
        graphicsbench::beginBlendedFrame(gl, frame.framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(program);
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

void BM_ImageThroughTilesWithNeighboursStraightToOpenGL(benchmark::State& state)
{
    tilesStraightToOpenGL(state, RawRead::plain);
}

void BM_ImageThroughTilesWithNeighboursWithGradientsStraightToOpenGL(benchmark::State& state)
{
    tilesStraightToOpenGL(state, RawRead::withGradients);
}

void BM_ImageThroughTilesWithNeighboursWithGradientsAndWrapFoldingStraightToOpenGL(benchmark::State& state)
{
    tilesStraightToOpenGL(state, RawRead::withGradientsAndWrapFolding);
}

BENCHMARK(BM_ImageLayerThroughSobelOverPreRasterizedNineTaps)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ImageThroughSobelOverNineTapsStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughSobelOverNineTapsWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ImageLayerThroughTilesWithNeighbours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughTilesWithNeighboursStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ImageThroughTilesWithNeighboursWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_ImageThroughTilesWithNeighboursWithGradientsAndWrapFoldingStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace stylizebench
} // namespace
