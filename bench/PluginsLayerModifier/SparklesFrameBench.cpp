// One frame of a 1920 x 1080 image layer (the image file generator over a
// PNG file read by the FreeImage format) through the sparkles modifier in
// its generator's stack, drawn through Layer::render3d into a 1920 x 1080
// frame buffer, against raw OpenGL programs doing the same work on the same
// picture uploaded as one texture, in the same run (run under xvfb-run):
// the default grid of 101 x 101 points climbs the picture's brightness in a
// geometry stage (ten steps at most), the sprites are added into a
// transparent 8-bit target, and a full-frame pass adds that target over the
// picture. Both sides use the modifier's defaults but for two: the sprites
// are plain quads in the layer's colour (no sprite generator) and the size
// function is one constant factor, so that no generator's or vertex mask's
// own work is timed.
//
// Both sides read the picture with the same sampler settings (mip-mapped
// and trilinear without anisotropic filtering) and the sprite target with
// the settings the modifier's output texture has; every frame starts from
// the same reset render state. The raw sides come twice: reading the
// picture plainly through the geometry stage's explicit gradients, and
// reading the sprite target and the picture in the final pass through
// explicit gradients as the SDK's shared texture read does. Before anything
// is timed each raw side draws one frame and compares it with the
// modifier's: the run fails unless they agree within one step of rounding
// but for 0.5 % of the bytes (a search whose strict comparison tips on a
// last-bit difference of a read ends one step apart). Every frame ends with
// glFinish; the ratios within one run are what count.
//
//   xvfb-run -a taskset -c 4 build/bench-rel/bench/PluginsLayerModifier_bench --benchmark_filter='Sparkles'
#include "ModifierFrameBenchSupport.h"

#include <Plugins/Layer/Modifier/Stylize/SparklesLayerModifier.h>

#include <KavelSDK/Node/VertexMask.h>

#include <qix/values/Real.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Named apart: a unity build joins the bench files' unnamed namespaces.
namespace sparklesbench
{
using modifierbench::agrees;
using modifierbench::frameHeight;
using modifierbench::frameWidth;
using modifierbench::readRawFrame;

// A size function of one factor for every point.
class SparklesBenchSizeVertexMask : public kavel::VertexMask
{
public:
    qix::Real value{1.0};

    QIX_CLASS(SparklesBenchSizeVertexMask, VertexMask,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"VertexMask.kglsl\\\"\n"
                              "struct SparklesBenchSizeVertexMask : VertexMask { float value;\n"
                              "  vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)\n"
                              "  { return vec3(value, 0.0, 0.0); } };\n\""}},
              .members = {{QIX_MEMBER(value), .attributes = {{"default", "1.0"}}}})
};

class SparklesBenchLibrary : public qix::Library
{
public:
    SparklesBenchLibrary() { declare<SparklesBenchSizeVertexMask>(); }
    juce::String getName() const override { return "SparklesBench"; }
};

const char* const sparklesState = "{sprites = {}, sizeFunction = => 'SparklesBenchSizeVertexMask void}";

// The image layer with the sparkles in its generator's stack, its sprite
// target on the bench's context (outside a live document nothing preloads
// it).
class SparklingImageLayer
{
public:
    explicit SparklingImageLayer(modifierbench::ModifierFrameBenchContext& d) : scene(d)
    {
        problem = scene.problem;
        if (problem.isNotEmpty())
            return;
        static const bool declared = [] {
            qix::TopLevelLibrary::getInstance().addSubLibrary(new SparklesBenchLibrary());
            return true;
        }();
        juce::ignoreUnused(declared);
        modifier = modifierbench::makeModifier("SparklesLayerModifier", sparklesState);
        sparkles = dynamic_cast<kavel::SparklesLayerModifier*>(modifier.get());
        if (sparkles == nullptr)
        {
            problem = "the sparkles could not be made";
            return;
        }
        scene.getGenerator().modifiers.append(modifier.get(), false);
        sparkles->getSparklesRenderer().initialize(d.context.get(), sparkles, juce::String(), false);
        // A size in pixels becomes its fraction of the canvas in the
        // engine's asynchronous pass, which the bench has not: it is
        // resolved here, now that the canvas is known.
        juce::ignoreUnused(sparkles->getGeometryShader().size.getSize());
    }

    ~SparklingImageLayer()
    {
        if (modifier.get() != nullptr)
            modifier->onUnload();
    }

    SparklingImageLayer(const SparklingImageLayer&) = delete;
    SparklingImageLayer& operator=(const SparklingImageLayer&) = delete;

    bool drawFrame() { return scene.drawFrame(); }
    std::vector<uint8_t> readFrame() { return scene.readFrame(); }
    kavel::SparklesLayerModifier* getSparkles() const noexcept { return sparkles; }

    juce::String problem;

private:
    modifierbench::ImageLayerFrame scene;
    qix::Ref<kavel::LayerModifier> modifier;
    kavel::SparklesLayerModifier* sparkles = nullptr;
};

void BM_ImageLayerThroughSparkles(benchmark::State& state)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    SparklingImageLayer scene(d);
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
}

// What the modifier draws, and how its sprite target is sampled.
struct ModifiersFrame
{
    std::vector<uint8_t> pixels;
    bool filtered = true;
    int anisotropy = 1;
};

ModifiersFrame readTheModifiersFrame(modifierbench::ModifierFrameBenchContext& d)
{
    ModifiersFrame out;
    SparklingImageLayer scene(d);
    if (scene.problem.isNotEmpty() || !scene.drawFrame())
        return out;
    out.pixels = scene.readFrame();
    kavel::FrameBufferRenderer& target = scene.getSparkles()->getSparklesRenderer();
    if (!target.outputTextures.empty())
    {
        const graphics::SamplingParameters& sampling = target.outputTextures[0]->sampler.samplingParameters;
        out.filtered = sampling.minificationFilter.getValue();
        out.anisotropy = sampling.anisotropy.getValue();
    }
    return out;
}

const char* const pointsVertexSource = "#version 330 core\n"
                                       "layout(location = 0) in vec2 texCoord;\n"
                                       "out vec2 pointTexCoord;\n"
                                       "void main() { pointTexCoord = texCoord; gl_Position = vec4(0.0, 0.0, 0.0, "
                                       "1.0); }\n";

// The search and the emission, the picture in its own coordinates (y down).
const char* const sparklesGeometrySource =
    "#version 330 core\n"
    "layout(points) in;\n"
    "layout(triangle_strip, max_vertices = 4) out;\n"
    "in vec2 pointTexCoord[];\n"
    "uniform sampler2D picture;\n"
    "uniform vec2 size;\n"
    "uniform int attractionIterations;\n"
    "uniform float attractionStep;\n"
    "uniform float intensityThreshold;\n"
    "uniform float sizeFactor;\n"
    "out vec4 color;\n"
    "out vec2 spriteCoord;\n"
    "const float EPSILON = 0.001;\n"
    "vec4 readAt(vec2 p) { return textureGrad(picture, p, vec2(EPSILON, 0.0), vec2(0.0, EPSILON)); }\n"
    "float brightness(vec2 p) {\n"
    "  vec4 c = readAt(p);\n"
    "  return clamp(dot(vec3(0.2989, 0.587, 0.114), c.rgb), 0.0, 1.0) * c.a;\n"
    "}\n"
    "void tryPosition(vec2 trial, inout vec2 best, inout float minLevel, inout float maxLevel) {\n"
    "  float level = brightness(trial);\n"
    "  if (level > maxLevel) { best = trial; maxLevel = level; }\n"
    "  minLevel = min(minLevel, level);\n"
    "}\n"
    "void main() {\n"
    "  vec2 uv = pointTexCoord[0];\n"
    "  float minLevel = brightness(uv);\n"
    "  float maxLevel = minLevel;\n"
    "  vec2 step = max(vec2(EPSILON), attractionStep * size);\n"
    "  for (int i = 0; i < attractionIterations; ++i) {\n"
    "    vec2 best = uv;\n"
    "    tryPosition(uv + vec2(step.x, 0.0), best, minLevel, maxLevel);\n"
    "    tryPosition(uv - vec2(step.x, 0.0), best, minLevel, maxLevel);\n"
    "    tryPosition(uv + vec2(0.0, step.y), best, minLevel, maxLevel);\n"
    "    tryPosition(uv - vec2(0.0, step.y), best, minLevel, maxLevel);\n"
    "    if (best == uv) break;\n"
    "    uv = best;\n"
    "  }\n"
    "  if (attractionIterations != 0 && !(maxLevel - minLevel > intensityThreshold)) return;\n"
    "  vec4 xAxis = vec4(sizeFactor * size.x, 0.0, 0.0, 0.0);\n"
    "  vec4 yAxis = vec4(0.0, sizeFactor * size.y, 0.0, 0.0);\n"
    "  vec4 centre = vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, 0.0, 1.0);\n"
    "  vec4 c = readAt(uv);\n"
    "  for (int corner = 0; corner < 4; ++corner) {\n"
    "    vec2 t = vec2(float(corner - 2 * (corner / 2)), float(corner / 2));\n"
    "    gl_Position = centre + (2.0 * t.x - 1.0) * xAxis + (1.0 - 2.0 * t.y) * yAxis;\n"
    "    color = c;\n"
    "    spriteCoord = t;\n"
    "    EmitVertex();\n"
    "  }\n"
    "}\n";

// The sprite's straight colour, weighed by its alpha in the blending.
const char* const spriteFragmentSource = "#version 330 core\n"
                                         "in vec4 color;\n"
                                         "in vec2 spriteCoord;\n"
                                         "uniform float lightness;\n"
                                         "out vec4 result;\n"
                                         "void main() { result = vec4(color.rgb, color.a * lightness); }\n";

const char* const fullFrameVertexSource = "#version 330 core\n"
                                          "layout(location = 0) in vec2 position;\n"
                                          "out vec2 uv;\n"
                                          "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, "
                                          "0.0, 1.0); }\n";

// The sprites (premultiplied in their target) added over the picture.
std::string finalSource(bool withGradients)
{
    const std::string sampleAt =
        withGradients ? "vec4 sampleAt(sampler2D s, vec2 p, vec2 dx, vec2 dy) {\n"
                        "  bool given = dx != vec2(0.0) && dy != vec2(0.0);\n"
                        "  return textureGrad(s, p, given ? dx : dFdx(p), given ? dy : dFdy(p));\n"
                        "}\n"
                      : "vec4 sampleAt(sampler2D s, vec2 p, vec2 dx, vec2 dy) { return texture(s, p); }\n";
    return "#version 330 core\n"
           "in vec2 uv;\n"
           "uniform sampler2D picture;\n"
           "uniform sampler2D sparkles;\n"
           "uniform float sourceLevel;\n"
           "out vec4 result;\n"
           + sampleAt
           + "void main() {\n"
             "  vec2 p = vec2(uv.x, 1.0 - uv.y);\n"
             "  vec2 dx = dFdx(p), dy = dFdy(p);\n"
             "  vec4 s = sampleAt(sparkles, uv, dx, -dy);\n"
             "  s = s.a == 0.0 ? vec4(0.0) : vec4(s.rgb / s.a, s.a);\n"
             "  vec4 c = sampleAt(picture, p, dx, dy);\n"
             "  c.a *= mix(1.0, sourceLevel, 1.0);\n"
             "  float alpha = s.a + c.a * (1.0 - s.a);\n"
             "  vec4 r = alpha <= 0.0 ? vec4(0.0) : vec4((s.rgb * s.a + c.rgb * c.a) / alpha, alpha);\n"
             "  result = vec4(r.rgb * r.a, r.a);\n"
             "}\n";
}

void sparklesStraightToOpenGL(benchmark::State& state, bool withGradients)
{
    auto& d = graphicsbench::getHost<modifierbench::ModifierFrameBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const ModifiersFrame byTheModifier = readTheModifiersFrame(d);
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    graphics::GLFunctions& functions = objects.functions;
    // Three stages: made here, deleted at the end.
    const GLuint sprites = functions.createProgram();
    functions.attachShader(sprites, graphicsbench::compileShader(functions, GL_VERTEX_SHADER, pointsVertexSource));
    functions.attachShader(sprites,
                           graphicsbench::compileShader(functions, GL_GEOMETRY_SHADER, sparklesGeometrySource));
    functions.attachShader(sprites, graphicsbench::compileShader(functions, GL_FRAGMENT_SHADER, spriteFragmentSource));
    functions.linkProgram(sprites);
    const std::string final = finalSource(withGradients);
    const GLuint composite = objects.makeProgram(fullFrameVertexSource, final.c_str());
    if (!graphicsbench::isLinked(state, gl, sprites) || !graphicsbench::isLinked(state, gl, composite))
    {
        gl.DeleteProgram(sprites);
        return;
    }
    const auto frame = objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const auto target = objects.makeColorTarget(frameWidth, frameHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    const GLuint picture = modifierbench::uploadBenchPicture(objects);
    const GLuint pictureSampler = objects.makeLinearClampSampler();
    gl.SamplerParameteri(pictureSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    const GLuint targetSampler = objects.makeLinearClampSampler();
    if (!byTheModifier.filtered)
    {
        gl.SamplerParameteri(targetSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.SamplerParameteri(targetSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    if (byTheModifier.anisotropy > 1)
        gl.SamplerParameterf(targetSampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                             static_cast<float>(byTheModifier.anisotropy));
    // The plane's grid: 101 x 101 texture coordinates from 0 to 1.
    constexpr int precision = 100;
    std::vector<float> grid;
    for (int j = 0; j <= precision; ++j)
        for (int i = 0; i <= precision; ++i)
        {
            grid.push_back(static_cast<float>(i) * (1.0f / precision));
            grid.push_back(static_cast<float>(j) * (1.0f / precision));
        }
    const GLuint points = objects.makeVertexArray(grid.data(), grid.size() * sizeof(float), 8, {{0, 2, 0}});
    const float square[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    const GLuint quad = objects.makeVertexArray(square, sizeof(square), 8, {{0, 2, 0}});
    // The modifier's defaults: one pixel, ten steps of a tenth of it, a
    // threshold of 0.5, full lightness and source level.
    gl.UseProgram(sprites);
    gl.Uniform1i(gl.GetUniformLocation(sprites, "picture"), 0);
    gl.Uniform2f(gl.GetUniformLocation(sprites, "size"), 1.0f / frameWidth, 1.0f / frameHeight);
    gl.Uniform1i(gl.GetUniformLocation(sprites, "attractionIterations"), 10);
    gl.Uniform1f(gl.GetUniformLocation(sprites, "attractionStep"), 0.1f);
    gl.Uniform1f(gl.GetUniformLocation(sprites, "intensityThreshold"), 0.5f);
    gl.Uniform1f(gl.GetUniformLocation(sprites, "sizeFactor"), 1.0f);
    gl.Uniform1f(gl.GetUniformLocation(sprites, "lightness"), 1.0f);
    gl.UseProgram(composite);
    gl.Uniform1i(gl.GetUniformLocation(composite, "picture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(composite, "sparkles"), 1);
    gl.Uniform1f(gl.GetUniformLocation(composite, "sourceLevel"), 1.0f);
    const auto drawFrame = [&] {
        graphicsbench::beginClearedFrame(gl, target.framebuffer, frameWidth, frameHeight);
        gl.Enable(GL_BLEND);
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        gl.UseProgram(sprites);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, picture);
        gl.BindSampler(0, pictureSampler);
        gl.BindVertexArray(points);
        gl.DrawArrays(GL_POINTS, 0, (precision + 1) * (precision + 1));
        graphicsbench::beginBlendedFrame(gl, frame.framebuffer, frameWidth, frameHeight, GL_ONE);
        gl.UseProgram(composite);
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, target.texture);
        gl.BindSampler(1, targetSampler);
        gl.BindVertexArray(quad);
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.BindSampler(1, 0);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    drawFrame();
    if (agrees(state, byTheModifier.pixels, readRawFrame(gl, frame.framebuffer), 0.005))
        for (auto _ : state)
            drawFrame();
    gl.UseProgram(0);
    gl.DeleteProgram(sprites);
}

void BM_ImageThroughSparklesStraightToOpenGL(benchmark::State& state)
{
    sparklesStraightToOpenGL(state, false);
}

void BM_ImageThroughSparklesWithGradientsStraightToOpenGL(benchmark::State& state)
{
    sparklesStraightToOpenGL(state, true);
}

BENCHMARK(BM_ImageLayerThroughSparkles)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughSparklesStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ImageThroughSparklesWithGradientsStraightToOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace sparklesbench
} // namespace
