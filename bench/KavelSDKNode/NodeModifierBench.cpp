// A 256 x 256 plane through four shader node modifiers, each under the
// composite of its two masks, rewired and drawn each frame into a 512 x 512
// target: through the renderer (the modifiers' applyToGeometry chain, then
// one geometry draw, then the target's resolve); against, in the same run
// (under xvfb-run), the same OpenGL calls issued by hand (the program the
// renderer generated, its uniform block, vertex array and texture bindings,
// the same indexed draw of the plane's rows as triangle strips parted by the
// restart index, taken from the renderer's first frame, and the blit into
// the target's resolved frame buffer: the baseline); one hand-written
// program doing the same vertex arithmetic over the same strips; and the
// rewiring alone. Both baselines must draw the renderer's pixels before they
// are timed (the benchmark fails otherwise). Every drawn frame ends with
// glFinish; the ratio within one run is what counts.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/KavelSDKNode_bench

#include "KavelSDKNode/ModifiedPlaneFrame.h"

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/VertexMask.h>

#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int nodeBenchSize = 512;
constexpr int nodeBenchPrecision = 256;
constexpr int nodeBenchModifiers = 4;

juce::String nodeBenchLiteral(const char* source)
{
    return "\"" + juce::String(source).replace("\"", "\\\"") + "\"";
}

class NodeBenchService : public qix::Service
{
public:
    NodeBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(NodeBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

// Lifts along the normal by its intensity.
class NodeBenchLift : public kavel::VertexModifier
{
    QIX_CLASS(NodeBenchLift, VertexModifier, .attributes = {{"shaderSourceCode", nodeBenchLiteral(R"(
#include "VertexModifier.kglsl"
struct NodeBenchLift : VertexModifier
{
    void compute(inout VertexAttributes attributes, float intensity, vec2 intensityDerivatives)
    {
        attributes.position += 0.05 * intensity * attributes.normal;
    }
};
)")}})
};

// A ramp along x, or along z.
class NodeBenchRamp : public kavel::VertexMask
{
public:
    qix::Boolean alongZ;

    QIX_CLASS(NodeBenchRamp, VertexMask, .attributes = {{"shaderSourceCode", nodeBenchLiteral(R"(
#include "VertexMask.kglsl"
struct NodeBenchRamp : VertexMask
{
    bool alongZ;

    vec3 computeMask(const in VertexAttributes attributes, const float smoothingEpsilon)
    {
        return alongZ ? vec3(attributes.position.z + 0.5, 0.0, 1.0) : vec3(attributes.position.x + 0.5, 1.0, 0.0);
    }
};
)")}},
              .members = {{QIX_MEMBER(alongZ)}})
};

class NodeBenchLibrary : public qix::Library
{
public:
    NodeBenchLibrary()
    {
        declare<NodeBenchService>();
        declare<NodeBenchLift>();
        declare<NodeBenchRamp>();
    }
    juce::String getName() const override { return "NodeBench"; }
};

// The plane, its four modifiers with their masks, and the target they draw into.
struct NodeBenchHost : graphicsbench::RenderingBenchHost<NodeBenchService>
{
    NodeBenchHost() : RenderingBenchHost(new NodeBenchLibrary(), "node modifier bench")
    {
        plane->precision.x.setValue(nodeBenchPrecision, false);
        plane->precision.y.setValue(nodeBenchPrecision, false);
        qix::Class* modifierClass = qix::findClass("ShaderVertexNodeModifier(NodeBenchLift)");
        for (int i = 0; modifierClass != nullptr && i < nodeBenchModifiers; ++i)
        {
            qix::Ref<kavel::ShaderVertexNodeModifier> modifier(
                qix::Object::castTo<kavel::ShaderVertexNodeModifier>(modifierClass->createObject()));
            if (modifier.get() == nullptr)
                break;
            modifier->intensity.setValue(0.9 - 0.1 * i, false);
            for (const bool alongZ : {false, true})
            {
                auto* ramp = new NodeBenchRamp();
                ramp->alongZ.setValue(alongZ, false);
                ramp->blendingMode.setValue(alongZ ? kavel::MaskBlendingMode::multiply : kavel::MaskBlendingMode::add);
                modifier->masks.append(ramp, false);
            }
            modifiers.push_back(modifier);
        }
    }

    ~NodeBenchHost()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        plane->releaseGraphicsResources(*context);
    }

    // What the pipeline of a node generator does: each modifier over the
    // geometry of the one before.
    kavel::Geometry* rewire(kavel::GraphicsRenderer& renderer)
    {
        kavel::Geometry* geometry = plane.get();
        for (const auto& modifier : modifiers)
            if (geometry != nullptr)
                geometry = modifier->applyToGeometry(renderer, *geometry, nullptr);
        return geometry;
    }

    qix::Ref<kavel::PlaneGeometry> plane{new kavel::PlaneGeometry()};
    std::vector<qix::Ref<kavel::ShaderVertexNodeModifier>> modifiers;
};

using modifiedplanebench::CapturedDraw;

modifiedplanebench::Target makeTarget(NodeBenchHost& d)
{
    return {*d.context, nodeBenchSize, "node modifier bench"};
}

void BM_NodeModifiersThroughTheRenderer(benchmark::State& state)
{
    NodeBenchHost& d = graphicsbench::getHost<NodeBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    modifiedplanebench::timeThroughTheRenderer(state, d, target, "the modified plane could not be drawn");
    state.counters["triangles/frame"] = 2.0 * nodeBenchPrecision * nodeBenchPrecision;
}

void BM_NodeModifiersSameCallsByHand(benchmark::State& state)
{
    NodeBenchHost& d = graphicsbench::getHost<NodeBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    const CapturedDraw c = modifiedplanebench::captureRendererDraw(state, d, target);
    if (c.program == 0)
        return;
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    const auto drawOnce = [&] {
        graphicsbench::beginClearedFrame(gl, static_cast<GLuint>(c.framebuffer), nodeBenchSize, nodeBenchSize);
        gl.UseProgram(static_cast<GLuint>(c.program));
        // The renderer writes its uniform block before each draw.
        if (c.uniformBuffer != 0)
        {
            gl.BindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(c.uniformBuffer));
            gl.BufferSubData(GL_UNIFORM_BUFFER, 0, c.uniformBufferSize, c.uniformBlock.data());
            gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, static_cast<GLuint>(c.uniformBuffer));
        }
        for (GLuint unit = 0; unit < c.textures.size(); ++unit)
            if (c.bufferTextures[unit] != 0 || c.textures[unit] != 0)
            {
                gl.ActiveTexture(GL_TEXTURE0 + unit);
                if (c.bufferTextures[unit] != 0)
                    gl.BindTexture(GL_TEXTURE_BUFFER, static_cast<GLuint>(c.bufferTextures[unit]));
                if (c.textures[unit] != 0)
                    gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(c.textures[unit]));
            }
        gl.BindVertexArray(static_cast<GLuint>(c.vertexArray));
        modifiedplanebench::drawPlaneStrips(gl, c);
        modifiedplanebench::resolveTarget(gl, c, nodeBenchSize);
        d.gl->finish();
    };
    if (modifiedplanebench::drawsTheRenderersPixels(state, gl, c, nodeBenchSize, drawOnce))
        for (auto _ : state)
            drawOnce();
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    d.gl->resetStateCache();
}

void BM_NodeModifiersOneHandWrittenProgram(benchmark::State& state)
{
    NodeBenchHost& d = graphicsbench::getHost<NodeBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    const CapturedDraw c = modifiedplanebench::captureRendererDraw(state, d, target);
    if (c.program == 0)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    // The four lifts under their composites (add, then multiply), on the
    // plane's own vertex array: position at 0, normal at 1, placed by the
    // renderer's window matrix (the dialect multiplies row vectors, hence
    // the transposition).
    const GLuint program =
        objects.makeProgram("#version 330 core\n"
                            "layout(location = 0) in vec4 position;\n"
                            "layout(location = 1) in vec3 normal;\n"
                            "uniform float intensities[4];\n"
                            "uniform mat4 window;\n"
                            "void main() {\n"
                            "  vec3 p = position.xyz;\n"
                            "  for (int i = 0; i < 4; ++i) {\n"
                            "    float a = clamp(p.x + 0.5, 0.0, 1.0);\n"
                            "    float b = clamp(p.z + 0.5, 0.0, 1.0);\n"
                            "    float m = clamp(a * b, 0.0, 1.0) * intensities[i];\n"
                            "    p += 0.05 * m * normal;\n"
                            "  }\n"
                            "  gl_Position = vec4(p, 1.0) * window;\n"
                            "}\n",
                            "#version 330 core\nout vec4 result;\nvoid main() { result = vec4(1.0); }\n");
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const GLint intensities = gl.GetUniformLocation(program, "intensities");
    const GLint window = gl.GetUniformLocation(program, "window");
    const float values[4] = {0.9f, 0.8f, 0.7f, 0.6f};
    const auto drawOnce = [&] {
        graphicsbench::beginClearedFrame(gl, static_cast<GLuint>(c.framebuffer), nodeBenchSize, nodeBenchSize);
        gl.UseProgram(program);
        for (int i = 0; i < 4; ++i)
            gl.Uniform1f(intensities + i, values[i]);
        gl.UniformMatrix4fv(window, 1, GL_TRUE, &c.window[0][0]);
        gl.BindVertexArray(static_cast<GLuint>(c.vertexArray));
        modifiedplanebench::drawPlaneStrips(gl, c);
        modifiedplanebench::resolveTarget(gl, c, nodeBenchSize);
        d.gl->finish();
    };
    if (modifiedplanebench::drawsTheRenderersPixels(state, gl, c, nodeBenchSize, drawOnce))
        for (auto _ : state)
            drawOnce();
    gl.BindVertexArray(0);
    gl.UseProgram(0);
    d.gl->resetStateCache();
}

void BM_NodeModifiersRewiringAlone(benchmark::State& state)
{
    NodeBenchHost& d = graphicsbench::getHost<NodeBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    modifiedplanebench::Target target = makeTarget(d);
    kavel::ConcreteGraphicsRenderer& renderer = *target.target.renderer;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.rewire(renderer));
}

BENCHMARK(BM_NodeModifiersThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NodeModifiersSameCallsByHand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NodeModifiersOneHandWrittenProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NodeModifiersRewiringAlone)->Unit(benchmark::kMicrosecond);
} // namespace
