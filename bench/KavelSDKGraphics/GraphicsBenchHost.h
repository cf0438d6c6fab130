#pragma once

// What the SDK's GPU benchmarks draw with: the SDK's libraries and the
// benchmark's own classes, a small hidden window with an OpenGL context of the
// standard shader interface, and a quad covering the frame (position and
// colour) in a buffer array. Without a display or a context, `context` is none
// and the benchmarks skip.

#include "common/SharedLibraries.h"

#include <KavelSDK/Engine/RenderingShaderInterface.h>
#include <KavelSDK/Graphics/GraphicsStandardResources.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/GraphicsLibrary.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/Allocator.h>
#include <platform/XlibThreads.h>

#include <qix/containers/Buffer.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/runtime/Program.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace graphicsbench
{
inline GLuint compileShader(graphics::GLFunctions& gl, GLenum kind, const char* source)
{
    const GLuint shader = gl.createShader(kind);
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    return shader;
}

// Makes the host's context current until the answer goes; without a context
// (no display), skips the benchmark and answers none.
template <class Host>
std::unique_ptr<graphics::NativeGraphicsContextScope> enterContext(benchmark::State& state, Host& host)
{
    if (host.context == nullptr)
    {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return nullptr;
    }
    return std::make_unique<graphics::NativeGraphicsContextScope>(host.system->getNativeContextManager(),
                                                                  host.window->getNativeContext());
}

// Whether the program linked; if not, skips the benchmark: a program that
// does not link would draw nothing, and fast.
inline bool isLinked(benchmark::State& state, const graphics::GLEntryPoints& gl, GLuint program)
{
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        state.SkipWithError("the hand-written program does not link");
    return linked == GL_TRUE;
}

// Whether the frame drawn by hand shows the other side's bytes: each within
// one step of rounding, but for at most the share given, which may differ by
// any amount. The figures go into the run's counters; otherwise the run is
// skipped with a message naming the other side (for example "the preview's").
inline bool framesAgree(benchmark::State& state, const std::vector<uint8_t>& byTheOther,
                        const std::vector<uint8_t>& byHand, double allowedShare, const std::string& other)
{
    if (byTheOther.size() != byHand.size() || byHand.empty())
    {
        state.SkipWithError((other + " frame could not be drawn").c_str());
        return false;
    }
    int largest = 0;
    size_t differing = 0;
    for (size_t i = 0; i < byHand.size(); ++i)
    {
        const int difference = std::abs(static_cast<int>(byHand[i]) - static_cast<int>(byTheOther[i]));
        largest = std::max(largest, difference);
        differing += difference > 1 ? 1 : 0;
    }
    const double share = static_cast<double>(differing) / static_cast<double>(byHand.size());
    state.counters["largest difference"] = largest;
    state.counters["share differing"] = share;
    if (share > allowedShare)
    {
        state.SkipWithError(("the hand-written frame differs from " + other + " by up to " + std::to_string(largest)
                             + " in " + std::to_string(differing) + " values")
                                .c_str());
        return false;
    }
    return true;
}

// The benchmark's host, made on first use (after the libraries it registers,
// which static initialisation declares) and kept for the whole run.
template <class Host>
Host& getHost()
{
    static Host host;
    return host;
}

// The start of a raw frame: the target bound over its whole size and
// cleared to transparent black, blending left off.
inline void beginClearedFrame(const graphics::GLEntryPoints& gl, GLuint framebuffer, int width, int height)
{
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.Viewport(0, 0, width, height);
    gl.Disable(GL_BLEND);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
}

// A cleared frame, then source-over blending with the colour's source factor
// given (GL_ONE for premultiplied colours, GL_SRC_ALPHA for straight ones)
// and the alpha's premultiplied.
inline void beginBlendedFrame(const graphics::GLEntryPoints& gl, GLuint framebuffer, int width, int height,
                              GLenum colorSourceFactor)
{
    beginClearedFrame(gl, framebuffer, width, height);
    gl.Enable(GL_BLEND);
    gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    gl.BlendFuncSeparate(colorSourceFactor, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// What the raw OpenGL side of a benchmark makes by hand: a program of two
// stages, colour targets (a texture and its frame buffer), vertex arrays over
// one buffer each, and further textures, buffers and samplers. When it goes,
// the bindings a frame leaves are undone, everything is deleted, and the
// graphics context forgets the state it had cached.
class RawGLObjects
{
public:
    // A colour target: rendered into through the frame buffer.
    struct Target
    {
        GLuint texture = 0;
        GLuint framebuffer = 0;
    };
    // An attribute of float components, at a byte offset in each vertex.
    struct Attribute
    {
        GLuint location;
        GLint components;
        size_t offset;
    };

    explicit RawGLObjects(graphics::GLFunctions& functions) : functions(functions), gl(functions.getEntryPoints()) {}

    ~RawGLObjects()
    {
        gl.BindVertexArray(0);
        if (!samplers.empty())
            gl.BindSampler(0, 0);
        gl.UseProgram(0);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.Disable(GL_BLEND);
        for (GLuint sampler : samplers)
            gl.DeleteSamplers(1, &sampler);
        for (GLuint array : arrays)
            gl.DeleteVertexArrays(1, &array);
        for (GLuint buffer : buffers)
            gl.DeleteBuffers(1, &buffer);
        for (GLuint framebuffer : framebuffers)
            gl.DeleteFramebuffers(1, &framebuffer);
        for (GLuint texture : textures)
            gl.DeleteTextures(1, &texture);
        for (GLuint program : programs)
            gl.DeleteProgram(program);
        functions.resetStateCache();
    }

    RawGLObjects(const RawGLObjects&) = delete;
    RawGLObjects& operator=(const RawGLObjects&) = delete;

    // Compiled and linked; whether it linked is the caller's to ask.
    GLuint makeProgram(const char* vertexSource, const char* fragmentSource)
    {
        const GLuint program = functions.createProgram();
        programs.push_back(program);
        functions.attachShader(program, compileShader(functions, GL_VERTEX_SHADER, vertexSource));
        functions.attachShader(program, compileShader(functions, GL_FRAGMENT_SHADER, fragmentSource));
        functions.linkProgram(program);
        return program;
    }

    // Of width x height texels of the format; the default frame buffer is
    // bound again after.
    Target makeColorTarget(int width, int height, GLint internalFormat, GLenum format, GLenum type)
    {
        Target target;
        target.texture = makeTexture();
        gl.BindTexture(GL_TEXTURE_2D, target.texture);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
        gl.GenFramebuffers(1, &target.framebuffer);
        framebuffers.push_back(target.framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        return target;
    }

    // Over a buffer holding a copy of the vertices, stride bytes each.
    GLuint makeVertexArray(const void* vertices, size_t bytes, GLsizei stride, std::initializer_list<Attribute> layout)
    {
        GLuint array = 0;
        gl.GenVertexArrays(1, &array);
        arrays.push_back(array);
        const GLuint buffer = makeBuffer();
        gl.BindVertexArray(array);
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STATIC_DRAW);
        for (const Attribute& attribute : layout)
        {
            gl.EnableVertexAttribArray(attribute.location);
            gl.VertexAttribPointer(attribute.location, attribute.components, GL_FLOAT, GL_FALSE, stride,
                                   reinterpret_cast<const void*>(attribute.offset));
        }
        gl.BindVertexArray(0);
        return array;
    }

    GLuint makeTexture()
    {
        GLuint texture = 0;
        gl.GenTextures(1, &texture);
        textures.push_back(texture);
        return texture;
    }

    GLuint makeBuffer()
    {
        GLuint buffer = 0;
        gl.GenBuffers(1, &buffer);
        buffers.push_back(buffer);
        return buffer;
    }

    GLuint makeSampler()
    {
        GLuint sampler = 0;
        gl.GenSamplers(1, &sampler);
        samplers.push_back(sampler);
        return sampler;
    }

    // Linear filtering, coordinates clamped to the edge.
    GLuint makeLinearClampSampler()
    {
        const GLuint sampler = makeSampler();
        gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return sampler;
    }

    graphics::GLFunctions& functions;
    const graphics::GLEntryPoints& gl;

private:
    std::vector<GLuint> programs, textures, framebuffers, arrays, buffers, samplers;
};

class GraphicsBenchHost
{
public:
    // The attributes the frame quad feeds: its position and colour.
    static graphics::ShaderInterface quadShaderInterface()
    {
        graphics::ShaderInterface interface;
        interface.vertexAttributes = {{"position", 0, {0, 0, 0, 1}}, {"color", 1, {1, 1, 1, 1}}};
        interface.commonSourceName = "Common.kglsl";
        return interface;
    }

    // Takes the library of the benchmark's classes.
    explicit GraphicsBenchHost(qix::Library* benchLibrary,
                               const graphics::ShaderInterface& interface = quadShaderInterface())
    {
        platform::initializeXlibThreads();
        // As the player: memory freed in a frame stays for the next ones.
        platform::keepFreedMemoryForFrames();
        // One program may hold several hosts, and hosts of its other
        // benchmarks: the shared libraries are declared once.
        qix::TopLevelLibrary& top = benchlibraries::declareSdkLibrariesOnce();
        top.addSubLibrary(benchLibrary);
        system = std::make_unique<graphics::GLXGraphicsSystem>(&configuration, false);
        window.reset(system->createWindow());
        window->configuration.bounds.size.width.setValue(16, false);
        window->configuration.bounds.size.height.setValue(16, false);
        if (!window->create(messages))
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        if (!scope.isMadeCurrent())
            return;
        context = std::make_unique<graphics::GLGraphicsContext>(system.get(), &configuration, interface);
        if (!context->initialize(messages))
        {
            context.reset();
            return;
        }
        gl = context->getCurrentFunctions();

        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
            for (float v : {corner[0], corner[1], 1.0f, 1.0f, 1.0f, 1.0f})
                quad->append(v);
        qix::BufferLayout position(2, qix::BufferComponentType::float32, 0, 24);
        position.setName("position", false);
        qix::BufferLayout color(4, qix::BufferComponentType::float32, 8, 24);
        color.setName("color", false);
        arrays.addBuffer(position, false);
        arrays.addBuffer(color, false);
        if (!arrays.setBuffer(quad.get()))
            context.reset();
    }

    // What a benchmark made with the context is released by its own
    // destructor first.
    ~GraphicsBenchHost()
    {
        if (context == nullptr)
            return;
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        context->releaseBufferArray(&arrays);
        context->releaseBuffer(quad.get());
        context.reset();
    }

    GraphicsBenchHost(const GraphicsBenchHost&) = delete;
    GraphicsBenchHost& operator=(const GraphicsBenchHost&) = delete;

    qix::ExecutionContext messages;
    graphics::GraphicsContextConfiguration configuration;
    std::unique_ptr<graphics::GLXGraphicsSystem> system;
    std::unique_ptr<graphics::X11GraphicsWindow> window;
    std::unique_ptr<graphics::GLGraphicsContext> context;
    graphics::GLFunctions* gl = nullptr;
    qix::Ref<qix::Float32Buffer> quad{new qix::Float32Buffer()};
    qix::BufferArray arrays;
};

// A host on the renderer's shader interface whose program runs the
// benchmark's rendering service (a class of the benchmark's library with a
// `standardResources` member) on the calling thread, holding the standard
// resources as the engine's service does.
template <class Service>
struct RenderingBenchHost : GraphicsBenchHost
{
    RenderingBenchHost(qix::Library* benchLibrary, const juce::String& programName)
        : GraphicsBenchHost(benchLibrary, kavel::createRenderingShaderInterface()), program(programName)
    {
        if (context == nullptr)
            return;
        program.addService(&service);
        service.setServiceThreadToCurrent();
        service.standardResources.set(new kavel::GraphicsStandardResources(), false);
    }

    ~RenderingBenchHost()
    {
        if (context != nullptr)
        {
            graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
            service.standardResources.get()->releaseTechniques(*context);
        }
        service.standardResources.set(nullptr, false);
        program.removeService(&service);
    }

    qix::Program program;
    Service service;
};
} // namespace graphicsbench
