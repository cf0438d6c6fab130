#pragma once

// What the SDK's GPU benchmarks draw with: the SDK's libraries and the
// benchmark's own classes, a small hidden window with an OpenGL context of the
// standard shader interface, and a quad covering the frame (position and
// colour) in a buffer array. Without a display or a context, `context` is none
// and the benchmarks skip.

#include <KavelSDK/KavelSDKLibrary.h>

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
#include <qix/runtime/CoreLibrary.h>

#include <memory>

namespace graphicsbench
{
inline GLuint compileShader(graphics::GLFunctions& gl, GLenum kind, const char* source)
{
    const GLuint shader = gl.createShader(kind);
    gl.shaderSource(shader, 1, &source, nullptr);
    gl.compileShader(shader);
    return shader;
}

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
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(graphics::createGraphicsLibrary());
        top.addSubLibrary(kavel::createKavelSDKLibrary());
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
} // namespace graphicsbench
