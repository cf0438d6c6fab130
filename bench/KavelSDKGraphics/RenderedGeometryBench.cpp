// 100,000 points computed on the graphics card and drawn, once a frame: a
// pass shader moves each point by (1, 0, 0) into a transform-feedback
// capture of 72-byte records, the count written is read back, and the
// captured points are drawn into a 1920 x 1080 target. Through a rendered
// geometry (preRenderPoints, update, render on the concrete renderer) and by
// hand in OpenGL with the same stages (glBeginTransformFeedback,
// glDrawTransformFeedback), in the same run (run under xvfb-run). Every frame
// ends with glFinish; the ratio within one run is what counts.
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

struct RenderedBenchContext : graphicsbench::GraphicsBenchHost
{
    RenderedBenchContext()
        : GraphicsBenchHost(new RenderedBenchLibrary(), kavel::createRenderingShaderInterface()),
          program("rendered geometry bench")
    {
        if (context == nullptr)
            return;
        program.addService(&service);
        service.setServiceThreadToCurrent();
        service.standardResources.set(new kavel::GraphicsStandardResources(), false);
        input.addPrimitive("points", graphics::PrimitiveType::points, renderedBenchPoints);
        for (int i = 0; i < renderedBenchPoints; ++i)
            input.addIndex(input.addVertex(renderedBenchPosition(i), {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f}));
    }

    ~RenderedBenchContext()
    {
        if (context != nullptr)
        {
            graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
            input.releaseGraphicsResources(*context);
            service.standardResources.get()->releaseTechniques(*context);
        }
        service.standardResources.set(nullptr, false);
        program.removeService(&service);
    }

    qix::Program program;
    RenderedBenchService service;
    kavel::OwnedBufferArrayGeometry input;
};

void BM_RenderedGeometryThroughTheRenderer(benchmark::State& state)
{
    RenderedBenchContext& d = graphicsbench::getHost<RenderedBenchContext>();
    if (d.context == nullptr)
    {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    graphics::NativeGraphicsContextScope scope(d.system->getNativeContextManager(), d.window->getNativeContext());
    kavel::PointsRenderedGeometry points;
    RenderedBenchMovePass pass;
    {
        kavel::FrameBufferRenderer target;
        kavel::RenderingQuality quality;
        quality.pixelType.setValue(graphics::PixelType::clamped8Bits);
        target.configure(quality, {renderedBenchWidth, renderedBenchHeight}, true, false);
        target.initialize(d.context.get(), nullptr, "rendered geometry bench", false);
        int64_t frame = 1;
        uint64_t written = 0;
        for (auto _ : state)
        {
            d.context->beginFrame({}, static_cast<uint64_t>(frame));
            if (!target.bindFrameBuffer())
            {
                state.SkipWithError("no frame buffer");
                break;
            }
            d.context->resetRenderState();
            target.beginRender({0.0f, 0.0f, 0.0f, 0.0f}, false);
            kavel::ConcreteGraphicsRenderer& renderer = *target.renderer;
            juce::String message;
            if (!points.preRenderPoints(renderer, d.input, 1, renderedBenchPoints, pass, message))
            {
                state.SkipWithError(message.toRawUTF8());
                break;
            }
            points.update(*d.context);
            written = static_cast<uint64_t>(points.geometryBufferNumVertices.getValue());
            if (renderer.beginDraw(*renderer.getStandardResources()->getUniformColorShader(glm::vec4(1.0f)), nullptr))
            {
                points.render(renderer, graphics::GeometryType::points, 1);
                renderer.endDraw();
            }
            target.endRender(frame++);
            d.gl->finish();
        }
        if (written != renderedBenchPoints)
            state.SkipWithError("the pass did not write every point");
    }
    points.releaseGraphicsResources(*d.context);
    state.counters["points/frame"] = renderedBenchPoints;
}

void BM_RenderedGeometryStraightToOpenGL(benchmark::State& state)
{
    RenderedBenchContext& d = graphicsbench::getHost<RenderedBenchContext>();
    if (d.context == nullptr)
    {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    graphics::NativeGraphicsContextScope scope(d.system->getNativeContextManager(), d.window->getNativeContext());
    graphicsbench::RawGLObjects objects(*d.gl);
    graphics::GLFunctions& functions = *d.gl;
    const graphics::GLEntryPoints& gl = objects.gl;

    // The pass: positions through, moved in the geometry stage, all six
    // record fields captured interleaved.
    const GLuint pass = functions.createProgram();
    functions.attachShader(pass,
                           graphicsbench::compileShader(functions, GL_VERTEX_SHADER,
                                                        "#version 330 core\n"
                                                        "layout(location = 0) in vec3 position;\n"
                                                        "layout(location = 1) in vec2 texCoord;\n"
                                                        "layout(location = 3) in vec3 normal;\n"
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

    std::vector<float> vertices;
    for (int i = 0; i < renderedBenchPoints; ++i)
    {
        const glm::vec3 p = renderedBenchPosition(i);
        vertices.insert(vertices.end(), {p.x, p.y, p.z, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f});
    }
    const GLuint inputArray = objects.makeVertexArray(vertices.data(), vertices.size() * sizeof(float), 32,
                                                      {{0, 3, 0}, {1, 2, 12}, {3, 3, 20}});
    const GLuint records = objects.makeBuffer();
    gl.BindBuffer(GL_ARRAY_BUFFER, records);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr{72} * renderedBenchPoints, nullptr, GL_STREAM_DRAW);
    GLuint recordArray = 0;
    gl.GenVertexArrays(1, &recordArray);
    gl.BindVertexArray(recordArray);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 72, nullptr);
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    GLuint feedback = 0, query = 0;
    functions.genTransformFeedbacks(1, &feedback);
    functions.genQueries(1, &query);
    const GLuint framebuffer =
        objects.makeColorTarget(renderedBenchWidth, renderedBenchHeight, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE)
            .framebuffer;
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
    functions.deleteProgram(pass);
    if (written != renderedBenchPoints)
        state.SkipWithError("the pass did not write every point");
    state.counters["points/frame"] = renderedBenchPoints;
}

BENCHMARK(BM_RenderedGeometryThroughTheRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RenderedGeometryStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
