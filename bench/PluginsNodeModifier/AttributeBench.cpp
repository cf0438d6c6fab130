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
// The point attributes case, on the same host (its functions' sample
// buffers belong to the host's context): a 316 x 316 plane (100,489 points)
// through a point attributes modifier whose four functions are keyed twice
// each (opacity, colour, scale and rotation over a random selector), and a
// fold of the colour, alpha, scale and rotation into the drawn colour;
// against one hand-written program doing the same arithmetic, each function
// as the line between its two keys (goal: within 1.5 times), and the bare
// draw of its strips.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsNodeModifier_bench --benchmark_filter=Attribute

#include "KavelSDKNode/ModifiedPlaneFrame.h"
#include "common/SharedLibraries.h"

#include <Plugins/Node/Modifier/Attribute/ColorModifiers.h>
#include <Plugins/Node/Modifier/Attribute/PointAttributesModifier.h>
#include <Plugins/Node/Modifier/Attribute/PointModifiers.h>
#include <Plugins/Node/NodeLibrary.h>
#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <KavelSDK/Graphics/FragmentColorShader.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Tool/Function/BufferisableFunction.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/State.h>
#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <array>

namespace
{
constexpr int attributeBenchSize = 512;
constexpr int attributeBenchPrecision = 256;
constexpr double attributeBenchIntensities[] = {0.9, 0.8, 0.7};
constexpr float attributeBenchAngles[] = {0.1f, 0.2f, 0.3f};
constexpr int pointAttributesBenchPrecision = 316;
constexpr double pointAttributesBenchIntensity = 0.9;

// The four functions' keys at 0 and at 1, as the modifier's state and as the
// hand-written program's uniforms.
constexpr float benchOpacity[2] = {1.0f, 0.25f};
constexpr float benchColor[2][4] = {{1.0f, 0.2f, 0.0f, 1.0f}, {0.0f, 0.4f, 1.0f, 0.5f}};
constexpr float benchScale[2][3] = {{1.0f, 1.0f, 1.0f}, {2.0f, 0.5f, 1.5f}};
constexpr float benchRotation[2][3] = {{0.0f, 0.0f, 0.0f}, {0.25f, -0.125f, 0.5f}};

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

// Folds each vertex's colour, alpha, scale and rotation into its colour.
class PointAttributesBenchFold : public kavel::VertexModifier
{
    QIX_CLASS(PointAttributesBenchFold, VertexModifier, .attributes = {{"shaderSourceCode", attributeBenchLiteral(R"(
#include "VertexModifier.kglsl"
struct PointAttributesBenchFold : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.color = vec4(0.5 * attributes.color.rgb * attributes.color.a + 0.25 * attributes.scale
                                + attributes.rotation, 1.0);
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
        declare<PointAttributesBenchFold>();
        benchlibraries::addLibraryOnce(*this, "ColorizeFunctionNodeModifier", [] {
            kavel::PluginLibrary* node = kavel::createNodeLibrary();
            node->initialize();
            return node;
        });
        benchlibraries::addLibraryOnce(*this, "TritoneColorFunction", kavel::createToolFunctionLibrary);
    }
    juce::String getName() const override { return "AttributeBench"; }
};

juce::String keyText(const float* v, int n, const char* const* names)
{
    juce::String text = "{";
    for (int i = 0; i < n; ++i)
        text += juce::String(i == 0 ? "" : ", ") + names[i] + "=" + juce::String(v[i], 6);
    return text + "}";
}

juce::String twoKeys(const char* output, const juce::String& first, const juce::String& last)
{
    return "=> 'KeyframeFunction({input=Percentage,output=" + juce::String(output) + "}) {keyframes = {"
           + "=> {position=0.0, key=" + first + ", interpolator=\"default\"}, " + "=> {position=1.0, key=" + last
           + ", interpolator=\"default\"}}}";
}

// The modifier's state: a random selector and the four functions.
juce::String pointAttributesBenchState()
{
    const char* const rgba[] = {"red", "green", "blue", "alpha"};
    const char* const xyz[] = {"x", "y", "z"};
    return "{selector = => 'RandomVertexMask void, opacity = "
           + twoKeys("Percentage", juce::String(benchOpacity[0], 6), juce::String(benchOpacity[1], 6)) + ", color = "
           + twoKeys("ColorWithAlpha", keyText(benchColor[0], 4, rgba), keyText(benchColor[1], 4, rgba)) + ", scale = "
           + twoKeys("Size3d(Real)", keyText(benchScale[0], 3, xyz).dropLastCharacters(1) + ", linked=False}",
                     keyText(benchScale[1], 3, xyz).dropLastCharacters(1) + ", linked=False}")
           + ", rotation = "
           + twoKeys("EulerAngles", keyText(benchRotation[0], 3, xyz), keyText(benchRotation[1], 3, xyz)) + "}";
}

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
        pointsReady = makePointAttributes();
    }

    // The point attributes case: its plane, modifier and fold.
    bool makePointAttributes()
    {
        pointsPlane->precision.x.setValue(pointAttributesBenchPrecision, false);
        pointsPlane->precision.y.setValue(pointAttributesBenchPrecision, false);
        pointModifiers[0] = makeAttributeBenchModifier("PointAttributesNodeModifier");
        pointModifiers[1] = makeAttributeBenchModifier("ShaderVertexNodeModifier(PointAttributesBenchFold)");
        if (pointModifiers[0].get() == nullptr || pointModifiers[1].get() == nullptr)
            return false;
        pointModifiers[0]->intensity.setValue(pointAttributesBenchIntensity, false);
        qix::ExecutionContext loading;
        const qix::StatePtr state = qix::State::parse(loading, pointAttributesBenchState(), "bench");
        if (state == nullptr || !pointModifiers[0]->loadFromState(loading, *state))
            return false;
        auto* shader = dynamic_cast<kavel::PointAttributesVertexModifier*>(pointModifiers[0]->getShader());
        if (shader == nullptr)
            return false;
        // Sampled once, as a frame's update would: nothing changes after.
        for (kavel::Function* f :
             {shader->opacity.get(), shader->color.get(), shader->scale.get(), shader->rotation.get()})
            if (auto* sampled = dynamic_cast<kavel::BufferisableFunction*>(f))
                sampled->bufferise();
            else
                return false;
        return true;
    }

    ~AttributeBenchHost()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        plane->releaseGraphicsResources(*context);
        pointsPlane->releaseGraphicsResources(*context);
    }

    // The attribute plane, or the point attributes one while `points` holds.
    kavel::Geometry* rewire(kavel::GraphicsRenderer& renderer)
    {
        if (!(points ? pointsReady : ready))
            return nullptr;
        kavel::Geometry* geometry = points ? pointsPlane.get() : plane.get();
        for (const auto& modifier : modifiers)
            if (!points && (geometry = modifier->applyToGeometry(renderer, *geometry, nullptr)) == nullptr)
                return nullptr;
        for (const auto& modifier : pointModifiers)
            if (points && (geometry = modifier->applyToGeometry(renderer, *geometry, nullptr)) == nullptr)
                return nullptr;
        return geometry;
    }

    kavel::FragmentColorShader& colorShader() { return colors; }

    qix::Ref<kavel::PlaneGeometry> plane{new kavel::PlaneGeometry()};
    std::array<qix::Ref<kavel::ShaderVertexNodeModifier>, 4> modifiers;
    kavel::ColorAttributesFragmentColorShader colors;
    bool ready = false;

    qix::Ref<kavel::PlaneGeometry> pointsPlane{new kavel::PlaneGeometry()};
    std::array<qix::Ref<kavel::ShaderVertexNodeModifier>, 2> pointModifiers;
    bool pointsReady = false;
    // Which case the benchmark running draws.
    bool points = false;
};

modifiedplanebench::Target makeTarget(AttributeBenchHost& d)
{
    return {*d.context, attributeBenchSize, "attribute modifier bench"};
}

void BM_AttributePlaneThroughTheRenderer(benchmark::State& state)
{
    AttributeBenchHost& d = graphicsbench::getHost<AttributeBenchHost>();
    d.points = false;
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
    d.points = false;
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
void drawBarePlane(benchmark::State& state, bool points)
{
    AttributeBenchHost& d = graphicsbench::getHost<AttributeBenchHost>();
    d.points = points;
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

void BM_AttributePlaneBareDraw(benchmark::State& state)
{
    drawBarePlane(state, false);
}

void BM_PointAttributesPlaneBareDraw(benchmark::State& state)
{
    drawBarePlane(state, true);
}

void BM_AttributePlaneRewiringAlone(benchmark::State& state)
{
    AttributeBenchHost& d = graphicsbench::getHost<AttributeBenchHost>();
    d.points = false;
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    kavel::ConcreteGraphicsRenderer& renderer = *target.target.renderer;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.rewire(renderer));
}

void BM_PointAttributesPlaneThroughTheRenderer(benchmark::State& state)
{
    AttributeBenchHost& d = graphicsbench::getHost<AttributeBenchHost>();
    d.points = true;
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    modifiedplanebench::timeThroughTheRenderer(state, d, target, "the modified plane could not be drawn");
    state.counters["vertices/frame"] = (pointAttributesBenchPrecision + 1.0) * (pointAttributesBenchPrecision + 1.0);
}

void BM_PointAttributesPlaneOneHandWrittenProgram(benchmark::State& state)
{
    AttributeBenchHost& d = graphicsbench::getHost<AttributeBenchHost>();
    d.points = true;
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    const modifiedplanebench::CapturedDraw c = modifiedplanebench::captureRendererDraw(state, d, target);
    if (c.program == 0)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    // The plane has no seeds: the seed is the vertex number's; its colour,
    // scale and rotation are white, 1 and 0. Each function is the line
    // between its two keys, given as uniforms; "multiply" for the colour and
    // the scale, "add" for the rotation.
    const GLuint program = objects.makeProgram(
        "#version 330 core\n"
        "layout(location = 0) in vec4 position;\n"
        "uniform float weight;\n"
        "uniform vec2 opacityKeys;\n"
        "uniform vec4 colorBegin;\n"
        "uniform vec4 colorEnd;\n"
        "uniform vec3 scaleBegin;\n"
        "uniform vec3 scaleEnd;\n"
        "uniform vec3 rotationBegin;\n"
        "uniform vec3 rotationEnd;\n"
        "uniform mat4 window;\n"
        "out vec4 vertexColor;\n"
        "uint hash(uint x) { x += x << 10u; x ^= x >> 6u; x += x << 3u; x ^= x >> 11u; x += x << 15u; return x; }\n"
        "float floatConstruct(uint m) { return uintBitsToFloat((m & 0x007FFFFFu) | 0x3F800000u) - 1.0; }\n"
        "float random1(float x) { return floatConstruct(hash(floatBitsToUint(x))); }\n"
        "float random2(vec2 v) { uvec2 u = floatBitsToUint(v); return floatConstruct(hash(u.x ^ hash(u.y))); }\n"
        "void main() {\n"
        "  float seed = random2(vec2(float(gl_VertexID), 0.0));\n"
        "  float k = clamp(random1(seed + 51.0), 0.0, 1.0);\n"
        "  vec4 c = mix(colorBegin, colorEnd, k);\n"
        "  c.a *= mix(opacityKeys.x, opacityKeys.y, k);\n"
        "  vec4 color = vec4(1.0) * mix(vec4(1.0), c, weight);\n"
        "  vec3 rotation = vec3(0.0) + weight * mix(rotationBegin, rotationEnd, k);\n"
        "  vec3 scale = vec3(1.0) * mix(vec3(1.0), mix(scaleBegin, scaleEnd, k), weight);\n"
        "  vertexColor = vec4(0.5 * color.rgb * color.a + 0.25 * scale + rotation, 1.0);\n"
        "  gl_Position = vec4(position.xyz, 1.0) * window;\n"
        "}\n",
        "#version 330 core\nin vec4 vertexColor;\nout vec4 result;\nvoid main() { result = vertexColor; }\n");
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const auto uniform = [&](const char* name) { return gl.GetUniformLocation(program, name); };
    const GLint weight = uniform("weight");
    const GLint opacityKeys = uniform("opacityKeys");
    const GLint colorBegin = uniform("colorBegin");
    const GLint colorEnd = uniform("colorEnd");
    const GLint scaleBegin = uniform("scaleBegin");
    const GLint scaleEnd = uniform("scaleEnd");
    const GLint rotationBegin = uniform("rotationBegin");
    const GLint rotationEnd = uniform("rotationEnd");
    const GLint window = uniform("window");
    const auto drawOnce = [&] {
        graphicsbench::beginClearedFrame(gl, static_cast<GLuint>(c.framebuffer), attributeBenchSize,
                                         attributeBenchSize);
        gl.UseProgram(program);
        gl.Uniform1f(weight, static_cast<float>(pointAttributesBenchIntensity));
        gl.Uniform2f(opacityKeys, benchOpacity[0], benchOpacity[1]);
        gl.Uniform4f(colorBegin, benchColor[0][0], benchColor[0][1], benchColor[0][2], benchColor[0][3]);
        gl.Uniform4f(colorEnd, benchColor[1][0], benchColor[1][1], benchColor[1][2], benchColor[1][3]);
        gl.Uniform3f(scaleBegin, benchScale[0][0], benchScale[0][1], benchScale[0][2]);
        gl.Uniform3f(scaleEnd, benchScale[1][0], benchScale[1][1], benchScale[1][2]);
        gl.Uniform3f(rotationBegin, benchRotation[0][0], benchRotation[0][1], benchRotation[0][2]);
        gl.Uniform3f(rotationEnd, benchRotation[1][0], benchRotation[1][1], benchRotation[1][2]);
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

BENCHMARK(BM_AttributePlaneThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AttributePlaneOneHandWrittenProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AttributePlaneBareDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_AttributePlaneRewiringAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointAttributesPlaneThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PointAttributesPlaneOneHandWrittenProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PointAttributesPlaneBareDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
