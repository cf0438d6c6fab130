// 100,000 points computed on the graphics card and drawn, once a frame: a
// pass shader moves each point by (1, 0, 0) into a transform-feedback
// capture of 72-byte records, the count written is read back, and the
// captured points are drawn into a 1920 x 1080 target. Three ways, in the
// same run (run under xvfb-run):
// - through a rendered geometry (preRenderPoints, update, render on the
//   concrete renderer);
// - by hand in OpenGL with the very programs the renderer linked for the
//   pass and the draw (the same shaders, their uniforms as the renderer left
//   them), over vertex arrays and a capture of its own
//   (glBeginTransformFeedback, glDrawTransformFeedback);
// - by hand with minimal shaders of the same stages, which shows what the
//   renderer's shaders themselves cost.
// Every frame ends with glFinish; the ratio within one run is what counts.
//
//   xvfb-run -a taskset -c 7 build/bench/bench/KavelSDKGraphics_bench --benchmark_filter=RenderedGeometry
#include "GraphicsBenchHost.h"

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/Graphics/Renderer/ConcreteGraphicsRenderer.h>
#include <KavelSDK/Graphics/Renderer/FrameBufferRenderer.h>
#include <KavelSDK/Type/RenderingQuality.h>

#include <graphics/GraphicsEnumerations.h>
#include <graphics/ShaderSourceCode.h>

#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/runtime/Program.h>
#include <qix/runtime/Service.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int renderedBenchWidth = 1920;
constexpr int renderedBenchHeight = 1080;
constexpr int renderedBenchPoints = 100000;

class RenderedBenchService : public qix::Service
{
public:
    RenderedBenchService() : qix::Service("rendering") {}

    qix::OwnedPointer<kavel::GraphicsStandardResources> standardResources;

    QIX_CLASS(RenderedBenchService, qix::Service, .members = {{QIX_MEMBER(standardResources)}})
};

class RenderedBenchMovePass : public graphics::GeometryShader
{
    QIX_CLASS(RenderedBenchMovePass, GeometryShader,
              .attributes = {{"inputGeometryType", "\"points\""},
                             {"outputGeometryType", "\"points\""},
                             {"shaderSourceCode", "\"#include \\\"BaseGeometryAttributes.kglsl\\\"\n"
                                                  "layout(points) in;\n"
                                                  "layout(points, max_vertices = 1) out;\n"
                                                  "struct RenderedBenchMovePass\n"
                                                  "{\n"
                                                  "    BaseGeometryAttributes kglslMain(const VertexAttributes v[])\n"
                                                  "    {\n"
                                                  "        BaseGeometryAttributes o;\n"
                                                  "        o.position = v[0].position + vec3(1.0, 0.0, 0.0);\n"
                                                  "        o.texCoord = v[0].texCoord;\n"
                                                  "        o.color = v[0].color;\n"
                                                  "        o.normal = v[0].normal;\n"
                                                  "        o.tangent = v[0].tangent;\n"
                                                  "        o.bitangent = v[0].bitangent;\n"
                                                  "        emitVertex(o);\n"
                                                  "    }\n"
                                                  "};\n\""}})
};

class RenderedBenchLibrary : public qix::Library
{
public:
    RenderedBenchLibrary()
    {
        declare<RenderedBenchService>();
        declare<RenderedBenchMovePass>();
    }
    juce::String getName() const override { return "RenderedGeometryBench"; }
};

// Point i left of the target, moved onto it by the pass.
glm::vec3 renderedBenchPosition(int i)
{
    return {static_cast<float>(i % 400) / 400.0f - 1.0f, static_cast<float>(i / 400) / 250.0f, 0.0f};
}

struct RenderedBenchContext : graphicsbench::RenderingBenchHost<RenderedBenchService>
{
    RenderedBenchContext() : RenderingBenchHost(new RenderedBenchLibrary(), "rendered geometry bench")
    {
        if (context == nullptr)
            return;
        input.addPrimitive("points", graphics::PrimitiveType::points, renderedBenchPoints);
        for (int i = 0; i < renderedBenchPoints; ++i)
            input.addIndex(input.addVertex(renderedBenchPosition(i), {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f}));
    }

    ~RenderedBenchContext()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        input.releaseGraphicsResources(*context);
    }

    kavel::OwnedBufferArrayGeometry input;
};

// One frame through the renderer into the target; the programs it bound for
// the pass and for the draw are noted when asked for.
bool renderedBenchFrame(RenderedBenchContext& d, kavel::FrameBufferRenderer& target,
                        kavel::PointsRenderedGeometry& points, RenderedBenchMovePass& pass, int64_t frame,
                        juce::String& message, GLint* passProgram = nullptr, GLint* drawProgram = nullptr)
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
    if (!points.preRenderPoints(renderer, d.input, 1, renderedBenchPoints, pass, message))
        return false;
    if (passProgram != nullptr)
        gl.GetIntegerv(GL_CURRENT_PROGRAM, passProgram);
    points.update(*d.context);
    if (renderer.beginDraw(*renderer.getStandardResources()->getUniformColorShader(glm::vec4(1.0f)), nullptr))
    {
        points.render(renderer, graphics::GeometryType::points, 1);
        renderer.endDraw();
    }
    if (drawProgram != nullptr)
        gl.GetIntegerv(GL_CURRENT_PROGRAM, drawProgram);
    target.endRender(frame);
    d.gl->finish();
    return true;
}

void configureRenderedBenchTarget(RenderedBenchContext& d, kavel::FrameBufferRenderer& target)
{
    kavel::RenderingQuality quality;
    quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
    target.configure(quality, {renderedBenchWidth, renderedBenchHeight}, true, false);
    target.initialize(d.context.get(), nullptr, "rendered geometry bench", false);
}

void BM_RenderedGeometryThroughTheRenderer(benchmark::State& state)
{
    RenderedBenchContext& d = graphicsbench::getHost<RenderedBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    kavel::PointsRenderedGeometry points;
    RenderedBenchMovePass pass;
    {
        kavel::FrameBufferRenderer target;
        configureRenderedBenchTarget(d, target);
        int64_t frame = 1;
        for (auto _ : state)
        {
            juce::String message;
            if (!renderedBenchFrame(d, target, points, pass, frame++, message))
            {
                state.SkipWithError(message.toRawUTF8());
                break;
            }
        }
        if (points.geometryBufferNumVertices.getValue() != renderedBenchPoints)
            state.SkipWithError("the pass did not write every point");
    }
    points.releaseGraphicsResources(*d.context);
    state.counters["points/frame"] = renderedBenchPoints;
}

// The capture and the draw by hand: each frame the pass program captures the
// input's points into 72-byte records, the count written is read back, and
// the draw program draws the captured points into the target.
void runRawRenderedFrames(benchmark::State& state, graphicsbench::RawGLObjects& objects, GLuint pass, GLuint draw,
                          GLuint inputArray, std::initializer_list<graphicsbench::RawGLObjects::Attribute> recordLayout)
{
    graphics::GLFunctions& functions = objects.functions;
    const graphics::GLEntryPoints& gl = objects.gl;
    const GLuint records = objects.makeBuffer();
    gl.BindBuffer(GL_ARRAY_BUFFER, records);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr{72} * renderedBenchPoints, nullptr, GL_STREAM_DRAW);
    GLuint recordArray = 0;
    gl.GenVertexArrays(1, &recordArray);
    gl.BindVertexArray(recordArray);
    for (const auto& attribute : recordLayout)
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
        objects.makeColorTarget(renderedBenchWidth, renderedBenchHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)
            .framebuffer;
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_BLEND);
    GLuint64 written = 0;
    for (auto _ : state)
    {
        gl.Enable(GL_RASTERIZER_DISCARD);
        gl.UseProgram(pass);
        gl.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, feedback);
        functions.bindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, records);
        functions.beginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
        functions.beginTransformFeedback(GL_POINTS);
        gl.BindVertexArray(inputArray);
        gl.DrawArrays(GL_POINTS, 0, renderedBenchPoints);
        functions.endTransformFeedback();
        functions.endQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
        gl.BindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
        gl.Disable(GL_RASTERIZER_DISCARD);
        functions.getQueryObjectui64v(query, GL_QUERY_RESULT, &written);

        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, renderedBenchWidth, renderedBenchHeight);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.UseProgram(draw);
        gl.BindVertexArray(recordArray);
        functions.drawTransformFeedback(GL_POINTS, feedback);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    gl.BindVertexArray(0);
    gl.DeleteVertexArrays(1, &recordArray);
    functions.deleteTransformFeedbacks(1, &feedback);
    functions.deleteQueries(1, &query);
    if (written != renderedBenchPoints)
        state.SkipWithError("the pass did not write every point");
    state.counters["points/frame"] = renderedBenchPoints;
}

// The input points, interleaved: position, normal and texture coordinates.
std::vector<float> renderedBenchVertices()
{
    std::vector<float> vertices;
    for (int i = 0; i < renderedBenchPoints; ++i)
    {
        const glm::vec3 p = renderedBenchPosition(i);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f});
    }
    return vertices;
}

void BM_RenderedGeometryStraightToOpenGLWithTheRenderersPrograms(benchmark::State& state)
{
    RenderedBenchContext& d = graphicsbench::getHost<RenderedBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    // One frame through the renderer links the programs and leaves their
    // uniforms set; the renderer's own objects go with it.
    GLint pass = 0, draw = 0;
    {
        kavel::PointsRenderedGeometry points;
        RenderedBenchMovePass passShader;
        kavel::FrameBufferRenderer target;
        configureRenderedBenchTarget(d, target);
        juce::String message;
        const bool rendered = renderedBenchFrame(d, target, points, passShader, 1, message, &pass, &draw);
        points.releaseGraphicsResources(*d.context);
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
        state.SkipWithError("the renderer's pass and draw programs were not found");
        return;
    }
    graphicsbench::RawGLObjects objects(*d.gl);
    // At the locations of the renderer's shader interface.
    const std::vector<float> vertices = renderedBenchVertices();
    const GLuint inputArray = objects.makeVertexArray(vertices.data(), vertices.size() * sizeof(float), 32,
                                                      {{0, 3, 0}, {1, 3, 12}, {3, 2, 24}});
    runRawRenderedFrames(state, objects, static_cast<GLuint>(pass), static_cast<GLuint>(draw), inputArray,
                         {{0, 3, 0}, {3, 2, 12}, {2, 4, 20}, {1, 3, 36}, {7, 3, 48}, {8, 3, 60}});
}

void BM_RenderedGeometryStraightToOpenGLWithMinimalShaders(benchmark::State& state)
{
    RenderedBenchContext& d = graphicsbench::getHost<RenderedBenchContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    graphics::GLFunctions& functions = *d.gl;

    // The pass: positions through, moved in the geometry stage, all six
    // record fields captured interleaved.
    const GLuint pass = functions.createProgram();
    functions.attachShader(pass,
                           graphicsbench::compileShader(functions, GL_VERTEX_SHADER,
                                                        "#version 330 core\n"
                                                        "layout(location = 0) in vec3 position;\n"
                                                        "layout(location = 1) in vec3 normal;\n"
                                                        "layout(location = 3) in vec2 texCoord;\n"
                                                        "out vec3 vPosition; out vec2 vTexCoord; out vec3 vNormal;\n"
                                                        "void main() { vPosition = position;\n"
                                                        "  vTexCoord = texCoord; vNormal = normal; }\n"));
    functions.attachShader(pass, graphicsbench::compileShader(functions, GL_GEOMETRY_SHADER,
                                                              "#version 330 core\n"
                                                              "layout(points) in;\n"
                                                              "layout(points, max_vertices = 1) out;\n"
                                                              "in vec3 vPosition[]; in vec2 vTexCoord[];\n"
                                                              "in vec3 vNormal[];\n"
                                                              "out vec3 var_position; out vec2 var_texCoord;\n"
                                                              "out vec4 var_color; out vec3 var_normal;\n"
                                                              "out vec3 var_tangent; out vec3 var_bitangent;\n"
                                                              "void main() {\n"
                                                              "  var_position = vPosition[0] + vec3(1.0, 0.0, 0.0);\n"
                                                              "  var_texCoord = vTexCoord[0]; var_color = vec4(1.0);\n"
                                                              "  var_normal = vNormal[0];\n"
                                                              "  var_tangent = vec3(1.0, 0.0, 0.0);\n"
                                                              "  var_bitangent = vec3(0.0, 0.0, 1.0);\n"
                                                              "  EmitVertex(); }\n"));
    const char* captured[] = {"var_position", "var_texCoord", "var_color",
                              "var_normal",   "var_tangent",  "var_bitangent"};
    functions.transformFeedbackVaryings(pass, 6, captured, GL_INTERLEAVED_ATTRIBS);
    functions.linkProgram(pass);
    const GLuint draw = objects.makeProgram("#version 330 core\n"
                                            "layout(location = 0) in vec3 position;\n"
                                            "void main() { gl_Position = vec4(position.x * 2.0 - 1.0,\n"
                                            "  1.0 - position.y * 2.0, 0.0, 1.0); }\n",
                                            "#version 330 core\n"
                                            "out vec4 result;\n"
                                            "void main() { result = vec4(1.0); }\n");
    const std::vector<float> vertices = renderedBenchVertices();
    const GLuint inputArray = objects.makeVertexArray(vertices.data(), vertices.size() * sizeof(float), 32,
                                                      {{0, 3, 0}, {1, 3, 12}, {3, 2, 24}});
    runRawRenderedFrames(state, objects, pass, draw, inputArray, {{0, 3, 0}});
    functions.deleteProgram(pass);
}

BENCHMARK(BM_RenderedGeometryThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RenderedGeometryStraightToOpenGLWithTheRenderersPrograms)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_RenderedGeometryStraightToOpenGLWithMinimalShaders)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
} // namespace
