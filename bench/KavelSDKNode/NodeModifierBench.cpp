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
// rewiring alone. Every drawn frame ends with glFinish; the ratio within one
// run is what counts.
//
//   xvfb-run -a taskset -c 7 build/bench-rel/bench/KavelSDKNode_bench

#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Graphics/GraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Node/NodeModifier.h>
#include <KavelSDK/Node/VertexMask.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GLFrameBuffer.h>
#include <graphics/GLResampledFrameBuffer.h>

#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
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

// The renderer's frame buffer at the benchmark's size.
struct NodeBenchTarget
{
    explicit NodeBenchTarget(graphics::GLGraphicsContext& context)
    {
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target.configure(quality, {nodeBenchSize, nodeBenchSize}, true, false);
        target.initialize(&context, nullptr, "node modifier bench", false);
    }

    // Bound and cleared for the frame; false without a frame buffer.
    bool begin(graphics::GLGraphicsContext& context, int64_t frame)
    {
        context.beginFrame({}, static_cast<uint64_t>(frame));
        if (!target.bindFrameBuffer())
            return false;
        context.resetRenderState();
        target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
        return true;
    }

    kavel::FrameBufferRenderer target;
};

bool drawThroughTheRenderer(NodeBenchHost& d, NodeBenchTarget& target, int64_t frame)
{
    if (!target.begin(*d.context, frame))
        return false;
    kavel::ConcreteGraphicsRenderer& renderer = *target.target.renderer;
    kavel::Geometry* modified = d.rewire(renderer);
    if (modified == nullptr)
        return false;
    renderer.drawGeometry(*d.service.standardResources.get()->getUniformColorShader(glm::vec4(1.0f)), *modified,
                          graphics::GeometryType::triangles);
    target.target.endRender(frame);
    return true;
}

void BM_NodeModifiersThroughTheRenderer(benchmark::State& state)
{
    NodeBenchHost& d = graphicsbench::getHost<NodeBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    NodeBenchTarget target(*d.context);
    // The first frame generates and compiles the program and builds the plane.
    if (!drawThroughTheRenderer(d, target, 1))
    {
        state.SkipWithError("the modified plane could not be drawn");
        return;
    }
    int64_t frame = 2;
    for (auto _ : state)
    {
        if (!drawThroughTheRenderer(d, target, frame++))
        {
            state.SkipWithError("the modified plane could not be drawn");
            break;
        }
        d.gl->finish();
    }
    state.counters["triangles/frame"] = 2.0 * nodeBenchPrecision * nodeBenchPrecision;
}

// What the renderer left bound after drawing the modified plane once.
struct CapturedDraw
{
    GLint program = 0;
    GLint vertexArray = 0;
    GLint framebuffer = 0;
    GLuint resolvedFramebuffer = 0;
    GLint uniformBuffer = 0;
    GLint uniformBufferSize = 0;
    GLsizei indexCount = 0;
    std::array<GLint, 8> bufferTextures{};
    std::array<GLint, 8> textures{};
    std::vector<uint8_t> uniformBlock;
};

// None (program 0, the benchmark skipped) when the draw could not be taken.
CapturedDraw captureRendererDraw(benchmark::State& state, NodeBenchHost& d, NodeBenchTarget& target)
{
    CapturedDraw c;
    // The frame buffer the renderer draws into, before unbinding resolves it.
    if (target.begin(*d.context, 1))
    {
        d.gl->getEntryPoints().GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &c.framebuffer);
        target.target.endRender(1);
    }
    if (!drawThroughTheRenderer(d, target, 1))
    {
        state.SkipWithError("the renderer's draw could not be taken");
        return c;
    }
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &c.program);
    gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &c.vertexArray);
    gl.GetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 0, &c.uniformBuffer);
    for (GLuint unit = 0; unit < c.textures.size(); ++unit)
    {
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        gl.GetIntegerv(GL_TEXTURE_BINDING_BUFFER, &c.bufferTextures[unit]);
        gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &c.textures[unit]);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    GLint elements = 0;
    gl.BindVertexArray(static_cast<GLuint>(c.vertexArray));
    gl.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    if (elements != 0)
    {
        GLint bytes = 0;
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elements));
        gl.GetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
        c.indexCount = bytes / static_cast<GLint>(sizeof(uint32_t));
    }
    if (c.uniformBuffer != 0)
    {
        gl.BindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(c.uniformBuffer));
        gl.GetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &c.uniformBufferSize);
        c.uniformBlock.assign(static_cast<size_t>(c.uniformBufferSize), 0);
        if (const void* mapped = gl.MapBufferRange(GL_UNIFORM_BUFFER, 0, c.uniformBufferSize, GL_MAP_READ_BIT))
        {
            std::memcpy(c.uniformBlock.data(), mapped, c.uniformBlock.size());
            gl.UnmapBuffer(GL_UNIFORM_BUFFER);
        }
        gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
    }
    if (auto* resampled = dynamic_cast<graphics::GLResampledFrameBuffer*>(target.target.frameBuffer))
        if (graphics::GLFrameBuffer* resolved = resampled->getResolvedFrameBuffer())
            c.resolvedFramebuffer = resolved->getFramebufferForCurrentContext();
    gl.BindVertexArray(0);
    d.gl->resetStateCache();
    if (c.program == 0 || c.vertexArray == 0 || c.indexCount == 0 || c.framebuffer == 0 || c.resolvedFramebuffer == 0)
    {
        state.SkipWithError("the renderer's draw could not be taken");
        c.program = 0;
    }
    return c;
}

// The plane's rows, drawn as the renderer draws them: triangle strips parted
// by the restart index.
void drawPlaneStrips(const graphics::GLEntryPoints& gl, const CapturedDraw& c)
{
    gl.Enable(GL_PRIMITIVE_RESTART);
    gl.PrimitiveRestartIndex(0xFFFFFFFFu);
    gl.DrawElements(GL_TRIANGLE_STRIP, c.indexCount, GL_UNSIGNED_INT, nullptr);
}

// What unbinding the renderer's frame buffer does: the blit into the one
// its texture is read from.
void resolveTarget(const graphics::GLEntryPoints& gl, const CapturedDraw& c)
{
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(c.framebuffer));
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, c.resolvedFramebuffer);
    gl.BlitFramebuffer(0, 0, nodeBenchSize, nodeBenchSize, 0, 0, nodeBenchSize, nodeBenchSize, GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);
}

void BM_NodeModifiersSameCallsByHand(benchmark::State& state)
{
    NodeBenchHost& d = graphicsbench::getHost<NodeBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    NodeBenchTarget target(*d.context);
    const CapturedDraw c = captureRendererDraw(state, d, target);
    if (c.program == 0)
        return;
    const graphics::GLEntryPoints& gl = d.gl->getEntryPoints();
    for (auto _ : state)
    {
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
        drawPlaneStrips(gl, c);
        resolveTarget(gl, c);
        d.gl->finish();
    }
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
    NodeBenchTarget target(*d.context);
    const CapturedDraw c = captureRendererDraw(state, d, target);
    if (c.program == 0)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    // The four lifts under their composites (add, then multiply), on the
    // plane's own vertex array: position at 0, normal at 1.
    const GLuint program =
        objects.makeProgram("#version 330 core\n"
                            "layout(location = 0) in vec4 position;\n"
                            "layout(location = 1) in vec3 normal;\n"
                            "uniform float intensities[4];\n"
                            "void main() {\n"
                            "  vec3 p = position.xyz;\n"
                            "  for (int i = 0; i < 4; ++i) {\n"
                            "    float a = clamp(p.x + 0.5, 0.0, 1.0);\n"
                            "    float b = clamp(p.z + 0.5, 0.0, 1.0);\n"
                            "    float m = clamp(a * b, 0.0, 1.0) * intensities[i];\n"
                            "    p += 0.05 * m * normal;\n"
                            "  }\n"
                            "  gl_Position = vec4(2.0 * p.x, -2.0 * p.z, p.y, 1.0);\n"
                            "}\n",
                            "#version 330 core\nout vec4 result;\nvoid main() { result = vec4(1.0); }\n");
    if (!graphicsbench::isLinked(state, gl, program))
        return;
    const GLint intensities = gl.GetUniformLocation(program, "intensities");
    const float values[4] = {0.9f, 0.8f, 0.7f, 0.6f};
    for (auto _ : state)
    {
        graphicsbench::beginClearedFrame(gl, static_cast<GLuint>(c.framebuffer), nodeBenchSize, nodeBenchSize);
        gl.UseProgram(program);
        for (int i = 0; i < 4; ++i)
            gl.Uniform1f(intensities + i, values[i]);
        gl.BindVertexArray(static_cast<GLuint>(c.vertexArray));
        drawPlaneStrips(gl, c);
        resolveTarget(gl, c);
        d.gl->finish();
    }
}

void BM_NodeModifiersRewiringAlone(benchmark::State& state)
{
    NodeBenchHost& d = graphicsbench::getHost<NodeBenchHost>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    NodeBenchTarget target(*d.context);
    kavel::ConcreteGraphicsRenderer& renderer = *target.target.renderer;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.rewire(renderer));
}

BENCHMARK(BM_NodeModifiersThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NodeModifiersSameCallsByHand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NodeModifiersOneHandWrittenProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_NodeModifiersRewiringAlone)->Unit(benchmark::kMicrosecond);
} // namespace
