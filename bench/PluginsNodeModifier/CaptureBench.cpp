// A 500,000-triangle mesh recorded on the graphics card by the compute
// modifier and the recording drawn, once a frame, into a 1920 x 1080 target;
// against the same recording and draw written by hand in OpenGL with the
// very programs the renderer linked (the pass-through geometry stage, the
// draw's colour; their uniforms as the renderer left them), over vertex
// arrays and a capture of its own (glBeginTransformFeedback,
// glDrawTransformFeedback). Every frame ends with glFinish; the ratio within
// one run is what counts (goal: within 1.2 times).
//
//   xvfb-run -a taskset -c 7 build/bench/bench/PluginsNodeModifier_bench --benchmark_filter=Capture
#include "KavelSDKGraphics/GraphicsBenchHost.h"

#include <Plugins/Node/Modifier/Utility/ComputeNodeModifier.h>
#include <Plugins/Node/NodeLibrary.h>

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int captureBenchWidth = 1920;
constexpr int captureBenchHeight = 1080;
constexpr int captureBenchTriangles = 500000;
constexpr int captureBenchVertices = 3 * captureBenchTriangles;

class CaptureBenchService : public qix::Service
{
public:
    CaptureBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(CaptureBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

// The mesh's triangles only: its vertices are not recorded as points too.
class CaptureBenchTriangles : public kavel::DecoratorGeometry
{
public:
    bool hasProperty(int32_t property) override { return property == kavel::GeometryProperty::triangles; }

    QIX_CLASS(CaptureBenchTriangles, DecoratorGeometry)
};

// The benchmark's classes, then the node plug-in.
class CaptureBenchLibrary : public qix::Library
{
public:
    CaptureBenchLibrary()
    {
        declare<CaptureBenchService>();
        declare<CaptureBenchTriangles>();
        kavel::PluginLibrary* node = kavel::createNodeLibrary();
        node->initialize();
        addSubLibrary(node);
    }
    juce::String getName() const override { return "CaptureBench"; }
};

// Small triangles over the whole target, in window coordinates.
glm::vec3 captureBenchPosition(int k)
{
    const int triangle = k / 3;
    const float x = static_cast<float>(triangle % 1000) / 1000.0f;
    const float y = static_cast<float>(triangle / 1000) / 500.0f;
    const int corner = k % 3;
    return {x + (corner == 1 ? 0.001f : 0.0f), y + (corner == 2 ? 0.002f : 0.0f), 0.0f};
}

struct CaptureBenchContext : graphicsbench::RenderingBenchHost<CaptureBenchService>
{
    CaptureBenchContext() : RenderingBenchHost(new CaptureBenchLibrary(), "capture bench")
    {
        if (context == nullptr)
            return;
        mesh.addPrimitive("triangles", graphics::PrimitiveType::triangles, captureBenchVertices);
        for (int k = 0; k < captureBenchVertices; ++k)
            mesh.addIndex(mesh.addVertex(captureBenchPosition(k), {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f}));
        mesh.endPrimitive();
        triangles.geometry.set(&mesh, false);
    }

    ~CaptureBenchContext()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        mesh.releaseGraphicsResources(*context);
    }

    kavel::OwnedBufferArrayGeometry mesh;
    CaptureBenchTriangles triangles;
};

void configureCaptureBenchTarget(CaptureBenchContext& d, kavel::FrameBufferRenderer& target)
{
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    target.configure(quality, {captureBenchWidth, captureBenchHeight}, true, false);
    target.initialize(d.context.get(), nullptr, "capture bench", false);
}

// One frame: the modifier records the mesh, the recording is drawn; the
// programs bound for the recording and the draw are noted when asked for.
bool captureBenchFrame(CaptureBenchContext& d, kavel::FrameBufferRenderer& target, kavel::ComputeNodeModifier& compute,
                       int64_t frame, juce::String& message, GLint* passProgram = nullptr, GLint* drawProgram = nullptr)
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
    kavel::Geometry* computed = compute.applyToGeometry(renderer, d.triangles, nullptr);
    if (computed == nullptr || compute.getLastError().isNotEmpty())
    {
        message = compute.getLastError();
        return false;
    }
    if (passProgram != nullptr)
        gl.GetIntegerv(GL_CURRENT_PROGRAM, passProgram);
    if (renderer.beginDraw(*renderer.getStandardResources()->getUniformColorShader(glm::vec4(1.0f)), nullptr))
    {
        computed->render(renderer, graphics::GeometryType::triangles, 1);
        renderer.endDraw();
    }
    if (drawProgram != nullptr)
        gl.GetIntegerv(GL_CURRENT_PROGRAM, drawProgram);
    target.endRender(frame);
    d.gl->finish();
    return true;
}

void BM_CaptureThroughTheComputeModifier(benchmark::State& state)
{
    CaptureBenchContext& d = graphicsbench::getHost<CaptureBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    kavel::ComputeNodeModifier compute;
    {
        kavel::FrameBufferRenderer target;
        configureCaptureBenchTarget(d, target);
        int64_t frame = 1;
        for (auto _ : state)
        {
            juce::String message;
            if (!captureBenchFrame(d, target, compute, frame++, message))
            {
                state.SkipWithError(message.toRawUTF8());
                break;
            }
        }
        kavel::IdentityTrianglesRenderedGeometry* recording = compute.getComputedGeometry().getTrianglesGeometry();
        if (recording == nullptr || recording->getNumRenderedVertices(*d.context) != captureBenchVertices)
            state.SkipWithError("the recording did not write every vertex");
    }
    compute.getComputedGeometry().releaseGraphicsResources(*d.context);
    state.counters["triangles/frame"] = captureBenchTriangles;
}

// The input vertices, interleaved: position, normal and texture coordinates.
std::vector<float> captureBenchVertexData()
{
    std::vector<float> vertices;
    vertices.reserve(static_cast<size_t>(8 * captureBenchVertices));
    for (int k = 0; k < captureBenchVertices; ++k)
    {
        const glm::vec3 p = captureBenchPosition(k);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    }
    return vertices;
}

void BM_CaptureStraightToOpenGLWithTheRenderersPrograms(benchmark::State& state)
{
    CaptureBenchContext& d = graphicsbench::getHost<CaptureBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    // One frame through the modifier links the programs and leaves their
    // uniforms set; the renderer's own objects go with it.
    GLint pass = 0, draw = 0;
    {
        kavel::ComputeNodeModifier compute;
        kavel::FrameBufferRenderer target;
        configureCaptureBenchTarget(d, target);
        juce::String message;
        const bool rendered = captureBenchFrame(d, target, compute, 1, message, &pass, &draw);
        compute.getComputedGeometry().releaseGraphicsResources(*d.context);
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
        state.SkipWithError("the renderer's recording and draw programs were not found");
        return;
    }
    graphicsbench::RawGLObjects objects(*d.gl);
    graphics::GLFunctions& functions = objects.functions;
    const graphics::GLEntryPoints& gl = objects.gl;
    // At the locations of the renderer's shader interface.
    const std::vector<float> vertices = captureBenchVertexData();
    const GLuint inputArray = objects.makeVertexArray(vertices.data(), vertices.size() * sizeof(float), 32,
                                                      {{0, 3, 0}, {1, 3, 12}, {3, 2, 24}});
    const GLuint records = objects.makeBuffer();
    gl.BindBuffer(GL_ARRAY_BUFFER, records);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr{72} * captureBenchVertices, nullptr, GL_STREAM_DRAW);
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
        objects.makeColorTarget(captureBenchWidth, captureBenchHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE).framebuffer;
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
        gl.DrawArrays(GL_TRIANGLES, 0, captureBenchVertices);
        functions.endTransformFeedback();
        functions.endQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
        gl.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
        gl.Disable(GL_RASTERIZER_DISCARD);
        functions.getQueryObjectui64v(query, GL_QUERY_RESULT, &written);

        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, captureBenchWidth, captureBenchHeight);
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
    if (written != static_cast<GLuint64>(captureBenchTriangles))
        state.SkipWithError("the recording did not write every triangle");
    state.counters["triangles/frame"] = captureBenchTriangles;
}

BENCHMARK(BM_CaptureThroughTheComputeModifier)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CaptureStraightToOpenGLWithTheRenderersPrograms)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace
