// One frame of 100 draws over a whole 256 x 256 float frame buffer whose
// fragment shader samples a random point of a 100,000-triangle mesh per
// fragment: through the generated program of the shader dialect, the mesh's
// members bound as buffer textures at each draw as a renderer binds them, and
// straight to OpenGL with buffer textures made by hand from the same arrays
// and a hand-written program doing the same reads, in the same run (run under
// xvfb-run). Both frames end with glFinish; the ratio of the two is what
// counts, the machine's load weighs on both alike. The dialect frame also
// counts the GPU buffers it made: the mesh's three, once, however many frames
// run (the tests show that an unchanged buffer is not uploaded again).

#include "GraphicsBenchHost.h"

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/FrameBufferParameters.h>
#include <graphics/GLBufferManager.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/GraphicsEnumerations.h>
#include <graphics/GraphicsLibrary.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/XlibThreads.h>

#include <qix/containers/Buffer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int sampleFrameSide = 256;
constexpr int sampleDrawsPerFrame = 100;
// 250 x 200 cells of two triangles.
constexpr uint32_t sampleGridColumns = 251;
constexpr uint32_t sampleGridRows = 201;

class GeometrySampleBenchVertex : public qix::Object
{
    QIX_CLASS(GeometrySampleBenchVertex, Object,
              .attributes = {{"shaderSourceCode",
                              "\"struct GeometrySampleBenchIn { vec2 position; vec4 color; };\n"
                              "struct GeometrySampleBenchOut { vec4 position; vec2 uv; };\n"
                              "struct GeometrySampleBenchVertex { GeometrySampleBenchOut "
                              "kglslMain(GeometrySampleBenchIn v) {\n"
                              "  GeometrySampleBenchOut o; o.position = vec4(v.position, 0.0, 1.0);\n"
                              "  o.uv = v.position * 0.5 + 0.5; return o; } };\n\""}})
};

class GeometrySampleBenchStage : public qix::Object
{
public:
    qix::WeakPointer<kavel::Geometry> geometry;

    QIX_CLASS(GeometrySampleBenchStage, Object,
              .attributes = {{"shaderSourceCode",
                              "\"#include \\\"GeometrySampleBenchVertex.kglsl\\\"\n"
                              "#include \\\"Geometry.kglsl\\\"\n"
                              "#include \\\"ColorFragmentOutputAttributes.kglsl\\\"\n"
                              "struct GeometrySampleBenchStage { Geometry geometry;\n"
                              "  ColorFragmentOutputAttributes kglslMain(GeometrySampleBenchOut v) {\n"
                              "    vec3 p; vec3 n; vec3 t; vec3 b; vec2 uv; vec4 c;\n"
                              "    geometry.samplePosition(v.uv.x * 1000.0 + v.uv.y, p, n, t, b, uv, c);\n"
                              "    ColorFragmentOutputAttributes o; o.color0 = vec4(p + n, uv.x);\n"
                              "    return o; } };\n\""}},
              .members = {{QIX_MEMBER(geometry)}})
};

class GeometrySampleBenchLibrary : public qix::Library
{
public:
    GeometrySampleBenchLibrary()
    {
        declare<GeometrySampleBenchVertex>();
        declare<GeometrySampleBenchStage>();
    }
    juce::String getName() const override { return "GeometrySampleBench"; }
};

struct GeometrySampleContext : graphicsbench::GraphicsBenchHost
{
    GeometrySampleContext() : GraphicsBenchHost(new GeometrySampleBenchLibrary())
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        mesh = new kavel::OwnedBufferArrayGeometry();
        const uint32_t first = mesh->addVertexGrid({1, 0, 0}, {0, 0, 1}, {0, 0}, {1, 1}, sampleGridColumns,
                                                   sampleGridRows, {-0.5f, 0, -0.5f}, false);
        mesh->addGridPrimitives(sampleGridColumns, sampleGridRows, first, 0, 0.0, 1.0, 0.0, 1.0, false);
        mesh->update(*context);
        stage.geometry.set(mesh.get(), false);

        parameters = std::make_unique<graphics::FrameBufferParameters>(sampleFrameSide, sampleFrameSide);
        parameters->addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                         graphics::PixelComponents::colorWithAlpha, graphics::PixelType::hdr32Bits,
                                         true, true, 0);
    }

    ~GeometrySampleContext()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        mesh->releaseGraphicsResources(*context);
        stage.geometry.set(nullptr, false);
        mesh = nullptr;
    }

    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh;
    GeometrySampleBenchVertex vertex;
    GeometrySampleBenchStage stage;
    std::unique_ptr<graphics::FrameBufferParameters> parameters;
};

void BM_GeometrySampleFrameThroughTheDialect(benchmark::State& state)
{
    GeometrySampleContext& d = graphicsbench::getHost<GeometrySampleContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    uint64_t frame = 1;
    const size_t buffersBefore = d.context->getBufferManager().getNumBuffers();
    for (auto _ : state)
    {
        d.context->beginFrame({}, frame);
        graphics::GLFrameBuffer* target = d.context->createManagedFrameBuffer(*d.parameters, nullptr, "frame");
        target->bind();
        d.context->resetRenderState();
        d.context->clearColorBuffer({0.0f, 0.0f, 0.0f, 1.0f});
        for (int draw = 0; draw < sampleDrawsPerFrame; ++draw)
        {
            bool changed = false;
            if (!d.context->bindShaderProgram(&d.vertex, nullptr, &d.stage, nullptr, nullptr, changed))
            {
                state.SkipWithError("the dialect program could not be bound");
                break;
            }
            d.context->drawArrays(&d.arrays, graphics::PrimitiveType::triangles, 0, 6);
        }
        target->unbind();
        d.context->releaseManagedFrameBuffer(target);
        d.gl->finish();
        ++frame;
    }
    state.counters["draws/frame"] = sampleDrawsPerFrame;
    state.counters["GPU buffers made"] =
        static_cast<double>(d.context->getBufferManager().getNumBuffers() - buffersBefore);
}

void BM_GeometrySampleFrameStraightToOpenGL(benchmark::State& state)
{
    GeometrySampleContext& d = graphicsbench::getHost<GeometrySampleContext>();
    const auto scope = graphicsbench::enterContext(state, d);
    if (scope == nullptr)
        return;
    graphicsbench::RawGLObjects objects(*d.gl);
    const graphics::GLEntryPoints& gl = objects.gl;
    // The same sampling as the mesh's source: hash-based weights and triangle.
    const GLuint program = objects.makeProgram(
        "#version 330 core\n"
        "layout(location = 0) in vec2 position;\n"
        "out vec2 uv;\n"
        "void main() { uv = position * 0.5 + 0.5;\n"
        "  gl_Position = vec4(position, 0.0, 1.0); }\n",
        "#version 330 core\n"
        "uniform samplerBuffer positions; uniform samplerBuffer texCoords;\n"
        "uniform usamplerBuffer samplingTriangles;\n"
        "in vec2 uv; out vec4 color;\n"
        "uint hash(uint x) { x += x << 10u; x ^= x >> 6u; x += x << 3u; x ^= x >> 11u; x += x << 15u;\n"
        "  return x; }\n"
        "float random2(vec2 v) { uvec2 u = floatBitsToUint(v); uint m = hash(u.x ^ hash(u.y));\n"
        "  return uintBitsToFloat((m & 0x007FFFFFu) | 0x3F800000u) - 1.0; }\n"
        "void main() {\n"
        "  float seed = uv.x * 1000.0 + uv.y;\n"
        "  vec3 p = vec3(0.0); vec3 n = vec3(0.0); vec2 t = vec2(0.0);\n"
        "  int count = textureSize(samplingTriangles) / 3;\n"
        "  if (count > 0) {\n"
        "    float s = sqrt(random2(vec2(seed, 1.0))); float r2 = random2(vec2(seed, 2.0));\n"
        "    float kA = 1.0 - s; float kB = s * (1.0 - r2); float kC = s * r2;\n"
        "    int i = min(count - 1, int(random2(vec2(seed, 3.0)) * float(count)));\n"
        "    int a = int(texelFetch(samplingTriangles, 3 * i).r);\n"
        "    int b = int(texelFetch(samplingTriangles, 3 * i + 1).r);\n"
        "    int c = int(texelFetch(samplingTriangles, 3 * i + 2).r);\n"
        "    vec3 pA = texelFetch(positions, a).xyz; vec3 pB = texelFetch(positions, b).xyz;\n"
        "    vec3 pC = texelFetch(positions, c).xyz;\n"
        "    p = pA * kA + pB * kB + pC * kC;\n"
        "    t = texelFetch(texCoords, a).xy * kA + texelFetch(texCoords, b).xy * kB\n"
        "        + texelFetch(texCoords, c).xy * kC;\n"
        "    n = normalize(cross(pB - pA, pC - pA));\n"
        "  }\n"
        "  color = vec4(p + n, t.x); }\n");

    // Buffer textures made by hand from the mesh's arrays.
    const qix::Buffer* sources[3] = {d.mesh->positions.get(), d.mesh->texCoords.get(), &d.mesh->samplingTriangles};
    const GLenum formats[3] = {GL_RGB32F, GL_RG32F, GL_R32UI};
    const char* names[3] = {"positions", "texCoords", "samplingTriangles"};
    GLuint buffers[3] = {0, 0, 0}, textures[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
    {
        buffers[i] = objects.makeBuffer();
        textures[i] = objects.makeTexture();
        gl.BindBuffer(GL_TEXTURE_BUFFER, buffers[i]);
        gl.BufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(sources[i]->getDataSize()), sources[i]->beginRead(),
                      GL_STATIC_DRAW);
        sources[i]->endRead();
        gl.BindTexture(GL_TEXTURE_BUFFER, textures[i]);
        gl.TexBuffer(GL_TEXTURE_BUFFER, formats[i], buffers[i]);
    }
    gl.BindBuffer(GL_TEXTURE_BUFFER, 0);

    const GLuint framebuffer =
        objects.makeColorTarget(sampleFrameSide, sampleFrameSide, GL_RGBA32F, GL_RGBA, GL_FLOAT).framebuffer;
    const GLuint array = objects.makeVertexArray(d.quad->getData(), d.quad->getDataSize(), 24, {{0, 2, 0}});
    for (auto _ : state)
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, sampleFrameSide, sampleFrameSide);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        for (int draw = 0; draw < sampleDrawsPerFrame; ++draw)
        {
            // What each draw of a renderer sets again: program, sampler
            // units and their buffer textures.
            gl.UseProgram(program);
            for (int i = 0; i < 3; ++i)
            {
                gl.Uniform1i(gl.GetUniformLocation(program, names[i]), i);
                gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
                gl.BindTexture(GL_TEXTURE_BUFFER, textures[i]);
            }
            gl.BindVertexArray(array);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    state.counters["draws/frame"] = sampleDrawsPerFrame;
}

BENCHMARK(BM_GeometrySampleFrameThroughTheDialect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GeometrySampleFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
