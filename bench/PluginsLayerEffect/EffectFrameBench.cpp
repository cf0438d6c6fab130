// One 1920 x 1080 frame of a composition of 100 small uniform layers, each
// placed by a polar placement, drawn with a border, soft frame edges (inner
// and outer bands) and a drop shadow; the same composition without effects;
// against the 100 layer quads drawn by hand in OpenGL, with and without the
// same 300 extra draws (the border's band as four quads between its outer and
// inner corners in one colour, the soft edges and the shadow computed by
// hand-written programs over the quads the effects draw, with the same
// parameters as uniforms), in the same run (under xvfb-run). The hand-written
// frames come in two forms: premultiplied (colours premultiplied in the
// shaders, every quad and band in one buffer as triangles) and as the engine
// draws (straight colours blended by their alpha as the composition's normal
// blending does, each band in buffers of its own as the border's strip of
// quads with restarts). A third hand-written frame draws as the engine does
// with programs that take every parameter the effects' programs take (the
// two forms above take the shadow's and the edges' colour, opacity and
// dithering as constants, and pack the rest into three vectors): on
// llvmpipe, every uniform a fragment reads costs it a bounds-checked load of
// its own. Its layers are those of the form as the engine draws, so its
// added time is against that form's layers only. Before timing, each
// hand-written frame is checked
// against the composition's. Both sides start each frame from the engine's
// reset render state or a cleared target; neither samples a texture. Every
// frame ends with glFinish.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsLayerEffect_bench
#include "KavelSDKLayer/LayerFrameBenchSupport.h"
#include "KavelSDKLayer/TakenDrawCalls.h"

#include <Plugins/Layer/Effect/BorderLayerRendererEffect.h>
#include <Plugins/Layer/Effect/LayerEffectLibrary.h>
#include <Plugins/Layer/Effect/TextureLayerRendererEffects.h>
#include <Plugins/Layer/Placement/LayerPlacementLibrary.h>
#include <Plugins/Layer/Placement/RemappingPlacements.h>

#include <KavelSDK/Layer/LayerRenderer.h>
#include <KavelSDK/Type/VectorMath.h>

#include <glm/gtc/matrix_transform.hpp>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int effectLayers = 100;
const glm::vec4 effectLayerColor(0.5f, 0.25f, 0.125f, 1.0f);
constexpr float layerScale = 0.08f;
constexpr float borderThickness = 0.004f;
constexpr float softSize = 0.1f;

class EffectBenchLibrary : public layerbench::LayerFrameBenchLibrary
{
public:
    EffectBenchLibrary() : LayerFrameBenchLibrary("EffectFrameBench", kavel::createLayerPlacementLibrary())
    {
        addSubLibrary(kavel::createLayerEffectLibrary());
    }
};

struct EffectBenchContext : graphicsbench::RenderingBenchHost<layerbench::LayerFrameBenchService>
{
    EffectBenchContext() : RenderingBenchHost(new EffectBenchLibrary(), "effect frame bench") {}
};

template <class T>
T* makeDeclared()
{
    return qix::Object::castTo<T>(T::getStaticClass()->createObject());
}

void setSides(kavel::BorderParameters& record, float value)
{
    record.link.setValue(qix::FrameSidesLink::none);
    for (kavel::CanvasValue* side :
         {static_cast<kavel::CanvasValue*>(&record.top), static_cast<kavel::CanvasValue*>(&record.bottom),
          static_cast<kavel::CanvasValue*>(&record.left), static_cast<kavel::CanvasValue*>(&record.right)})
        side->setValue(value, true);
}

// The composition of the benchmark, its map owned as a preload owns it.
struct EffectCompo
{
    EffectCompo(graphics::GraphicsContext* graphicsContext, bool withEffects)
        : context(graphicsContext), compo(new kavel::Compo())
    {
        compo->processor.resolution.setResolution(layerbench::layerFrameWidth, layerbench::layerFrameHeight);
        compo->processor.quality.automatic.setValue(false, false);
        compo->processor.quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        std::vector<kavel::Layer*> layers;
        for (int i = 0; i < effectLayers; ++i)
        {
            kavel::SingleLayerRenderer* single = layerbench::addUniformLayer(*compo, effectLayerColor, layers);
            auto* placement = makeDeclared<kavel::PolarCoordinates2dPlacement>();
            placement->angle.setValue(0.37 * i, false);
            placement->distance.setValue(0.05 + 0.004 * i, false);
            placement->scale.setSize(layerScale, layerScale, false);
            single->placement.set(placement, false);
            placements.push_back(placement);
            singles.push_back(single);
            if (!withEffects)
                continue;
            auto* shadow = makeDeclared<kavel::DropShadowLayerRendererEffect>();
            single->effects.append(shadow, false);
            auto* border = makeDeclared<kavel::BorderLayerRendererEffect>();
            setSides(border->getGeometry().thickness, borderThickness);
            single->effects.append(border, false);
            auto* edges = makeDeclared<kavel::FrameEdgesLayerRendererEffect>();
            setSides(edges->getEmbeddedObject().innerSoft, softSize);
            setSides(edges->getEmbeddedObject().outerSoft, softSize);
            single->effects.append(edges, false);
        }
        compo->rasterizerInfos.contentRenderable.set(&compo->renderableScene, false);
        compo->rasterizerInfos.setOwner(context, compo.get());
    }
    ~EffectCompo() { compo->rasterizerInfos.releaseAll(); }

    kavel::Texture* frame(int64_t number)
    {
        // A layer's opacity moves every frame, so that the stamp moves.
        compo->rasterizerInfos.update(number);
        return compo->getTexture();
    }

    graphics::GraphicsContext* context;
    qix::Ref<kavel::Compo> compo;
    std::vector<kavel::PolarCoordinates2dPlacement*> placements;
    std::vector<kavel::SingleLayerRenderer*> singles;
};

void runCompoFrames(benchmark::State& state, bool withEffects)
{
    EffectBenchContext& d = graphicsbench::getHost<EffectBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    EffectCompo bench(d.context.get(), withEffects);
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
        // One layer's opacity changes each frame: each round over the layers
        // sets the other of two values, the first round the one the layers
        // do not start with, so every frame has a change to draw.
        const bool oddRound = ((number / effectLayers) & 1) != 0;
        bench.singles[static_cast<size_t>(number % effectLayers)]->opacity.setValue(oddRound ? 1.0 : 0.75, true);
        d.context->beginFrame({}, static_cast<uint64_t>(number));
        benchmark::DoNotOptimize(bench.frame(number++));
        d.gl->finish();
    }
    state.counters["layers/frame"] = effectLayers;
}

void BM_EffectFrameLayersWithEffects(benchmark::State& state)
{
    runCompoFrames(state, true);
}

void BM_EffectFrameLayersOnly(benchmark::State& state)
{
    runCompoFrames(state, false);
}

// The layers' matrices as the placements give them (canvas fractions), and
// the shadow's placement as the effect has it on the composition's canvas.
struct PlacedLayers
{
    std::vector<glm::mat4> matrices;
    glm::mat4 shadowPlacement{1.0f};
};

PlacedLayers placedLayers()
{
    EffectBenchContext& d = graphicsbench::getHost<EffectBenchContext>();
    EffectCompo compo(d.context.get(), true);
    PlacedLayers placed;
    for (kavel::PolarCoordinates2dPlacement* placement : compo.placements)
        placed.matrices.push_back(placement->getMatrix());
    if (auto* shadow = qix::Object::castTo<kavel::DropShadowLayerRendererEffect>(compo.singles.front()->effects[0]))
        placed.shadowPlacement = shadow->placement.getMatrix();
    return placed;
}

const char* const rawVertex = "#version 330 core\n"
                              "layout(location = 0) in vec2 position;\n"
                              "layout(location = 1) in vec2 uv;\n"
                              "out vec2 coordinate;\n"
                              "void main() { coordinate = uv;\n"
                              "  gl_Position = vec4(2.0 * position.x - 1.0, 1.0 - 2.0 * position.y, 0.0, 1.0); }\n";

const char* const rawColor = "#version 330 core\n"
                             "uniform vec4 color;\n"
                             "out vec4 result;\n"
                             "void main() { result = vec4(color.rgb * color.a, color.a); }\n";

const char* const rawStraightColor = "#version 330 core\n"
                                     "uniform vec4 color;\n"
                                     "out vec4 result;\n"
                                     "void main() { result = color; }\n";

const char* const rawSoftEdges =
    "#version 330 core\n"
    "in vec2 coordinate;\n"
    "uniform vec4 inner;\n" // top, bottom, left, right
    "uniform vec4 outer;\n"
    "uniform vec4 curves;\n" // inner exponent and central brightness, then the outer ones
    "out vec4 result;\n"
    "float side(float d, float s) { return s > 0.0 ? max(0.0, 1.0 - d / s) : 0.0; }\n"
    "float soft(vec2 p, vec4 s) { return max(0.0, 1.0 - length(vec4(side(p.x, s.z), side(1.0 - p.x, s.w),\n"
    "  side(p.y, s.x), side(1.0 - p.y, s.y)))); }\n"
    "float feather(float k, float e, float c) { k = clamp(k, 0.0, 1.0); bool rising = k < 0.5;\n"
    "  float v = pow(2.0 * (rising ? k : 1.0 - k), e); return rising ? v * c : 1.0 - (1.0 - c) * v; }\n"
    "void main() { vec2 p = coordinate;\n"
    "  vec2 size = vec2(outer.z + 1.0 + outer.w, outer.x + 1.0 + outer.y);\n"
    "  vec2 tl = vec2(outer.z, outer.x) / size; vec2 br = vec2(1.0) - vec2(outer.w, outer.y) / size;\n"
    "  bool outside = p.x < tl.x || p.y < tl.y || p.x > br.x || p.y > br.y;\n"
    "  vec2 q = outside ? p : (p - tl) / (br - tl);\n"
    "  vec4 s = outside ? vec4(outer.x / size.y, outer.y / size.y, outer.z / size.x, outer.w / size.x) : inner;\n"
    "  float k = soft(q, s); if (!outside) k = 1.0 - k;\n"
    "  k = outside ? feather(k, curves.z, curves.w) : feather(k, curves.x, curves.y);\n"
    "  result = vec4(0.0, 0.0, 0.0, k); }\n";

const char* const rawShadow = "#version 330 core\n"
                              "in vec2 coordinate;\n"
                              "uniform vec4 shadow;\n" // aspect ratio, blur, exponent, alpha
                              "out vec4 result;\n"
                              "float fade(float x, float b) { return x < b ? x / b : x > 1.0 - b ? (1.0 - x) / b : "
                              "1.0; }\n"
                              "void main() { vec2 b = 0.5 * shadow.y * (shadow.x > 1.0 ? vec2(1.0 / shadow.x, 1.0)"
                              " : vec2(1.0, shadow.x));\n"
                              "  float ix = fade(coordinate.x, b.x); float iy = fade(coordinate.y, b.y);\n"
                              "  float least = min(ix, iy); if (ix != 1.0 || iy != 1.0) {\n"
                              "    float r = length(vec2(1.0) - vec2(ix, iy)); least = r > 1.0 ? 0.0 : min(least, "
                              "1.0 - r); }\n"
                              "  float i = least > 0.0 ? pow(least, shadow.z) : 0.0;\n"
                              "  result = vec4(0.0, 0.0, 0.0, shadow.w * i); }\n";

// The soft edges and the shadow as above, but taking every parameter the
// effects' programs take, each a uniform of its own: the colour, the opacity,
// the dithering and both feather records; the shadow's aspect ratio, blur,
// exponent, colour and opacity.
const char* const rawSoftEdgesWithEveryParameter =
    "#version 330 core\n"
    "in vec2 coordinate;\n"
    "uniform float innerTop, innerBottom, innerLeft, innerRight, innerExponent, innerCentralBrightness;\n"
    "uniform float outerTop, outerBottom, outerLeft, outerRight, outerExponent, outerCentralBrightness;\n"
    "uniform float dithering;\n"
    "uniform vec4 color;\n"
    "uniform float opacity;\n"
    "out vec4 result;\n"
    "float side(float d, float s) { return s > 0.0 ? max(0.0, 1.0 - d / s) : 0.0; }\n"
    "float soft(vec2 p, vec4 s) { float k = max(0.0, 1.0 - length(vec4(side(p.x, s.z), side(1.0 - p.x, s.w),\n"
    "  side(p.y, s.x), side(1.0 - p.y, s.y))));\n"
    "  if (dithering != 0.0) k += dithering * (1.0 / 255.0) * fract(sin(p.x * 12.9898 + p.y * 78.233) * 43758.5453);\n"
    "  return k; }\n"
    "float feather(float k, float e, float c) { k = clamp(k, 0.0, 1.0); bool rising = k < 0.5;\n"
    "  float v = pow(2.0 * (rising ? k : 1.0 - k), e); return rising ? v * c : 1.0 - (1.0 - c) * v; }\n"
    "void main() { vec2 p = coordinate;\n"
    "  vec2 size = vec2(outerLeft + 1.0 + outerRight, outerTop + 1.0 + outerBottom);\n"
    "  vec2 tl = vec2(outerLeft, outerTop) / size; vec2 br = vec2(1.0) - vec2(outerRight, outerBottom) / size;\n"
    "  bool outside = p.x < tl.x || p.y < tl.y || p.x > br.x || p.y > br.y;\n"
    "  vec2 q = outside ? p : (p - tl) / (br - tl);\n"
    "  vec4 s = outside ? vec4(outerTop / size.y, outerBottom / size.y, outerLeft / size.x, outerRight / size.x)\n"
    "    : vec4(innerTop, innerBottom, innerLeft, innerRight);\n"
    "  float k = soft(q, s); if (!outside) k = 1.0 - k;\n"
    "  k = outside ? feather(k, outerExponent, outerCentralBrightness) : feather(k, innerExponent, "
    "innerCentralBrightness);\n"
    "  result = vec4(color.rgb, color.a * k * opacity); }\n";

const char* const rawShadowWithEveryParameter =
    "#version 330 core\n"
    "in vec2 coordinate;\n"
    "uniform float aspectRatio;\n"
    "uniform vec4 color;\n"
    "uniform float blur;\n"
    "uniform float blurExponent;\n"
    "uniform float opacity;\n"
    "out vec4 result;\n"
    "float fade(float x, float b) { return x < b ? x / b : x > 1.0 - b ? (1.0 - x) / b : 1.0; }\n"
    "void main() { vec2 b = 0.5 * blur * (aspectRatio > 1.0 ? vec2(1.0 / aspectRatio, 1.0) : vec2(1.0, "
    "aspectRatio));\n"
    "  float ix = fade(coordinate.x, b.x); float iy = fade(coordinate.y, b.y);\n"
    "  float least = min(ix, iy); if (ix != 1.0 || iy != 1.0) {\n"
    "    float r = length(vec2(1.0) - vec2(ix, iy)); least = r > 1.0 ? 0.0 : min(least, 1.0 - r); }\n"
    "  float i = least > 0.0 ? pow(least, blurExponent) : 0.0;\n"
    "  result = vec4(color.rgb, color.a * i * opacity); }\n";

struct RawVertex
{
    float x, y, u, v;
};

void addQuad(std::vector<RawVertex>& out, const glm::mat4& m, const glm::mat4& inside)
{
    const std::array<glm::vec2, 6> corners{glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(1, 1),
                                           glm::vec2(0, 0), glm::vec2(1, 1), glm::vec2(0, 1)};
    for (const glm::vec2& c : corners)
    {
        const glm::vec2 p = kavel::transformPoint2dProjective(m * inside, c);
        out.push_back({p.x, p.y, c.x, c.y});
    }
}

// A quad between four placed corners (its first, second, third and fourth
// in turn), as two triangles.
void addCorners(std::vector<RawVertex>& out, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c,
                const glm::vec2& d)
{
    for (const glm::vec2& p : {a, b, c, a, c, d})
        out.push_back({p.x, p.y, 0.0f, 0.0f});
}

// The corners of the border's band around a placed layer, as the border
// effect lays them out (centred on the edges, the same thickness on each
// side) and in its order: the outer ones from the top left clockwise, then
// the inner ones.
std::array<glm::vec2, 8> bandCorners(const glm::mat4& layer)
{
    const glm::mat3 m = kavel::mat4ToXYHomography(layer);
    const glm::vec2 p00 = kavel::applyHomography(m, {0.0f, 0.0f});
    const glm::vec2 p10 = kavel::applyHomography(m, {1.0f, 0.0f});
    const glm::vec2 p01 = kavel::applyHomography(m, {0.0f, 1.0f});
    const glm::vec2 p11 = kavel::applyHomography(m, {1.0f, 1.0f});
    const glm::vec2 ux = glm::normalize(kavel::applyLinearPart(m, {1.0f, 0.0f}));
    const glm::vec2 uy = glm::normalize(kavel::applyLinearPart(m, {0.0f, 1.0f}));
    const float h = 0.5f * borderThickness;
    return {p00 - ux * h - uy * h, p10 + ux * h - uy * h, p11 + ux * h + uy * h, p01 - ux * h + uy * h,
            p00 + ux * h + uy * h, p10 - ux * h + uy * h, p11 - ux * h - uy * h, p01 + ux * h - uy * h};
}

// The band as the four quads between its outer and inner corners, two
// triangles each, the corner squares in the side bands.
void addBand(std::vector<RawVertex>& out, const glm::mat4& layer)
{
    const std::array<glm::vec2, 8> c = bandCorners(layer);
    addCorners(out, c[0], c[1], c[5], c[4]);
    addCorners(out, c[1], c[2], c[6], c[5]);
    addCorners(out, c[2], c[3], c[7], c[6]);
    addCorners(out, c[3], c[0], c[4], c[7]);
}

// The indices of the border's strip: a quad of the strip per side (top,
// right, bottom, left), the strip restarted between them.
constexpr GLuint bandRestart = 0xFFFFFFFFu;
constexpr std::array<GLuint, 19> bandIndices{0, 1, 4, 5, bandRestart, 1, 2, 5, 6, bandRestart,
                                             2, 3, 6, 7, bandRestart, 3, 0, 7, 4};

// The drop shadow over a placed layer, as the effect lays it out: its quad in
// the layer's square (the placement's offset, grown by the blur margin, the
// same share of the displayed shorter side along both axes) and the layer's
// displayed aspect ratio.
struct RawShadow
{
    glm::mat4 quad;
    float aspectRatio;
};

RawShadow shadowOver(const glm::mat4& layer, const glm::mat4& placement, float blur)
{
    const float canvasRatio = static_cast<float>(layerbench::layerFrameWidth) / layerbench::layerFrameHeight;
    const glm::vec3 p0 = kavel::transformPointProjective(layer, glm::vec3(0.0f));
    const glm::vec3 px = kavel::transformPointProjective(layer, glm::vec3(canvasRatio, 0.0f, 0.0f));
    const glm::vec3 py = kavel::transformPointProjective(layer, glm::vec3(0.0f, 1.0f, 0.0f));
    const float m = glm::length(px - p0) / glm::length(py - p0);
    const glm::vec2 s = m > 1.0f ? glm::vec2(1.0f / m, 1.0f) : glm::vec2(1.0f, m);
    const glm::vec2 e = 0.5f * blur * s;
    const glm::mat4 identity(1.0f);
    glm::mat4 quad = glm::translate(identity, glm::vec3(0.5f, 0.5f, 0.0f)) * placement;
    quad = glm::translate(quad, glm::vec3(-e.x, -e.y, 0.0f));
    quad = glm::scale(quad, glm::vec3(1.0f + 2.0f * e.x, 1.0f + 2.0f * e.y, 0.0f));
    return {quad, m};
}

// The composition's first frame, every pixel, with or without the effects.
std::vector<uint8_t> compositionFrame(EffectBenchContext& d, bool withEffects)
{
    EffectCompo bench(d.context.get(), withEffects);
    GLint read = 0;
    {
        layerbench::DrawTaker taker(*d.gl);
        d.context->beginFrame({}, 1);
        if (bench.frame(1) == nullptr)
            return {};
        d.gl->finish();
        if (!taker.blits.empty())
            read = taker.blits.back().drawFramebuffer;
        else if (!taker.draws.empty())
            read = taker.draws.front().framebuffer;
    }
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    std::vector<uint8_t> pixels =
        layerbench::readTakenTarget(gl, read, layerbench::layerFrameWidth, layerbench::layerFrameHeight, GL_RGBA);
    d.gl->resetStateCache();
    return pixels;
}

// How the hand-written frame draws. Premultiplied: colours premultiplied in
// the shaders and blended with a source factor of one, every quad and band
// in one buffer as triangles. As the engine draws: straight colours blended
// by their alpha, as the composition's normal blending does, and each band
// in buffers of its own, as one strip of the border's quads with restarts.
// With every parameter: as the engine draws, the soft edges and the shadow
// by programs taking every parameter the effects' programs take.
enum class RawForm
{
    premultiplied,
    asTheEngine,
    withEveryParameter
};

void runRawFrames(benchmark::State& state, bool withEffects, RawForm form)
{
    EffectBenchContext& d = graphicsbench::getHost<EffectBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const PlacedLayers placed = placedLayers();
    const std::vector<uint8_t> byTheComposition = compositionFrame(d, withEffects);
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const bool straight = form != RawForm::premultiplied;
    const bool everyParameter = form == RawForm::withEveryParameter;
    const GLuint colorProgram = objects.makeProgram(rawVertex, straight ? rawStraightColor : rawColor);
    const GLuint softProgram =
        objects.makeProgram(rawVertex, everyParameter ? rawSoftEdgesWithEveryParameter : rawSoftEdges);
    const GLuint shadowProgram =
        objects.makeProgram(rawVertex, everyParameter ? rawShadowWithEveryParameter : rawShadow);
    if (!graphicsbench::isLinked(state, gl, colorProgram) || !graphicsbench::isLinked(state, gl, softProgram)
        || !graphicsbench::isLinked(state, gl, shadowProgram))
        return;
    const GLuint framebuffer = objects
                                   .makeColorTarget(layerbench::layerFrameWidth, layerbench::layerFrameHeight, GL_RGBA8,
                                                    GL_RGBA, GL_UNSIGNED_BYTE)
                                   .framebuffer;
    // The shadow's parameters as the effect has them by default.
    const qix::Ref<kavel::DropShadowLayerRendererEffect> defaults(makeDeclared<kavel::DropShadowLayerRendererEffect>());
    kavel::DropShadowTexture& shadow = defaults->getEmbeddedObject();
    const glm::vec4 shadowColor(
        static_cast<float>(shadow.color.red.getValue()), static_cast<float>(shadow.color.green.getValue()),
        static_cast<float>(shadow.color.blue.getValue()), static_cast<float>(shadow.color.alpha.getValue()));
    const float blur = static_cast<float>(shadow.blur.getValue());
    const float blurExponent = static_cast<float>(shadow.blurExponent.getValue());
    // The soft edges' curves as the effect has them by default.
    const kavel::FeatherParameters feather;
    const float exponent = static_cast<float>(feather.exponent.getValue());
    const float centralBrightness = static_cast<float>(feather.centralBrightness.getValue());
    // Per layer: the shadow's quad, the layer's, the border's band (four
    // quads of 2 triangles) and the edges' quad.
    std::vector<RawVertex> vertices;
    std::vector<float> aspectRatios;
    const glm::mat4 identity(1.0f);
    glm::mat4 edgesQuad = glm::translate(identity, glm::vec3(-softSize, -softSize, 0.0f));
    edgesQuad = glm::scale(edgesQuad, glm::vec3(1.0f + 2.0f * softSize, 1.0f + 2.0f * softSize, 1.0f));
    for (const glm::mat4& m : placed.matrices)
    {
        const RawShadow shadowQuad = shadowOver(m, placed.shadowPlacement, blur);
        aspectRatios.push_back(shadowQuad.aspectRatio);
        addQuad(vertices, m, shadowQuad.quad);
        addQuad(vertices, m, identity);
        addBand(vertices, m);
        addQuad(vertices, m, edgesQuad);
    }
    const GLuint array = objects.makeVertexArray(vertices.data(), vertices.size() * sizeof(RawVertex),
                                                 sizeof(RawVertex), {{0, 2, 0}, {1, 2, 2 * sizeof(float)}});
    constexpr GLint perLayer = 6 * 7;
    // Drawn as the engine does: each band's eight corners and its strip in
    // buffers of their own.
    std::vector<GLuint> bands;
    if (straight && withEffects)
        for (const glm::mat4& m : placed.matrices)
        {
            std::array<RawVertex, 8> corners{};
            const std::array<glm::vec2, 8> c = bandCorners(m);
            for (size_t k = 0; k < c.size(); ++k)
                corners[k] = {c[k].x, c[k].y, 0.0f, 0.0f};
            const GLuint band = objects.makeVertexArray(corners.data(), sizeof(corners), sizeof(RawVertex),
                                                        {{0, 2, 0}, {1, 2, 2 * sizeof(float)}});
            gl.BindVertexArray(band);
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, objects.makeBuffer());
            gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(bandIndices)), bandIndices.data(),
                          GL_STATIC_DRAW);
            gl.BindVertexArray(0);
            bands.push_back(band);
        }
    const GLint colorLocation = gl.GetUniformLocation(colorProgram, "color");
    const GLint innerLocation = gl.GetUniformLocation(softProgram, "inner");
    const GLint outerLocation = gl.GetUniformLocation(softProgram, "outer");
    const GLint curvesLocation = gl.GetUniformLocation(softProgram, "curves");
    const GLint shadowLocation = gl.GetUniformLocation(shadowProgram, "shadow");
    const GLint aspectRatioLocation = gl.GetUniformLocation(shadowProgram, "aspectRatio");
    if (everyParameter)
    {
        // The parameters the same for every layer are given once; the
        // shadow's aspect ratio at each draw, as the others' uniforms are.
        const auto set = [&](GLuint program, const char* name, float value) {
            gl.Uniform1f(gl.GetUniformLocation(program, name), value);
        };
        const auto setColor = [&](GLuint program, const glm::vec4& value) {
            gl.Uniform4f(gl.GetUniformLocation(program, "color"), value.r, value.g, value.b, value.a);
        };
        gl.UseProgram(shadowProgram);
        setColor(shadowProgram, shadowColor);
        set(shadowProgram, "blur", blur);
        set(shadowProgram, "blurExponent", blurExponent);
        set(shadowProgram, "opacity", 1.0f);
        const qix::Ref<kavel::FrameEdgesLayerRendererEffect> edges(
            makeDeclared<kavel::FrameEdgesLayerRendererEffect>());
        const kavel::SoftEdgesTexture& soft = edges->getEmbeddedObject();
        gl.UseProgram(softProgram);
        for (const char* band : {"inner", "outer"})
        {
            for (const char* sideName : {"Top", "Bottom", "Left", "Right"})
                set(softProgram, (std::string(band) + sideName).c_str(), softSize);
            set(softProgram, (std::string(band) + "Exponent").c_str(), exponent);
            set(softProgram, (std::string(band) + "CentralBrightness").c_str(), centralBrightness);
        }
        set(softProgram, "dithering", static_cast<float>(soft.softDithering.getValue()));
        setColor(softProgram, glm::vec4(static_cast<float>(soft.color.red.getValue()),
                                        static_cast<float>(soft.color.green.getValue()),
                                        static_cast<float>(soft.color.blue.getValue()),
                                        static_cast<float>(soft.color.alpha.getValue())));
        set(softProgram, "opacity", 1.0f);
        gl.UseProgram(0);
    }
    const auto drawFrame = [&] {
        graphicsbench::beginBlendedFrame(gl, framebuffer, layerbench::layerFrameWidth, layerbench::layerFrameHeight,
                                         straight ? GL_SRC_ALPHA : GL_ONE);
        if (straight)
        {
            gl.Enable(GL_PRIMITIVE_RESTART);
            gl.PrimitiveRestartIndex(bandRestart);
        }
        gl.BindVertexArray(array);
        for (int i = 0; i < effectLayers; ++i)
        {
            const GLint base = i * perLayer;
            if (withEffects)
            {
                // The shadow is black: premultiplied or not, only its alpha
                // shows.
                gl.UseProgram(shadowProgram);
                if (everyParameter)
                    gl.Uniform1f(aspectRatioLocation, aspectRatios[static_cast<size_t>(i)]);
                else
                    gl.Uniform4f(shadowLocation, aspectRatios[static_cast<size_t>(i)], blur, blurExponent,
                                 shadowColor.a);
                gl.DrawArrays(GL_TRIANGLES, base, 6);
            }
            gl.UseProgram(colorProgram);
            gl.Uniform4f(colorLocation, effectLayerColor.r, effectLayerColor.g, effectLayerColor.b, effectLayerColor.a);
            gl.DrawArrays(GL_TRIANGLES, base + 6, 6);
            if (withEffects)
            {
                gl.Uniform4f(colorLocation, 1.0f, 1.0f, 1.0f, 1.0f);
                if (straight)
                {
                    gl.BindVertexArray(bands[static_cast<size_t>(i)]);
                    gl.DrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(bandIndices.size()), GL_UNSIGNED_INT,
                                    nullptr);
                    gl.BindVertexArray(array);
                }
                else
                    gl.DrawArrays(GL_TRIANGLES, base + 12, 24);
                gl.UseProgram(softProgram);
                if (!everyParameter)
                {
                    gl.Uniform4f(innerLocation, softSize, softSize, softSize, softSize);
                    gl.Uniform4f(outerLocation, softSize, softSize, softSize, softSize);
                    gl.Uniform4f(curvesLocation, exponent, centralBrightness, exponent, centralBrightness);
                }
                gl.DrawArrays(GL_TRIANGLES, base + 36, 6);
            }
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    };
    // Within one step of rounding but on a thousandth of the bytes at most
    // (the edges of the quads and bands).
    drawFrame();
    if (!graphicsbench::framesAgree(state, byTheComposition,
                                    layerbench::readTakenTarget(gl, static_cast<GLint>(framebuffer),
                                                                layerbench::layerFrameWidth,
                                                                layerbench::layerFrameHeight, GL_RGBA),
                                    0.001, "the composition's"))
        return;
    for (auto _ : state)
        drawFrame();
    state.counters["layers/frame"] = effectLayers;
}

void BM_EffectFrameRawWithEffects(benchmark::State& state)
{
    runRawFrames(state, true, RawForm::premultiplied);
}

void BM_EffectFrameRawLayersOnly(benchmark::State& state)
{
    runRawFrames(state, false, RawForm::premultiplied);
}

void BM_EffectFrameRawAsTheEngineWithEffects(benchmark::State& state)
{
    runRawFrames(state, true, RawForm::asTheEngine);
}

void BM_EffectFrameRawAsTheEngineLayersOnly(benchmark::State& state)
{
    runRawFrames(state, false, RawForm::asTheEngine);
}

// Its layers are drawn as the engine's side draws them: its added time is
// against BM_EffectFrameRawAsTheEngineLayersOnly.
void BM_EffectFrameRawWithEveryParameterWithEffects(benchmark::State& state)
{
    runRawFrames(state, true, RawForm::withEveryParameter);
}

BENCHMARK(BM_EffectFrameLayersWithEffects)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EffectFrameLayersOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EffectFrameRawWithEffects)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EffectFrameRawLayersOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EffectFrameRawAsTheEngineWithEffects)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EffectFrameRawAsTheEngineLayersOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_EffectFrameRawWithEveryParameterWithEffects)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
} // namespace
