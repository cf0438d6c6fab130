// A 256 x 256 plane displaced along its normals under a noise mask and moved
// by position noise, both drifting as their transports advance a sixtieth
// of a second each frame, drawn into a 512 x 512 target through the renderer
// (the two modifiers' applyToGeometry, one geometry draw, the target's
// resolve); against, in the same run (under xvfb-run), one hand-written
// program doing the same vertex arithmetic (the frame the vertex stage
// builds from the plane's normal, the three offsets and their differences
// along the tangent and bitangent through the processed noise, the mask's
// noise and its slopes at the smoothing's step, the displacement with its
// rebuilt normal) over the plane's own vertex array and strips, with the
// same resolve; before timing, it draws the renderer's pixels at the same
// time (the benchmark fails otherwise). Every drawn frame ends with glFinish;
// the ratio within one run is what counts (goal: within 1.5 times).
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsNodeModifier_bench --benchmark_filter=Distort
#include "KavelSDKNode/ModifiedPlaneFrame.h"
#include "common/SharedLibraries.h"

#include <Plugins/Node/Mask/SurfaceVertexMasks.h>
#include <Plugins/Node/Modifier/Distort/DisplaceNodeModifier.h>
#include <Plugins/Node/Modifier/Distort/PositionNoiseNodeModifier.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Tool/NoiseFunction.h>

#include <qix/core/ClassRegistry.h>
#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
constexpr int distortBenchSize = 512;
constexpr int distortBenchPrecision = 256;
constexpr double distortBenchDistance = 0.1;
constexpr double distortBenchStrength = 0.05;
constexpr double distortBenchFrameTime = 1.0 / 60.0;

class DistortBenchService : public qix::Service
{
public:
    DistortBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(DistortBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

// A smooth wave standing for a noise, in [-1, 1].
class DistortBenchNoise : public kavel::NoiseFunction
{
    QIX_CLASS(DistortBenchNoise, NoiseFunction,
              .attributes = {{"shaderSourceCode", "\"#include \\\"NoiseFunction.kglsl\\\"\n"
                                                  "struct DistortBenchNoise : NoiseFunction\n"
                                                  "{\n"
                                                  "    float compute4D(vec4 c)\n"
                                                  "    {\n"
                                                  "        return sin(dot(c, vec4(7.1, 5.3, 6.7, 0.37)));\n"
                                                  "    }\n"
                                                  "};\n\""}})
};

// The benchmark's classes, then the node plug-in unless another host of
// the program has declared it.
class DistortBenchLibrary : public qix::Library
{
public:
    DistortBenchLibrary()
    {
        declare<DistortBenchService>();
        declare<DistortBenchNoise>();
        benchlibraries::addLibraryOnce(*this, "ColorizeFunctionNodeModifier", [] {
            kavel::PluginLibrary* node = kavel::createNodeLibrary();
            node->initialize();
            return node;
        });
    }
    juce::String getName() const override { return "DistortBench"; }
};

template <class T>
qix::Ref<T> makeDistortBenchObject(const char* className)
{
    qix::Class* c = qix::findClass(className);
    return qix::Ref<T>(c != nullptr ? qix::Object::castTo<T>(c->createObject()) : nullptr);
}

// The plane, the displacement under its noise mask, the position noise, and
// the time both drift with.
struct DistortBenchHost : graphicsbench::RenderingBenchHost<DistortBenchService>
{
    DistortBenchHost() : RenderingBenchHost(new DistortBenchLibrary(), "distort bench")
    {
        if (context == nullptr)
            return;
        plane->precision.x.setValue(distortBenchPrecision, false);
        plane->precision.y.setValue(distortBenchPrecision, false);
        displace = makeDistortBenchObject<kavel::DisplaceNodeModifier>("DisplaceNodeModifier");
        noise = makeDistortBenchObject<kavel::PositionNoiseNodeModifier>("PositionNoiseNodeModifier");
        mask = makeDistortBenchObject<kavel::NoiseVertexMask>("NoiseVertexMask");
        if (displace.get() == nullptr || noise.get() == nullptr || mask.get() == nullptr)
            return;
        displacement = dynamic_cast<kavel::DisplaceVertexModifier*>(displace->getShader());
        offsets = dynamic_cast<kavel::PositionNoiseVertexModifier*>(noise->getShader());
        if (displacement == nullptr || offsets == nullptr)
            return;
        displacement->distance.setValue(distortBenchDistance, false);
        offsets->strength.setSize(distortBenchStrength, distortBenchStrength, distortBenchStrength);
        offsets->noise.function.set(new DistortBenchNoise(), false);
        mask->noise.function.set(new DistortBenchNoise(), false);
        displace->masks.append(mask.get(), false);
        ready = true;
    }

    ~DistortBenchHost()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        plane->releaseGraphicsResources(*context);
    }

    // Each frame a sixtieth of a second later.
    kavel::Geometry* rewire(kavel::GraphicsRenderer& renderer)
    {
        if (!ready)
            return nullptr;
        time += distortBenchFrameTime;
        offsets->transport.position.setValue(time, true);
        mask->transport.position.setValue(time, true);
        kavel::Geometry* displaced = displace->applyToGeometry(renderer, *plane, nullptr);
        return displaced != nullptr ? noise->applyToGeometry(renderer, *displaced, nullptr) : nullptr;
    }

    qix::Ref<kavel::PlaneGeometry> plane{new kavel::PlaneGeometry()};
    qix::Ref<kavel::DisplaceNodeModifier> displace;
    qix::Ref<kavel::PositionNoiseNodeModifier> noise;
    qix::Ref<kavel::NoiseVertexMask> mask;
    kavel::DisplaceVertexModifier* displacement = nullptr;
    kavel::PositionNoiseVertexModifier* offsets = nullptr;
    double time = 0.0;
    bool ready = false;
};

modifiedplanebench::Target makeTarget(DistortBenchHost& d)
{
    return {*d.context, distortBenchSize, "distort bench"};
}

void BM_DistortedPlaneThroughTheRenderer(benchmark::State& state)
{
    DistortBenchHost& d = graphicsbench::getHost<DistortBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    modifiedplanebench::timeThroughTheRenderer(state, d, target, "the distorted plane could not be drawn");
    state.counters["triangles/frame"] = 2.0 * distortBenchPrecision * distortBenchPrecision;
}

// The vertex stage's own order: the modifiers in the order they were
// applied, the displacement first, then the position noise. The attributes are at the
// locations of the renderer's program over the plane's vertex array. The renderer writes its shading
// objects' integer and boolean members into the source as constants (here
// the noise's seed, octaves and absolute flag): so does this program.
const char* const distortBenchVertexSource =
    "#version 330 core\n"
    "layout(location = 0) in vec4 position;\n"
    "layout(location = 1) in vec3 normal;\n"
    "layout(location = 7) in vec3 tangent;\n"
    "layout(location = 8) in vec3 bitangent;\n"
    "uniform mat4 window;\n"
    "uniform float noiseTime;\n"
    "uniform float maskTime;\n"
    "uniform vec3 strength;\n"
    "uniform float distance;\n"
    "uniform float smoothing;\n"
    "uniform vec3 scale;\n"
    "uniform vec3 anchor;\n"
    "const int seed = 0;\n"
    "const int octaves = 1;\n"
    "uniform float fractalize;\n"
    "uniform float frequencyMultiplier;\n"
    "const bool absolute = false;\n"
    "uniform float brightness;\n"
    "uniform float contrast;\n"
    "uniform float gamma;\n"
    "float wave(vec4 c) { return sin(dot(c, vec4(7.1, 5.3, 6.7, 0.37))); }\n"
    "float processed(vec4 c) {\n"
    "  vec3 eps = vec3(lessThanEqual(scale, vec3(0.0))) * 0.001;\n"
    "  float fractalizePower = pow(10.0, 6.0 * fractalize - 4.0);\n"
    "  float fmul = pow(2.0, 2.0 * frequencyMultiplier);\n"
    "  float frequency = 1.0;\n"
    "  float noise = 0.0;\n"
    "  float sum = 0.0;\n"
    "  for (int i = 0; i < octaves; ++i) {\n"
    "    vec3 q = (c.xyz - anchor) * frequency / (scale + eps) + anchor;\n"
    "    float weight = 1.0;\n"
    "    if (octaves > 1) weight = 1.0 - pow(float(i) / float(octaves), fractalizePower);\n"
    "    float v = wave(vec4(q, c.w + float(seed + i) * 1664.51)) * weight;\n"
    "    noise += (absolute ? abs(v) : v) * weight;\n"
    "    sum += weight;\n"
    "    frequency *= fmul;\n"
    "  }\n"
    "  noise /= sum;\n"
    "  float x = (noise + 1.0) * 0.5;\n"
    "  x = pow(max(x, 0.0), exp(gamma));\n"
    "  x += brightness;\n"
    "  x = (x - 0.5) * exp(5.0 * contrast) + 0.5;\n"
    "  return 2.0 * x - 1.0;\n"
    "}\n"
    "vec3 offsetsAt(vec3 x) {\n"
    "  return vec3(processed(vec4(x, noiseTime + 1664.51)), processed(vec4(x, noiseTime + 2.0 * 1664.51)),\n"
    "              processed(vec4(x, noiseTime + 3.0 * 1664.51)));\n"
    "}\n"
    "float maskAt(vec3 p) { return (processed(vec4(p, maskTime * 0.2 + 1664.51)) + 1.0) * 0.5; }\n"
    "void main() {\n"
    "  vec3 p = position.xyz;\n"
    "  vec3 n = normal;\n"
    "  vec3 t = tangent;\n"
    "  vec3 b = bitangent;\n"
    "  if (t == b) {\n"
    "    vec3 a = abs(n);\n"
    "    vec3 s = a.x <= a.y && a.x <= a.z ? vec3(1.0, 0.0, 0.0) : (a.y <= a.z ? vec3(0.0, 1.0, 0.0) : vec3(0.0, 0.0, "
    "1.0));\n"
    "    b = normalize(cross(n, s));\n"
    "    t = normalize(cross(b, n));\n"
    "  }\n"
    "  float e = pow(10.0, mix(-4.0, -1.0, smoothing));\n"
    "  float m = maskAt(p);\n"
    "  vec3 mask = vec3(clamp(m, 0.0, 1.0), (maskAt(p + e * t) - m) / e, (maskAt(p + e * b) - m) / e);\n"
    "  mask.x = clamp(mask.x, 0.0, 1.0);\n"
    "  vec3 u = normalize(n);\n"
    "  p += u * mask.x * distance;\n"
    "  t += mask.y * distance * u;\n"
    "  b += mask.z * distance * u;\n"
    "  n = normalize(cross(b, t));\n"
    "  if (length(u + n) < length(u - n)) n = -n;\n"
    "  vec3 n3 = offsetsAt(p);\n"
    "  vec3 dT = (offsetsAt(p + 0.001 * t) - n3) / 0.001;\n"
    "  vec3 dB = (offsetsAt(p + 0.001 * b) - n3) / 0.001;\n"
    "  p += strength * n3;\n"
    "  t += strength * dT;\n"
    "  b += strength * dB;\n"
    "  n = normalize(cross(b, t));\n"
    "  gl_Position = vec4(p, 1.0) * window;\n"
    "}\n";

void BM_DistortedPlaneOneHandWrittenProgram(benchmark::State& state)
{
    DistortBenchHost& d = graphicsbench::getHost<DistortBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    const modifiedplanebench::CapturedDraw c = modifiedplanebench::captureRendererDraw(state, d, target);
    if (c.program == 0)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint program = objects.makeProgram(
        distortBenchVertexSource, "#version 330 core\nout vec4 result;\nvoid main() { result = vec4(1.0); }\n");
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const auto location = [&](const char* name) { return gl.GetUniformLocation(program, name); };
    const GLint noiseTime = location("noiseTime");
    const GLint maskTime = location("maskTime");
    gl.UseProgram(program);
    const auto s = static_cast<float>(distortBenchStrength);
    gl.Uniform3f(location("strength"), s, s, s);
    gl.Uniform1f(location("distance"), static_cast<float>(distortBenchDistance));
    gl.Uniform1f(location("smoothing"), 0.5f);
    gl.Uniform3f(location("scale"), 1.0f, 1.0f, 1.0f);
    gl.Uniform3f(location("anchor"), 0.5f, 0.5f, 0.5f);
    gl.Uniform1f(location("fractalize"), 1.0f);
    gl.Uniform1f(location("frequencyMultiplier"), 0.5f);
    gl.Uniform1f(location("brightness"), 0.0f);
    gl.Uniform1f(location("contrast"), 0.0f);
    gl.Uniform1f(location("gamma"), 0.0f);
    // Outside a camera the renderer places the points by its window matrix;
    // the dialect multiplies row vectors, hence the transposition.
    gl.UniformMatrix4fv(location("window"), 1, GL_TRUE, &c.window[0][0]);
    const auto drawAt = [&](double time) {
        graphicsbench::beginClearedFrame(gl, static_cast<GLuint>(c.framebuffer), distortBenchSize, distortBenchSize);
        gl.UseProgram(program);
        gl.Uniform1f(noiseTime, static_cast<float>(time));
        gl.Uniform1f(maskTime, static_cast<float>(time));
        gl.BindVertexArray(static_cast<GLuint>(c.vertexArray));
        modifiedplanebench::drawPlaneStrips(gl, c);
        modifiedplanebench::resolveTarget(gl, c, distortBenchSize);
        d.gl->finish();
    };
    // The same pixels as the renderer's frame at the same time.
    if (!modifiedplanebench::drawsTheRenderersPixels(state, gl, c, distortBenchSize, [&] { drawAt(d.time); }))
        return;
    double time = d.time;
    for (auto _ : state)
        drawAt(time += distortBenchFrameTime);
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    d.gl->resetStateCache();
}

BENCHMARK(BM_DistortedPlaneThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DistortedPlaneOneHandWrittenProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
