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
// A 100,000-triangle mesh whose triangles are moved and extruded by the
// transform-triangles modifier, captured and drawn once a frame into a
// 512 x 512 target; against the same capture and draw by hand in OpenGL
// with the very programs the renderer linked (the modifier's geometry
// stage, the draw's colour; their uniforms as the renderer left them), over
// vertex arrays and a capture of its own (goal: within 1.2 times).
//
// Ten instances of a 50,000-triangle mesh drawn through the demultiply
// modifier once a frame; against one instanced draw by hand with the program
// the renderer linked for it (the demultiply arithmetic in its vertex stage;
// goal: within 1.3 times).
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/PluginsNodeModifier_bench --benchmark_filter=Distort
#include "KavelSDKNode/ModifiedPlaneFrame.h"
#include "common/SharedLibraries.h"

#include <Plugins/Node/Mask/SurfaceVertexMasks.h>
#include <Plugins/Node/Modifier/Distort/DemultiplyNodeModifier.h>
#include <Plugins/Node/Modifier/Distort/DisplaceNodeModifier.h>
#include <Plugins/Node/Modifier/Distort/PositionNoiseNodeModifier.h>
#include <Plugins/Node/Modifier/Distort/TransformTrianglesNodeModifier.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Tool/NoiseFunction.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <qix/core/ClassRegistry.h>
#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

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

// Notes the program that drew its geometry, while the draw's vertex
// modifiers are pushed.
class DistortBenchProgramProbe : public kavel::DecoratorGeometry
{
public:
    bool render(kavel::GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override
    {
        const bool drawn = DecoratorGeometry::render(renderer, geometryType, instanceCount);
        if (entryPoints != nullptr && program != nullptr)
            entryPoints->GetIntegerv(GL_CURRENT_PROGRAM, program);
        return drawn;
    }

    const graphics::GLEntryPoints* entryPoints = nullptr;
    GLint* program = nullptr;

    QIX_CLASS(DistortBenchProgramProbe, DecoratorGeometry)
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
        declare<DistortBenchProgramProbe>();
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

// --- transform triangles and demultiply ----------------------------------------------------------------

constexpr int trianglesBenchTriangles = 100000;
constexpr int demultiplyBenchTriangles = 50000;
constexpr int demultiplyBenchInstances = 10;

// Small triangles over the target, in window coordinates, each facing the
// viewer with its tangent along x.
glm::vec3 meshBenchPosition(int k, int triangles)
{
    const int columns = triangles / 250;
    const int triangle = k / 3;
    const float x = static_cast<float>(triangle % columns) / static_cast<float>(columns);
    const float y = static_cast<float>(triangle / columns) / 250.0f;
    const int corner = k % 3;
    return {x + (corner == 1 ? 0.8f / static_cast<float>(columns) : 0.0f), y + (corner == 2 ? 0.003f : 0.0f), 0.0f};
}

void fillMeshBench(kavel::OwnedBufferArrayGeometry& mesh, int triangles)
{
    mesh.addPrimitive("triangles", graphics::PrimitiveType::triangles, static_cast<uint64_t>(3 * triangles));
    for (int k = 0; k < 3 * triangles; ++k)
        mesh.addIndex(mesh.addVertexWithTangents(meshBenchPosition(k, triangles), {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f},
                                                 {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    mesh.endPrimitive();
}

// The same vertices interleaved: position, normal, texture coordinates,
// tangent and bitangent, at the locations of the renderer's interface.
GLuint meshBenchVertexArray(graphicsbench::RawGLObjects& objects, int triangles)
{
    std::vector<float> vertices;
    vertices.reserve(static_cast<size_t>(14 * 3 * triangles));
    for (int k = 0; k < 3 * triangles; ++k)
    {
        const glm::vec3 p = meshBenchPosition(k, triangles);
        vertices.insert(vertices.end(),
                        {p.x, p.y, p.z, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f});
    }
    return objects.makeVertexArray(vertices.data(), vertices.size() * sizeof(float), 56,
                                   {{0, 3, 0}, {1, 3, 12}, {3, 2, 24}, {7, 3, 32}, {8, 3, 44}});
}

void configureMeshBenchTarget(DistortBenchHost& d, kavel::FrameBufferRenderer& target)
{
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    target.configure(quality, {distortBenchSize, distortBenchSize}, true, false);
    target.initialize(d.context.get(), nullptr, "distort bench", false);
}

// One frame: the modifier applied to the input, its result drawn in white;
// the program current after the application and after the draw are noted
// when asked for.
bool meshBenchFrame(DistortBenchHost& d, kavel::FrameBufferRenderer& target, kavel::NodeModifier& modifier,
                    kavel::Geometry& input, int64_t frame, juce::String& message, GLint* applied = nullptr,
                    GLint* drawn = nullptr)
{
    d.context->beginFrame({}, static_cast<uint64_t>(frame));
    if (!target.bindFrameBuffer())
    {
        message = "no frame buffer";
        return false;
    }
    d.context->resetRenderState();
    target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
    kavel::ConcreteGraphicsRenderer& renderer = *target.renderer;
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    kavel::Geometry* result = modifier.applyToGeometry(renderer, input, nullptr);
    if (result == nullptr)
    {
        qix::SuccessStatus status;
        modifier.checkValidity(status);
        message = "the modifier did not apply: " + status.getMessage();
        return false;
    }
    if (applied != nullptr)
        gl.GetIntegerv(GL_CURRENT_PROGRAM, applied);
    juce::String prepared;
    result->prepareRender(renderer, graphics::GeometryType::triangles, false, prepared);
    if (renderer.beginDraw(*renderer.getStandardResources()->getUniformColorShader(glm::vec4(1.0f)), nullptr))
    {
        result->render(renderer, graphics::GeometryType::triangles, 1);
        renderer.endDraw();
    }
    if (drawn != nullptr)
        gl.GetIntegerv(GL_CURRENT_PROGRAM, drawn);
    target.endRender(frame);
    d.gl->finish();
    return true;
}

// Each triangle scaled about its centre and lifted along its normal, the gap
// closed by side quads: seven triangles for one.
struct TrianglesBenchSetup
{
    explicit TrianglesBenchSetup(DistortBenchHost& d)
    {
        fillMeshBench(mesh, trianglesBenchTriangles);
        modifier = makeDistortBenchObject<kavel::TransformTrianglesNodeModifier>("TransformTrianglesNodeModifier");
        if (modifier.get() == nullptr)
            return;
        kavel::TransformTrianglesGeometryShader& shader = modifier->getEmbeddedObject();
        shader.translation.setValues(0.0, 0.01, 0.0);
        shader.scale.setSize(0.8, 0.8, 0.8);
        shader.extrude.setValue(true, false);
        configureMeshBenchTarget(d, target);
    }

    void release(DistortBenchHost& d)
    {
        if (modifier.get() != nullptr)
            modifier->getTransformedGeometry().releaseGraphicsResources(*d.context);
        mesh.releaseGraphicsResources(*d.context);
    }

    kavel::OwnedBufferArrayGeometry mesh;
    qix::Ref<kavel::TransformTrianglesNodeModifier> modifier;
    kavel::FrameBufferRenderer target;
};

void BM_DistortTransformTrianglesThroughTheModifier(benchmark::State& state)
{
    DistortBenchHost& d = graphicsbench::getHost<DistortBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    TrianglesBenchSetup s(d);
    if (s.modifier.get() == nullptr)
    {
        state.SkipWithError("no transform-triangles modifier");
        return;
    }
    int64_t frame = 1;
    for (auto _ : state)
    {
        juce::String message;
        if (!meshBenchFrame(d, s.target, *s.modifier, s.mesh, frame++, message))
        {
            state.SkipWithError(message.toRawUTF8());
            break;
        }
    }
    if (s.modifier->getTransformedGeometry().getNumRenderedVertices(*d.context) != 21u * trianglesBenchTriangles)
        state.SkipWithError("the capture did not write every vertex");
    s.release(d);
    state.counters["triangles/frame"] = 7 * trianglesBenchTriangles;
}

void BM_DistortTransformTrianglesStraightToOpenGLWithTheRenderersPrograms(benchmark::State& state)
{
    DistortBenchHost& d = graphicsbench::getHost<DistortBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    // One frame through the modifier links the programs and leaves their
    // uniforms set.
    GLint pass = 0, draw = 0;
    {
        TrianglesBenchSetup s(d);
        juce::String message;
        const bool rendered =
            s.modifier.get() != nullptr && meshBenchFrame(d, s.target, *s.modifier, s.mesh, 1, message, &pass, &draw);
        s.release(d);
        if (!rendered)
        {
            state.SkipWithError(message.toRawUTF8());
            return;
        }
    }
    GLint captured = 0;
    if (pass != 0)
        d.gl->getProgramiv(static_cast<GLuint>(pass), GL_TRANSFORM_FEEDBACK_VARYINGS, &captured);
    if (pass == 0 || draw == 0 || pass == draw || captured != 6)
    {
        state.SkipWithError("the renderer's capture and draw programs were not found");
        return;
    }
    graphicsbench::RawGLObjects objects(*d.gl);
    graphics::GLFunctions& functions = objects.functions;
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint inputArray = meshBenchVertexArray(objects, trianglesBenchTriangles);
    constexpr GLsizeiptr recordsSize = GLsizeiptr{72} * 21 * trianglesBenchTriangles;
    const GLuint records = objects.makeBuffer();
    gl.BindBuffer(GL_ARRAY_BUFFER, records);
    gl.BufferData(GL_ARRAY_BUFFER, recordsSize, nullptr, GL_STREAM_DRAW);
    GLuint recordArray = 0;
    gl.GenVertexArrays(1, &recordArray);
    gl.BindVertexArray(recordArray);
    for (const graphicsbench::RawGLObjects::Attribute& attribute :
         {graphicsbench::RawGLObjects::Attribute{0, 3, 0}, {3, 2, 12}, {2, 4, 20}, {1, 3, 36}, {7, 3, 48}, {8, 3, 60}})
    {
        gl.EnableVertexAttribArray(attribute.location);
        gl.VertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, GL_FALSE, 72,
                               reinterpret_cast<const void*>(attribute.offset));
    }
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    GLuint feedback = 0, query = 0;
    functions.genTransformFeedbacks(1, &feedback);
    functions.genQueries(1, &query);
    const GLuint framebuffer =
        objects.makeColorTarget(distortBenchSize, distortBenchSize, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    GLuint64 written = 0;
    for (auto _ : state)
    {
        gl.Enable(GL_RASTERIZER_DISCARD);
        gl.UseProgram(static_cast<GLuint>(pass));
        gl.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedback);
        functions.bindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, records);
        functions.beginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
        functions.beginTransformFeedback(GL_TRIANGLES);
        gl.BindVertexArray(inputArray);
        gl.DrawArrays(GL_TRIANGLES, 0, 3 * trianglesBenchTriangles);
        functions.endTransformFeedback();
        functions.endQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
        gl.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
        gl.Disable(GL_RASTERIZER_DISCARD);
        functions.getQueryObjectui64v(query, GL_QUERY_RESULT, &written);

        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, distortBenchSize, distortBenchSize);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.UseProgram(static_cast<GLuint>(draw));
        gl.BindVertexArray(recordArray);
        functions.drawTransformFeedback(GL_TRIANGLES, feedback);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    gl.BindVertexArray(0);
    gl.DeleteVertexArrays(1, &recordArray);
    functions.deleteTransformFeedbacks(1, &feedback);
    functions.deleteQueries(1, &query);
    if (written != static_cast<GLuint64>(7 * trianglesBenchTriangles))
        state.SkipWithError("the capture did not write every triangle");
    state.counters["triangles/frame"] = 7 * trianglesBenchTriangles;
}

// Ten instances of the mesh, each moved by the bench's noise.
struct DemultiplyBenchSetup
{
    explicit DemultiplyBenchSetup(DistortBenchHost& d)
    {
        fillMeshBench(mesh, demultiplyBenchTriangles);
        probe.geometry.set(&mesh, false);
        modifier = makeDistortBenchObject<kavel::DemultiplyNodeModifier>("DemultiplyNodeModifier");
        if (modifier.get() == nullptr)
            return;
        modifier->getInstances().setValue(demultiplyBenchInstances, false);
        modifier->getEmbeddedObject().noise.function.set(new DistortBenchNoise(), false);
        modifier->getEmbeddedObject().strength.setValue(0.01, false);
        configureMeshBenchTarget(d, target);
    }

    void release(DistortBenchHost& d) { mesh.releaseGraphicsResources(*d.context); }

    kavel::OwnedBufferArrayGeometry mesh;
    DistortBenchProgramProbe probe;
    qix::Ref<kavel::DemultiplyNodeModifier> modifier;
    kavel::FrameBufferRenderer target;
};

void BM_DistortDemultiplyThroughTheModifier(benchmark::State& state)
{
    DistortBenchHost& d = graphicsbench::getHost<DistortBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    DemultiplyBenchSetup s(d);
    if (s.modifier.get() == nullptr)
    {
        state.SkipWithError("no demultiply modifier");
        return;
    }
    int64_t frame = 1;
    for (auto _ : state)
    {
        juce::String message;
        if (!meshBenchFrame(d, s.target, *s.modifier, s.probe, frame++, message))
        {
            state.SkipWithError(message.toRawUTF8());
            break;
        }
    }
    s.release(d);
    state.counters["triangles/frame"] = demultiplyBenchInstances * demultiplyBenchTriangles;
}

void BM_DistortDemultiplyStraightToOpenGLWithTheRenderersProgram(benchmark::State& state)
{
    DistortBenchHost& d = graphicsbench::getHost<DistortBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    // The program of the instanced draw, its uniforms as the renderer left
    // them.
    GLint draw = 0;
    {
        DemultiplyBenchSetup s(d);
        s.probe.entryPoints = &d.gl->getEntryPoints();
        s.probe.program = &draw;
        juce::String message;
        const bool rendered =
            s.modifier.get() != nullptr && meshBenchFrame(d, s.target, *s.modifier, s.probe, 1, message);
        s.release(d);
        if (!rendered || draw == 0)
        {
            state.SkipWithError(rendered ? "the renderer's draw program was not found" : message.toRawUTF8());
            return;
        }
    }
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint inputArray = meshBenchVertexArray(objects, demultiplyBenchTriangles);
    const GLuint framebuffer =
        objects.makeColorTarget(distortBenchSize, distortBenchSize, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    for (auto _ : state)
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, distortBenchSize, distortBenchSize);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.UseProgram(static_cast<GLuint>(draw));
        gl.BindVertexArray(inputArray);
        gl.DrawArraysInstanced(GL_TRIANGLES, 0, 3 * demultiplyBenchTriangles, demultiplyBenchInstances);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    gl.BindVertexArray(0);
    state.counters["triangles/frame"] = demultiplyBenchInstances * demultiplyBenchTriangles;
}

BENCHMARK(BM_DistortedPlaneThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DistortedPlaneOneHandWrittenProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DistortTransformTrianglesThroughTheModifier)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DistortTransformTrianglesStraightToOpenGLWithTheRenderersPrograms)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_DistortDemultiplyThroughTheModifier)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DistortDemultiplyStraightToOpenGLWithTheRenderersProgram)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace
