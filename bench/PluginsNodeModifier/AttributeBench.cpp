// A 256 x 256 plane through three attribute modifiers with their defaults (a
// colorize function over a random mask and a tritone gradient, a scale
// function over a random mask and a clamped linear ramp, a rotation by set
// angles), and a fold of the colour, scale and rotation into the colour that
// the colour-attributes shader draws, so that no stage drops them; rewired
// and drawn each frame into a 512 x 512 target through the renderer (the
// modifiers' applyToGeometry, one geometry draw, the target's resolve);
// against, in the same run (under xvfb-run), one hand-written program doing
// the same vertex arithmetic (the seed's hash, the two masks, the gradient,
// the ramp, the three blends, the fold) over the plane's own vertex array
// and strips, with the same resolve, which must draw the renderer's pixels
// before it is timed (the benchmark fails otherwise); the bare draw of the
// strips by a program that only places them; and the rewiring alone. Every
// drawn frame ends with glFinish; the ratio within one run is what counts
// (goal: within 1.5 times).
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsNodeModifier_bench --benchmark_filter=Attribute

#include "KavelSDKNode/ModifiedPlaneFrame.h"
#include "common/SharedLibraries.h"

#include <Plugins/Node/Modifier/Attribute/ColorModifiers.h>
#include <Plugins/Node/Modifier/Attribute/PointModifiers.h>
#include <Plugins/Node/NodeLibrary.h>
#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Node/NodeModifier.h>

#include <qix/core/ClassRegistry.h>
#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <array>

namespace
{
constexpr int attributeBenchSize = 512;
constexpr int attributeBenchPrecision = 256;
constexpr double attributeBenchIntensities[] = {0.9, 0.8, 0.7};
constexpr float attributeBenchAngles[] = {0.1f, 0.2f, 0.3f};

juce::String attributeBenchLiteral(const char* source)
{
    return "\"" + juce::String(source).replace("\"", "\\\"") + "\"";
}

class AttributeBenchService : public qix::Service
{
public:
    AttributeBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(AttributeBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

// Folds each vertex's scale and rotation into its colour.
class AttributeBenchFold : public kavel::VertexModifier
{
    QIX_CLASS(AttributeBenchFold, VertexModifier, .attributes = {{"shaderSourceCode", attributeBenchLiteral(R"(
#include "VertexModifier.kglsl"
struct AttributeBenchFold : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.color = vec4(0.5 * attributes.color.rgb + 0.25 * attributes.scale + attributes.rotation, 1.0);
    }
};
)")}})
};

// The benchmark's classes, then the node plug-in and the tool functions the
// modifiers' defaults name, unless another benchmark of the program has
// registered them already.
class AttributeBenchLibrary : public qix::Library
{
public:
    AttributeBenchLibrary()
    {
        declare<AttributeBenchService>();
        declare<AttributeBenchFold>();
        benchlibraries::addLibraryOnce(*this, "ColorizeFunctionNodeModifier", [] {
            kavel::PluginLibrary* node = kavel::createNodeLibrary();
            node->initialize();
            return node;
        });
        benchlibraries::addLibraryOnce(*this, "TritoneColorFunction", kavel::createToolFunctionLibrary);
    }
    juce::String getName() const override { return "AttributeBench"; }
};

qix::Ref<kavel::ShaderVertexNodeModifier> makeAttributeBenchModifier(const char* className)
{
    qix::Class* c = qix::findClass(className);
    qix::Ref<kavel::ShaderVertexNodeModifier> made(
        c != nullptr ? qix::Object::castTo<kavel::ShaderVertexNodeModifier>(c->createObject()) : nullptr);
    if (made.get() != nullptr)
        made->onPreload();
    return made;
}

// The plane, its three modifiers and the fold, and the shader that draws
// their colours. The vertex stage runs the modifiers in the order they are
// applied, so the fold, which must run after the three, is applied last.
struct AttributeBenchHost : graphicsbench::RenderingBenchHost<AttributeBenchService>
{
    AttributeBenchHost() : RenderingBenchHost(new AttributeBenchLibrary(), "attribute modifier bench")
    {
        plane->precision.x.setValue(attributeBenchPrecision, false);
        plane->precision.y.setValue(attributeBenchPrecision, false);
        modifiers[0] = makeAttributeBenchModifier("ColorizeFunctionNodeModifier");
        modifiers[1] = makeAttributeBenchModifier("ScaleFunctionNodeModifier");
        modifiers[2] = makeAttributeBenchModifier("RotateNodeModifier");
        modifiers[3] = makeAttributeBenchModifier("ShaderVertexNodeModifier(AttributeBenchFold)");
        for (size_t i = 0; i < modifiers.size(); ++i)
            if (modifiers[i].get() == nullptr)
                return;
        for (size_t i = 0; i < 3; ++i)
            modifiers[i]->intensity.setValue(attributeBenchIntensities[i], false);
        if (auto* rotate = dynamic_cast<kavel::RotateVertexModifier*>(modifiers[2]->getShader()))
            rotate->angles.setAngles({attributeBenchAngles[0], attributeBenchAngles[1], attributeBenchAngles[2]});
        else
            return;
        ready = true;
    }

    ~AttributeBenchHost()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        plane->releaseGraphicsResources(*context);
    }

    kavel::Geometry* rewire(kavel::GraphicsRenderer& renderer)
    {
        if (!ready)
            return nullptr;
        kavel::Geometry* geometry = plane.get();
        for (const auto& modifier : modifiers)
            if ((geometry = modifier->applyToGeometry(renderer, *geometry, nullptr)) == nullptr)
                return nullptr;
        return geometry;
    }

    kavel::FragmentColorShader& colorShader() { return colors; }

    qix::Ref<kavel::PlaneGeometry> plane{new kavel::PlaneGeometry()};
    std::array<qix::Ref<kavel::ShaderVertexNodeModifier>, 4> modifiers;
    kavel::ColorAttributesFragmentColorShader colors;
    bool ready = false;
};

modifiedplanebench::Target makeTarget(AttributeBenchHost& d)
{
    return {*d.context, attributeBenchSize, "attribute modifier bench"};
}

void BM_AttributePlaneThroughTheRenderer(benchmark::State& state)
{
    AttributeBenchHost& d = graphicsbench::getHost<AttributeBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    modifiedplanebench::timeThroughTheRenderer(state, d, target, "the modified plane could not be drawn");
    state.counters["vertices/frame"] = (attributeBenchPrecision + 1.0) * (attributeBenchPrecision + 1.0);
}

void BM_AttributePlaneOneHandWrittenProgram(benchmark::State& state)
{
    AttributeBenchHost& d = graphicsbench::getHost<AttributeBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    const modifiedplanebench::CapturedDraw c = modifiedplanebench::captureRendererDraw(state, d, target);
    if (c.program == 0)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    // The plane's own vertex array: position at 0; it has no seeds, so the
    // seed is the vertex number's, and its colour, scale and rotation are
    // white, 1 and 0. The masks, gradient and ramp take their parameters as
    // uniforms, as the renderer's program does; the placement is the
    // renderer's window matrix (the dialect multiplies row vectors, hence
    // the transposition).
    const GLuint program = objects.makeProgram(
        "#version 330 core\n"
        "layout(location = 0) in vec4 position;\n"
        "uniform vec3 weights;\n"
        "uniform vec2 maskSeeds;\n"
        "uniform vec2 maskPowers;\n"
        "uniform vec4 beginColor;\n"
        "uniform vec4 intermediateColor;\n"
        "uniform vec4 endColor;\n"
        "uniform vec3 gradientPoints;\n"
        "uniform vec2 ramp;\n"
        "uniform vec3 angles;\n"
        "uniform mat4 window;\n"
        "out vec4 vertexColor;\n"
        "uint hash(uint x) { x += x << 10u; x ^= x >> 6u; x += x << 3u; x ^= x >> 11u; x += x << 15u; return x; }\n"
        "float floatConstruct(uint m) { return uintBitsToFloat((m & 0x007FFFFFu) | 0x3F800000u) - 1.0; }\n"
        "float random1(float x) { return floatConstruct(hash(floatBitsToUint(x))); }\n"
        "float random2(vec2 v) { uvec2 u = floatBitsToUint(v); return floatConstruct(hash(u.x ^ hash(u.y))); }\n"
        "float bitone(float x, float midPoint) {\n"
        "  float k = 1.0;\n"
        "  if (x < midPoint) k = 0.5 * x / midPoint;\n"
        "  else if (midPoint < 1.0) k = 1.0 - 0.5 * (1.0 - x) / (1.0 - midPoint);\n"
        "  return clamp(k, 0.0, 1.0);\n"
        "}\n"
        "vec4 tritone(float x) {\n"
        "  float p = gradientPoints.x;\n"
        "  if (x < p) return mix(beginColor, intermediateColor, bitone(p != 0.0 ? x / p : 0.0, gradientPoints.y));\n"
        "  return mix(intermediateColor, endColor, bitone(p != 1.0 ? (x - p) / (1.0 - p) : 0.0, gradientPoints.z));\n"
        "}\n"
        "void main() {\n"
        "  float seed = random2(vec2(float(gl_VertexID), 0.0));\n"
        "  float m1 = clamp(pow(random1(seed + maskSeeds.x + 51.0), maskPowers.x), 0.0, 1.0);\n"
        "  vec4 color = vec4(1.0) * mix(vec4(1.0), tritone(m1), weights.x);\n"
        "  float m2 = clamp(pow(random1(seed + maskSeeds.y + 51.0), maskPowers.y), 0.0, 1.0);\n"
        "  float f = mix(ramp.x, ramp.y, clamp(m2, 0.0, 1.0));\n"
        "  vec3 scale = vec3(1.0) * mix(vec3(1.0), vec3(f), weights.y);\n"
        "  vec3 rotation = vec3(0.0) + weights.z * angles;\n"
        "  vertexColor = vec4(0.5 * color.rgb + 0.25 * scale + rotation, 1.0);\n"
        "  gl_Position = vec4(position.xyz, 1.0) * window;\n"
        "}\n",
        "#version 330 core\nin vec4 vertexColor;\nout vec4 result;\nvoid main() { result = vertexColor; }\n");
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const auto uniform = [&](const char* name) { return gl.GetUniformLocation(program, name); };
    const GLint weights = uniform("weights");
    const GLint maskSeeds = uniform("maskSeeds");
    const GLint maskPowers = uniform("maskPowers");
    const GLint beginColor = uniform("beginColor");
    const GLint intermediateColor = uniform("intermediateColor");
    const GLint endColor = uniform("endColor");
    const GLint gradientPoints = uniform("gradientPoints");
    const GLint ramp = uniform("ramp");
    const GLint angles = uniform("angles");
    const GLint window = uniform("window");
    const auto drawOnce = [&] {
        graphicsbench::beginClearedFrame(gl, static_cast<GLuint>(c.framebuffer), attributeBenchSize,
                                         attributeBenchSize);
        gl.UseProgram(program);
        gl.Uniform3f(weights, static_cast<float>(attributeBenchIntensities[0]),
                     static_cast<float>(attributeBenchIntensities[1]),
                     static_cast<float>(attributeBenchIntensities[2]));
        gl.Uniform2f(maskSeeds, 0.0f, 0.0f);
        gl.Uniform2f(maskPowers, 1.0f, 1.0f);
        gl.Uniform4f(beginColor, 0.0f, 0.0f, 0.0f, 1.0f);
        gl.Uniform4f(intermediateColor, 0.5f, 0.5f, 0.5f, 1.0f);
        gl.Uniform4f(endColor, 1.0f, 1.0f, 1.0f, 1.0f);
        gl.Uniform3f(gradientPoints, 0.5f, 0.5f, 0.5f);
        gl.Uniform2f(ramp, 0.0f, 1.0f);
        gl.Uniform3f(angles, attributeBenchAngles[0], attributeBenchAngles[1], attributeBenchAngles[2]);
        gl.UniformMatrix4fv(window, 1, GL_TRUE, &c.window[0][0]);
        gl.BindVertexArray(static_cast<GLuint>(c.vertexArray));
        modifiedplanebench::drawPlaneStrips(gl, c);
        modifiedplanebench::resolveTarget(gl, c, attributeBenchSize);
        d.gl->finish();
    };
    if (modifiedplanebench::drawsTheRenderersPixels(state, gl, c, attributeBenchSize, drawOnce))
        for (auto _ : state)
            drawOnce();
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    d.gl->resetStateCache();
}

// The same strips through a program that only places the vertices as the
// renderer does: the bare draw and resolve both sides pay.
void BM_AttributePlaneBareDraw(benchmark::State& state)
{
    AttributeBenchHost& d = graphicsbench::getHost<AttributeBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    const modifiedplanebench::CapturedDraw c = modifiedplanebench::captureRendererDraw(state, d, target);
    if (c.program == 0)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program =
        objects.makeProgram("#version 330 core\n"
                            "layout(location = 0) in vec4 position;\n"
                            "uniform mat4 window;\n"
                            "void main() { gl_Position = vec4(position.xyz, 1.0) * window; }\n",
                            "#version 330 core\nout vec4 result;\nvoid main() { result = vec4(1.0); }\n");
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const GLint window = gl.GetUniformLocation(program, "window");
    for (auto _ : state)
    {
        graphicsbench::beginClearedFrame(gl, static_cast<GLuint>(c.framebuffer), attributeBenchSize,
                                         attributeBenchSize);
        gl.UseProgram(program);
        gl.UniformMatrix4fv(window, 1, GL_TRUE, &c.window[0][0]);
        gl.BindVertexArray(static_cast<GLuint>(c.vertexArray));
        modifiedplanebench::drawPlaneStrips(gl, c);
        modifiedplanebench::resolveTarget(gl, c, attributeBenchSize);
        d.gl->finish();
    }
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    d.gl->resetStateCache();
}

void BM_AttributePlaneRewiringAlone(benchmark::State& state)
{
    AttributeBenchHost& d = graphicsbench::getHost<AttributeBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    kavel::ConcreteGraphicsRenderer& renderer = *target.target.renderer;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.rewire(renderer));
}

BENCHMARK(BM_AttributePlaneThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AttributePlaneOneHandWrittenProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AttributePlaneBareDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AttributePlaneRewiringAlone)->Unit(benchmark::kMicrosecond);
} // namespace
