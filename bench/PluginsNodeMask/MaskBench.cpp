// A 256 x 256 plane through one shader node modifier weighted by a group of
// a random mask (adding), a horizontal texture-coordinate mask and a layer
// mask over a uniform white picture (both multiplying), rewired and drawn
// each frame into a 512 x 512 target through the renderer (the modifier's
// applyToGeometry, whose masks check the geometry and evaluate the layer's
// generator, then one geometry draw and the target's resolve); against, in
// the same run (under xvfb-run), one hand-written program doing the same
// vertex arithmetic (the seed's hash, the texture coordinate, the three
// lookups of the uniform picture through the selector, the compositing, the
// lift)
// over the plane's own vertex array and strips, with the same resolve, which
// must draw the renderer's pixels before it is timed (the benchmark fails
// otherwise); and the rewiring alone. The same plane weighted instead by a
// group of a sphere (adding), a rounded box and a world-frame normal mask
// (both multiplying), against one hand-written program of the same
// arithmetic (the sphere's falloff, the box's four rounded-box distances
// through its inverse placement, the normal's angle eased over the spread,
// the compositing, the lift); the lift reads only the value, so that the
// derivatives are left out by the compiler on both sides. Every drawn frame
// ends with glFinish; the ratio within one run is what counts.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsNodeMask_bench

#include "KavelSDKNode/ModifiedPlaneFrame.h"

#include <Plugins/Node/Mask/AttributeVertexMasks.h>
#include <Plugins/Node/Mask/NodeMaskLibrary.h>
#include <Plugins/Node/Mask/SpatialVertexMasks.h>
#include <Plugins/Node/Mask/StructuralVertexMasks.h>
#include <Plugins/Node/Mask/SurfaceVertexMasks.h>
#include <Plugins/Node/Mask/ViewVertexMasks.h>

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Texture/TextureOperators.h>
#include <KavelSDK/Layer/LayerGenerator.h>
#include <KavelSDK/Layer/Mask.h>
#include <KavelSDK/Node/NodeModifier.h>

#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int maskBenchSize = 512;
constexpr int maskBenchPrecision = 256;
constexpr double maskBenchIntensity = 0.9;
constexpr float shapeBenchSphereRadius = 0.6f;
constexpr double shapeBenchSphereExponent = 2.0;
constexpr double shapeBenchBoxSide = 0.8;
constexpr double shapeBenchBoxRoundness = 0.25;
constexpr double shapeBenchNormalTheta = 0.35;

juce::String maskBenchLiteral(const char* source)
{
    return "\"" + juce::String(source).replace("\"", "\\\"") + "\"";
}

class MaskBenchService : public qix::Service
{
public:
    MaskBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(MaskBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

// Lifts along the normal by its intensity.
class MaskBenchLift : public kavel::VertexModifier
{
    QIX_CLASS(MaskBenchLift, VertexModifier, .attributes = {{"shaderSourceCode", maskBenchLiteral(R"(
#include "VertexModifier.kglsl"
struct MaskBenchLift : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.position += 0.05 * intensity * attributes.normal;
    }
};
)")}})
};

// The luminance times the alpha.
class MaskBenchSelector : public kavel::ColorSelector
{
    QIX_CLASS(MaskBenchSelector, ColorSelector, .attributes = {{"shaderSourceCode", maskBenchLiteral(R"(
#include "ColorSelector.kglsl"
struct MaskBenchSelector : ColorSelector
{
    float compute(const in vec4 color)
    {
        return clamp(dot(color.rgb, vec3(0.2126, 0.7152, 0.0724)), 0.0, 1.0) * color.a;
    }
};
)")}})
};

// A uniform white picture.
class MaskBenchPicture : public kavel::LayerGenerator
{
public:
    MaskBenchPicture() { picture.color.setValue(1.0, 1.0, 1.0, 1.0); }

    kavel::UniformTexture picture;

    kavel::Texture* getTexture() override { return &picture; }
    glm::vec2 getResolution() const override { return {1.0f, 1.0f}; }
    glm::vec2 getSize() const override { return {1.0f, 1.0f}; }

    QIX_CLASS(MaskBenchPicture, LayerGenerator)
};

class MaskBenchLibrary : public qix::Library
{
public:
    MaskBenchLibrary()
    {
        declare<MaskBenchService>();
        declare<MaskBenchLift>();
        declare<MaskBenchSelector>();
        declare<MaskBenchPicture>();
        addSubLibrary(kavel::createNodeMaskLibrary());
    }
    juce::String getName() const override { return "MaskBench"; }
};

// The plane, its modifier with the group of masks, and the target they draw into.
struct MaskBenchHost : graphicsbench::RenderingBenchHost<MaskBenchService>
{
    MaskBenchHost() : RenderingBenchHost(new MaskBenchLibrary(), "vertex mask bench")
    {
        plane->precision.x.setValue(maskBenchPrecision, false);
        plane->precision.y.setValue(maskBenchPrecision, false);
        qix::Class* modifierClass = qix::findClass("ShaderVertexNodeModifier(MaskBenchLift)");
        if (modifierClass == nullptr)
            return;
        modifier = qix::Ref<kavel::ShaderVertexNodeModifier>(
            qix::Object::castTo<kavel::ShaderVertexNodeModifier>(modifierClass->createObject()));
        if (modifier.get() == nullptr)
            return;
        modifier->intensity.setValue(maskBenchIntensity, false);
        auto* group = new kavel::GroupVertexMask();
        group->masks.append(new kavel::RandomVertexMask(), false);
        auto* horizontal = new kavel::TextureCoordinateVertexMask();
        horizontal->blendingMode.setValue(kavel::MaskBlendingMode::multiply);
        group->masks.append(horizontal, false);
        auto* layer = new kavel::LayerVertexMask();
        layer->blendingMode.setValue(kavel::MaskBlendingMode::multiply);
        layer->generator.set(new MaskBenchPicture(), false);
        layer->colorSelector.set(new MaskBenchSelector(), false);
        group->masks.append(layer, false);
        modifier->masks.append(group, false);

        shapeModifier = qix::Ref<kavel::ShaderVertexNodeModifier>(
            qix::Object::castTo<kavel::ShaderVertexNodeModifier>(modifierClass->createObject()));
        if (shapeModifier.get() == nullptr)
            return;
        shapeModifier->intensity.setValue(maskBenchIntensity, false);
        auto* shapes = new kavel::GroupVertexMask();
        sphere = new kavel::SphereVertexMask();
        sphere->sphere.radius.setValue(shapeBenchSphereRadius, true);
        sphere->exponent.setValue(shapeBenchSphereExponent, true);
        shapes->masks.append(sphere, false);
        box = new kavel::BoxVertexMask();
        box->blendingMode.setValue(kavel::MaskBlendingMode::multiply);
        box->size.setSize(shapeBenchBoxSide, 1.0, shapeBenchBoxSide);
        box->roudness.setValue(shapeBenchBoxRoundness, true);
        shapes->masks.append(box, false);
        normal = new kavel::NormalVertexMask();
        normal->blendingMode.setValue(kavel::MaskBlendingMode::multiply);
        normal->referential.setValue(kavel::ReferentialChoice::world);
        normal->direction.theta.setValue(shapeBenchNormalTheta, true);
        shapes->masks.append(normal, false);
        shapeModifier->masks.append(shapes, false);
    }

    ~MaskBenchHost()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        plane->releaseGraphicsResources(*context);
    }

    kavel::Geometry* rewire(kavel::GraphicsRenderer& renderer)
    {
        kavel::ShaderVertexNodeModifier* chosen = shapesChosen ? shapeModifier.get() : modifier.get();
        return chosen != nullptr ? chosen->applyToGeometry(renderer, *plane, nullptr) : nullptr;
    }

    qix::Ref<kavel::PlaneGeometry> plane{new kavel::PlaneGeometry()};
    qix::Ref<kavel::ShaderVertexNodeModifier> modifier;
    // The sphere, box and normal masks' modifier, drawn while chosen.
    qix::Ref<kavel::ShaderVertexNodeModifier> shapeModifier;
    bool shapesChosen = false;
    kavel::SphereVertexMask* sphere = nullptr;
    kavel::BoxVertexMask* box = nullptr;
    kavel::NormalVertexMask* normal = nullptr;
};

modifiedplanebench::Target makeTarget(MaskBenchHost& d)
{
    return {*d.context, maskBenchSize, "vertex mask bench"};
}

// Chooses the masks the host draws for one benchmark.
struct ChosenMasks
{
    ChosenMasks(MaskBenchHost& host, bool shapes) : d(host) { d.shapesChosen = shapes; }
    ~ChosenMasks() { d.shapesChosen = false; }
    ChosenMasks(const ChosenMasks&) = delete;
    ChosenMasks& operator=(const ChosenMasks&) = delete;
    MaskBenchHost& d;
};

void BM_MaskedPlaneThroughTheRenderer(benchmark::State& state)
{
    MaskBenchHost& d = graphicsbench::getHost<MaskBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    modifiedplanebench::timeThroughTheRenderer(state, d, target, "the masked plane could not be drawn");
    state.counters["triangles/frame"] = 2.0 * maskBenchPrecision * maskBenchPrecision;
}

void BM_MaskedPlaneOneHandWrittenProgram(benchmark::State& state)
{
    MaskBenchHost& d = graphicsbench::getHost<MaskBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    const modifiedplanebench::CapturedDraw c = modifiedplanebench::captureRendererDraw(state, d, target);
    if (c.program == 0)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    // The plane's own vertex array: position at 0, normal at 1, texture
    // coordinates at 3; it has no seeds, so the seed is the vertex number's.
    // The placement is the renderer's window matrix (the dialect multiplies
    // row vectors, hence the transposition).
    const GLuint program = objects.makeProgram(
        "#version 330 core\n"
        "layout(location = 0) in vec4 position;\n"
        "layout(location = 1) in vec3 normal;\n"
        "layout(location = 3) in vec2 texCoord;\n"
        "uniform vec4 picture;\n"
        "uniform float intensity;\n"
        "uniform mat4 window;\n"
        "uint hash(uint x) { x += x << 10u; x ^= x >> 6u; x += x << 3u; x ^= x >> 11u; x += x << 15u; return x; }\n"
        "float floatConstruct(uint m) { return uintBitsToFloat((m & 0x007FFFFFu) | 0x3F800000u) - 1.0; }\n"
        "float random1(float x) { return floatConstruct(hash(floatBitsToUint(x))); }\n"
        "float random2(vec2 v) { uvec2 u = floatBitsToUint(v); return floatConstruct(hash(u.x ^ hash(u.y))); }\n"
        "float selected(vec4 c) { return clamp(dot(c.rgb, vec3(0.2126, 0.7152, 0.0724)), 0.0, 1.0) * c.a; }\n"
        "void main() {\n"
        "  float seed = random2(vec2(float(gl_VertexID), 0.0));\n"
        "  float r = clamp(random1(seed + 51.0), 0.0, 1.0);\n"
        "  float u = texCoord.x;\n"
        "  float e = 0.001;\n"
        "  float i1 = selected(picture);\n"
        "  float i2 = selected(picture);\n"
        "  float i3 = selected(picture);\n"
        "  vec3 layer = vec3(clamp(i1, 0.0, 1.0), (i2 - i1) / e, (i3 - i1) / e);\n"
        "  vec3 group = vec3(r, 0.0, 0.0);\n"
        "  group *= vec3(u, 1.0, 0.0);\n"
        "  group *= layer;\n"
        "  float m = clamp(group.x, 0.0, 1.0) * intensity;\n"
        "  vec3 q = position.xyz + 0.05 * m * normal;\n"
        "  gl_Position = vec4(q, 1.0) * window;\n"
        "}\n",
        "#version 330 core\nout vec4 result;\nvoid main() { result = vec4(1.0); }\n");
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const GLint picture = gl.GetUniformLocation(program, "picture");
    const GLint intensity = gl.GetUniformLocation(program, "intensity");
    const GLint window = gl.GetUniformLocation(program, "window");
    const auto drawOnce = [&] {
        graphicsbench::beginClearedFrame(gl, static_cast<GLuint>(c.framebuffer), maskBenchSize, maskBenchSize);
        gl.UseProgram(program);
        gl.Uniform4f(picture, 1.0f, 1.0f, 1.0f, 1.0f);
        gl.Uniform1f(intensity, static_cast<float>(maskBenchIntensity));
        gl.UniformMatrix4fv(window, 1, GL_TRUE, &c.window[0][0]);
        gl.BindVertexArray(static_cast<GLuint>(c.vertexArray));
        modifiedplanebench::drawPlaneStrips(gl, c);
        modifiedplanebench::resolveTarget(gl, c, maskBenchSize);
        d.gl->finish();
    };
    if (modifiedplanebench::drawsTheRenderersPixels(state, gl, c, maskBenchSize, drawOnce))
        for (auto _ : state)
            drawOnce();
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    d.gl->resetStateCache();
}

void BM_MaskedPlaneRewiringAlone(benchmark::State& state)
{
    MaskBenchHost& d = graphicsbench::getHost<MaskBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    kavel::ConcreteGraphicsRenderer& renderer = *target.target.renderer;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.rewire(renderer));
}

void BM_ShapeMaskedPlaneThroughTheRenderer(benchmark::State& state)
{
    MaskBenchHost& d = graphicsbench::getHost<MaskBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const ChosenMasks chosen(d, true);
    modifiedplanebench::Target target = makeTarget(d);
    modifiedplanebench::timeThroughTheRenderer(state, d, target, "the shape-masked plane could not be drawn");
    state.counters["triangles/frame"] = 2.0 * maskBenchPrecision * maskBenchPrecision;
}

void BM_ShapeMaskedPlaneOneHandWrittenProgram(benchmark::State& state)
{
    MaskBenchHost& d = graphicsbench::getHost<MaskBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    const ChosenMasks chosen(d, true);
    modifiedplanebench::Target target = makeTarget(d);
    const modifiedplanebench::CapturedDraw c = modifiedplanebench::captureRendererDraw(state, d, target);
    if (c.program == 0 || d.sphere == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    // The plane's own vertex array: position at 0, normal at 1. Matrices
    // are multiplied as row vectors, as the dialect does.
    const GLuint program = objects.makeProgram(
        "#version 330 core\n"
        "layout(location = 0) in vec4 position;\n"
        "layout(location = 1) in vec3 normal;\n"
        "uniform vec4 sphere;\n"
        "uniform float sphereExponent;\n"
        "uniform vec3 boxSize;\n"
        "uniform mat4 boxMatrix;\n"
        "uniform float boxExponent;\n"
        "uniform float boxRadius;\n"
        "uniform mat4 model;\n"
        "uniform vec3 direction;\n"
        "uniform vec2 spread;\n"
        "uniform float normalExponent;\n"
        "uniform float intensity;\n"
        "uniform mat4 window;\n"
        "float sdRect(vec2 p, vec2 b, float r) {\n"
        "  vec2 q = abs(p) - (b - vec2(r));\n"
        "  return (min(q.x, q.y) > 0.0 ? length(q) : max(q.x, q.y)) - r;\n"
        "}\n"
        "float sdBox(vec3 p, vec3 h, float r) {\n"
        "  return max(max(sdRect(p.xy, h.xy, r), sdRect(p.xz, h.xz, r)), sdRect(p.yz, h.yz, r));\n"
        "}\n"
        "void main() {\n"
        "  vec3 p = position.xyz;\n"
        "  vec3 l = p - sphere.xyz;\n"
        "  float d = length(l);\n"
        "  float s = d > sphere.w ? 0.0 : (d == 0.0 ? 1.0 : pow(1.0 - d / sphere.w, sphereExponent));\n"
        "  float g = clamp(s, 0.0, 1.0);\n"
        "  vec4 t = vec4(p, 1.0) * boxMatrix;\n"
        "  vec3 q = t.xyz / t.w;\n"
        "  vec3 h = boxSize * 0.5;\n"
        "  float bd = sdBox(q, h, boxRadius);\n"
        "  float z0 = sdBox(vec3(0.0), h, boxRadius);\n"
        "  float b = bd > 0.0 || z0 >= 0.0 ? 0.0 : pow(bd / z0, boxExponent);\n"
        "  g *= clamp(b, 0.0, 1.0);\n"
        "  vec3 n = normalize((vec4(normal, 0.0) * model).xyz);\n"
        "  float c = clamp(dot(n, direction), -1.0, 1.0);\n"
        "  float a = abs(atan(sqrt(max(1.0 - c * c, 0.0)), c));\n"
        "  float k = clamp((a - spread.x) / (spread.y - spread.x), 0.0, 1.0);\n"
        "  k = k < 0.5 ? 0.5 * pow(2.0 * k, normalExponent) : 1.0 - 0.5 * pow(2.0 * (1.0 - k), normalExponent);\n"
        "  g *= clamp(k, 0.0, 1.0);\n"
        "  float m = clamp(g, 0.0, 1.0) * intensity;\n"
        "  vec3 lifted = p + 0.05 * m * normal;\n"
        "  gl_Position = vec4(lifted, 1.0) * window;\n"
        "}\n",
        "#version 330 core\nout vec4 result;\nvoid main() { result = vec4(1.0); }\n");
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const auto at = [&](const char* name) { return gl.GetUniformLocation(program, name); };
    const glm::vec3 direction = d.normal->direction.toVector();
    const glm::mat4 boxMatrix = d.box->matrix.getMatrix();
    const glm::mat4 identity(1.0f);
    const auto drawOnce = [&] {
        graphicsbench::beginClearedFrame(gl, static_cast<GLuint>(c.framebuffer), maskBenchSize, maskBenchSize);
        gl.UseProgram(program);
        gl.Uniform4f(at("sphere"), 0.0f, 0.0f, 0.0f, shapeBenchSphereRadius);
        gl.Uniform1f(at("sphereExponent"), static_cast<float>(shapeBenchSphereExponent));
        gl.Uniform3f(at("boxSize"), static_cast<float>(shapeBenchBoxSide), 1.0f, static_cast<float>(shapeBenchBoxSide));
        gl.UniformMatrix4fv(at("boxMatrix"), 1, GL_TRUE, &boxMatrix[0][0]);
        gl.Uniform1f(at("boxExponent"), 1.0f);
        gl.Uniform1f(at("boxRadius"), static_cast<float>(d.box->roudnessRadius.getValue()));
        gl.UniformMatrix4fv(at("model"), 1, GL_TRUE, &identity[0][0]);
        gl.Uniform3f(at("direction"), direction.x, direction.y, direction.z);
        gl.Uniform2f(at("spread"), static_cast<float>(d.normal->spread.getBeginValue()),
                     static_cast<float>(d.normal->spread.getEndValue()));
        gl.Uniform1f(at("normalExponent"), static_cast<float>(d.normal->exponent.getValue()));
        gl.Uniform1f(at("intensity"), static_cast<float>(maskBenchIntensity));
        gl.UniformMatrix4fv(at("window"), 1, GL_TRUE, &c.window[0][0]);
        gl.BindVertexArray(static_cast<GLuint>(c.vertexArray));
        modifiedplanebench::drawPlaneStrips(gl, c);
        modifiedplanebench::resolveTarget(gl, c, maskBenchSize);
        d.gl->finish();
    };
    if (modifiedplanebench::drawsTheRenderersPixels(state, gl, c, maskBenchSize, drawOnce))
        for (auto _ : state)
            drawOnce();
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    d.gl->resetStateCache();
}

BENCHMARK(BM_MaskedPlaneThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MaskedPlaneOneHandWrittenProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_MaskedPlaneRewiringAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeMaskedPlaneThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ShapeMaskedPlaneOneHandWrittenProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
