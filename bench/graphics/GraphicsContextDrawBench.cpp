// One frame of many buffer-array draws into a frame buffer, through the
// graphics context (state cache, frame-buffer pool, buffer managers,
// per-context vertex arrays) and straight to OpenGL with the same work
// prepared by hand, leaving OpenGL in the same state (run under xvfb-run).
// The frame ends with glFinish in both, since what the player pays is the
// whole frame. Frames of 256, 1,024 and 4,096 draws, eight per buffer array,
// each size through the context and then straight, so that the ratio of the
// two is taken on the same machine load; the CPU column is the calling
// thread's time, which is where the context's own cost shows.

#include "common/SharedLibraries.h"

#include <graphics/FrameBufferParameters.h>
#include <graphics/GLFrameBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/GraphicsLibrary.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/XlibThreads.h>

#include <qix/containers/Buffer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace graphics;

constexpr int drawsPerArray = 8;
constexpr int maximumDraws = 4096;
constexpr int arrayCount = maximumDraws / drawsPerArray;
constexpr int frameSize = 128;

GLuint compile(GLFunctions& gl, GLenum kind, const char* source)
{
    const GLuint shader = gl.createShader(kind);
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    return shader;
}

struct DrawContext
{
    DrawContext()
    {
        geometries.reserve(arrayCount);
        platform::initializeXlibThreads();
        // The program's other hosts may have declared them already.
        benchlibraries::declareTopLibraryOnce("Graphics", createGraphicsLibrary);
        system = std::make_unique<GLXGraphicsSystem>(&configuration, false);
        window.reset(system->createWindow());
        window->configuration.bounds.size.width.setValue(16, false);
        window->configuration.bounds.size.height.setValue(16, false);
        qix::ExecutionContext messages;
        if (!window->create(messages))
            return;
        NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        if (!scope.isMadeCurrent())
            return;
        ShaderInterface interface;
        interface.vertexAttributes = {{"position", 0, {0, 0, 0, 1}}, {"color", 1, {1, 1, 1, 1}}};
        context = std::make_unique<GLGraphicsContext>(system.get(), &configuration, interface);
        if (!context->initialize(messages))
        {
            context.reset();
            return;
        }
        gl = context->getCurrentFunctions();
        program = gl->createProgram();
        gl->attachShader(program, compile(*gl, GL_VERTEX_SHADER,
                                          "#version 330 core\n"
                                          "layout(location = 0) in vec2 position;\n"
                                          "layout(location = 1) in vec4 color;\n"
                                          "out vec4 c;\n"
                                          "void main() { c = color; gl_Position = vec4(position, 0.0, 1.0); }\n"));
        gl->attachShader(program, compile(*gl, GL_FRAGMENT_SHADER,
                                          "#version 330 core\n"
                                          "in vec4 c; out vec4 o;\n"
                                          "void main() { o = c; }\n"));
        gl->linkProgram(program);

        parameters = std::make_unique<FrameBufferParameters>(frameSize, frameSize);
        parameters->addColorRenderTarget(RenderTargetType::pixel2dBuffer, PixelComponents::colorWithAlpha,
                                         PixelType::clamped8Bits, true, true, 0);
        for (int i = 0; i < arrayCount; ++i)
        {
            auto geometry = std::make_unique<Geometry>();
            const float x = -1.0f + 2.0f * static_cast<float>(i % 32) / 32;
            const float w = 2.0f / 32;
            const float corners[3][2] = {{x, -1.0f}, {x + w, -1.0f}, {x, 1.0f}};
            for (const auto& corner : corners)
            {
                for (float v : {corner[0], corner[1], 1.0f, 0.5f, 0.0f, 1.0f})
                    geometry->values->append(v);
            }
            // Interleaved as the raw frame's vertex arrays read them.
            qix::BufferLayout position(2, qix::BufferComponentType::float32, 0, 24);
            position.setName("position", false);
            qix::BufferLayout color(4, qix::BufferComponentType::float32, 8, 24);
            color.setName("color", false);
            geometry->arrays.addBuffer(position, false);
            geometry->arrays.addBuffer(color, false);
            // The entries share the buffer with the geometry, which
            // counts its own reference to it.
            if (!geometry->arrays.setBuffer(geometry->values.get()))
            {
                context.reset();
                return;
            }
            geometries.push_back(std::move(geometry));
        }
    }

    ~DrawContext()
    {
        if (context == nullptr)
            return;
        NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        gl->useProgram(0);
        gl->deleteProgram(program);
        for (auto& geometry : geometries)
            context->releaseBufferArray(&geometry->arrays);
        context.reset();
        geometries.clear();
    }

    struct Geometry
    {
        qix::Ref<qix::Float32Buffer> values{new qix::Float32Buffer()};
        qix::BufferArray arrays;
    };

    GraphicsContextConfiguration configuration;
    std::unique_ptr<GLXGraphicsSystem> system;
    std::unique_ptr<X11GraphicsWindow> window;
    std::unique_ptr<GLGraphicsContext> context;
    std::unique_ptr<FrameBufferParameters> parameters;
    std::vector<std::unique_ptr<Geometry>> geometries;
    GLFunctions* gl = nullptr;
    GLuint program = 0;
};

DrawContext& getDrawContext()
{
    // Made on first use, after the libraries it registers, so that it goes
    // at exit before them.
    static DrawContext context;
    return context;
}

void BM_FrameThroughTheGraphicsContext(benchmark::State& state)
{
    DrawContext& d = getDrawContext();
    if (d.context == nullptr)
    {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    NativeGraphicsContextScope scope(d.system->getNativeContextManager(), d.window->getNativeContext());
    const auto arrays = static_cast<size_t>(state.range(0) / drawsPerArray);
    uint64_t frame = 1;
    for (auto _ : state)
    {
        d.context->beginFrame({}, frame++);
        GLFrameBuffer* target = d.context->createManagedFrameBuffer(*d.parameters, nullptr, "frame");
        target->bind();
        d.context->resetRenderState();
        d.context->clearColorBuffer({0.0f, 0.0f, 0.0f, 1.0f});
        d.gl->useProgram(d.program);
        for (int pass = 0; pass < drawsPerArray; ++pass)
            for (size_t i = 0; i < arrays; ++i)
            {
                d.context->setDepthTest(false, false);
                d.context->setBlending(BlendingEquation::add, BlendingEquation::add, BlendingFactor::one,
                                       BlendingFactor::oneMinusSourceAlpha, BlendingFactor::one,
                                       BlendingFactor::oneMinusSourceAlpha);
                d.context->drawArrays(&d.geometries[i]->arrays, PrimitiveType::triangles, 0, 3);
            }
        d.context->disableBlending();
        target->unbind();
        d.context->releaseManagedFrameBuffer(target);
        d.gl->finish();
    }
    state.counters["draws/frame"] = static_cast<double>(state.range(0));
}

void BM_FrameStraightToOpenGL(benchmark::State& state)
{
    DrawContext& d = getDrawContext();
    if (d.context == nullptr)
    {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    NativeGraphicsContextScope scope(d.system->getNativeContextManager(), d.window->getNativeContext());
    const GLEntryPoints& gl = d.gl->getEntryPoints();
    // The same objects made by hand: a texture, a frame buffer object and a
    // vertex array per buffer array over its own buffer.
    GLuint texture = 0, framebuffer = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frameSize, frameSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    std::vector<GLuint> arrays(static_cast<size_t>(state.range(0) / drawsPerArray)), buffers(arrays.size());
    gl.GenVertexArrays(static_cast<GLsizei>(arrays.size()), arrays.data());
    gl.GenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    for (size_t i = 0; i < arrays.size(); ++i)
    {
        gl.BindVertexArray(arrays[i]);
        gl.BindBuffer(GL_ARRAY_BUFFER, buffers[i]);
        const auto& values = *d.geometries[i]->values;
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(values.getDataSize()), values.getData(),
                      GL_DYNAMIC_DRAW);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 24, nullptr);
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(8));
    }
    gl.BindVertexArray(0);
    for (auto _ : state)
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.Viewport(0, 0, frameSize, frameSize);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.UseProgram(d.program);
        // The state the context's frame-start reset and setters leave:
        // primitive restart on, depth test on with an always-passing
        // function and no depth writes, blending on.
        gl.Enable(GL_PRIMITIVE_RESTART);
        gl.PrimitiveRestartIndex(0xFFFFFFFFu);
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_ALWAYS);
        gl.DepthMask(GL_FALSE);
        gl.Enable(GL_BLEND);
        gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (int pass = 0; pass < drawsPerArray; ++pass)
            for (GLuint array : arrays)
            {
                gl.BindVertexArray(array);
                gl.DrawArrays(GL_TRIANGLES, 0, 3);
            }
        gl.Disable(GL_BLEND);
        gl.Disable(GL_DEPTH_TEST);
        gl.DepthMask(GL_TRUE);
        gl.Disable(GL_PRIMITIVE_RESTART);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.Finish();
    }
    gl.BindVertexArray(0);
    gl.DeleteVertexArrays(static_cast<GLsizei>(arrays.size()), arrays.data());
    gl.DeleteBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    gl.DeleteFramebuffers(1, &framebuffer);
    gl.DeleteTextures(1, &texture);
    d.gl->resetStateCache();
    state.counters["draws/frame"] = static_cast<double>(state.range(0));
}

// Each size through the context, then straight, one after the other.
BENCHMARK(BM_FrameThroughTheGraphicsContext)->Arg(256)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FrameStraightToOpenGL)->Arg(256)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FrameThroughTheGraphicsContext)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FrameStraightToOpenGL)->Arg(1024)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FrameThroughTheGraphicsContext)->Arg(maximumDraws)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FrameStraightToOpenGL)->Arg(maximumDraws)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
