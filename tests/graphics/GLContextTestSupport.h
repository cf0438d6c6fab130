#pragma once

// A graphics context on a real window context of the X server (the suite
// runs under Xvfb with Mesa), with a small shader program that draws a
// buffer array's "position" and "color" attributes.

#include "GraphicsTestSupport.h"

#include <graphics/ColorBuffer.h>
#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsConfiguration.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/GlxGraphics.h>

#include <qix/containers/Buffer.h>
#include <qix/runtime/Program.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace graphicstest
{
#if defined(__SANITIZE_THREAD__)
// llvmpipe's rasterizer threads hand their fences back through futex-based
// primitives that ThreadSanitizer cannot see, so it reports the driver's own
// fence teardown as a race. Under it the driver rasterizes on the calling
// thread; our threads and contexts stay as they are.
inline const bool rasterizerOnCallingThread = ::setenv("LP_NUM_THREADS", "0", 0) == 0;
#endif

// A pixel of an 8-bit standard read-back: blue, green, red, alpha.
using Pixel = std::array<int, 4>;

inline Pixel bgra(int r, int g, int b, int a)
{
    return {b, g, r, a};
}

// Every report told to a context, as "<kind> <scope>|<text>".
struct AllMessages : qix::ExecutionContextView
{
    explicit AllMessages(juce::StringArray& target) : lines(target) {}
    void enterScope(const juce::String& name) override { scopes.add(name); }
    void leaveScope() override { scopes.remove(scopes.size() - 1); }
    void error(const juce::String& text) override { add("error", text); }
    void warning(const juce::String& text) override { add("warning", text); }
    void information(const juce::String& text) override { add("information", text); }
    void add(const char* kind, const juce::String& text)
    {
        lines.add(juce::String(kind) + " " + scopes.joinIntoString("/") + "|" + text);
    }
    juce::StringArray& lines;
    juce::StringArray scopes;
};

inline const platform::glx::Display& keepServerUp()
{
    // An X server started without -noreset resets when its last client
    // leaves; one connection stays open for the whole program. It is never
    // closed: closing the last connection unloads the driver before the leak
    // check runs, and the driver's own lifetime allocations could then no
    // longer be told apart from ours.
    static const platform::glx::Display* const keeper = [] {
        auto* display = new platform::glx::Display();
        // Asking for a configuration loads the driver for this connection.
        if (display->isOpen())
            platform::glx::chooseFramebufferConfig(*display, {});
        return display;
    }();
    return *keeper;
}

// A small window of the X server whose native context is current on the test
// thread, and its function table; no graphics context over it.
class CurrentWindowTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        if (!keepServerUp().isOpen())
            GTEST_SKIP() << "no X display";
        system = std::make_unique<graphics::GLXGraphicsSystem>(nullptr, false);
        window.reset(system->createWindow());
        window->configuration.bounds.size.width.setValue(16, false);
        window->configuration.bounds.size.height.setValue(16, false);
        ASSERT_TRUE(window->create(context));
        scope = std::make_unique<graphics::NativeGraphicsContextScope>(system->getNativeContextManager(),
                                                                       window->getNativeContext());
        ASSERT_TRUE(scope->isMadeCurrent());
        gl = &window->getNativeContext()->getGLFunctions();
    }

    void TearDown() override
    {
        closeWindow();
        GraphicsTest::TearDown();
    }

    // Leaves the context and closes the window, for a fixture that has more
    // to release after it and before the libraries go.
    void closeWindow()
    {
        scope.reset();
        window.reset();
        system.reset();
    }

    qix::ExecutionContext context;
    std::unique_ptr<graphics::GLXGraphicsSystem> system;
    std::unique_ptr<graphics::X11GraphicsWindow> window;
    std::unique_ptr<graphics::NativeGraphicsContextScope> scope;
    graphics::GLFunctions* gl = nullptr;
};

// Two triangles of one colour covering the rectangle (x0, y0)-(x1, y1) of
// clip space, interleaved as x, y, r, g, b, a.
inline void addInterleavedQuad(std::vector<float>& values, float x0, float y0, float x1, float y1,
                               const std::array<float, 4>& rgba)
{
    const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
    for (const auto& corner : corners)
    {
        values.push_back(corner[0]);
        values.push_back(corner[1]);
        values.insert(values.end(), rgba.begin(), rgba.end());
    }
}

// A buffer array of interleaved positions and colours over one buffer.
struct InterleavedGeometry
{
    qix::BufferArray arrays;
    qix::Ref<qix::Float32Buffer> buffer{new qix::Float32Buffer()};

    explicit InterleavedGeometry(const std::vector<float>& values, const char* colorName = "color")
    {
        qix::BufferLayout position(2, qix::BufferComponentType::float32, 0, 0);
        position.setName("position", false);
        qix::BufferLayout color(4, qix::BufferComponentType::float32, 0, 0);
        color.setName(colorName, false);
        arrays.addBuffer(position, true);
        arrays.addBuffer(color, true);
        setValues(values);
        EXPECT_TRUE(arrays.setBuffer(buffer.get()));
    }
    void setValues(const std::vector<float>& values)
    {
        buffer->resize(values.size(), false);
        std::copy(values.begin(), values.end(), buffer->getData());
        buffer->changed();
    }
    int getNumVertices() const { return buffer->size() / 6; }
};

class GLContextTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        if (!keepServerUp().isOpen())
            GTEST_SKIP() << "no X display";
        addLibraries();
        program = std::make_unique<qix::Program>("graphics context tests");
        program->getExecutionContext().addView(new AllMessages(reports));
        graphics::GLGraphicsContext::resetReportMarks();
        configuration.offscreenContextPoolSize.setValue(getPoolSize(), false);
        system = std::make_unique<graphics::GLXGraphicsSystem>(&configuration, false);
        window.reset(system->createWindow());
        auto& bounds = window->configuration.bounds;
        bounds.size.width.setValue(64, false);
        bounds.size.height.setValue(48, false);
        window->configuration.enableOutput.setValue(true, false);
        ASSERT_TRUE(window->create(program->getExecutionContext()));
        scope = std::make_unique<graphics::NativeGraphicsContextScope>(system->getNativeContextManager(),
                                                                       window->getNativeContext());
        ASSERT_TRUE(scope->isMadeCurrent());

        context = std::make_unique<graphics::GLGraphicsContext>(system.get(), &configuration, createShaderInterface());
        ASSERT_TRUE(context->initialize(program->getExecutionContext()));
        gl = context->getCurrentFunctions();
        ASSERT_NE(gl, nullptr);
        shaderProgram = makeProgram(*gl);
        ASSERT_NE(shaderProgram, 0u);
        reports.clear();
    }

    void TearDown() override
    {
        if (gl != nullptr && shaderProgram != 0)
        {
            gl->useProgram(0);
            gl->deleteProgram(shaderProgram);
        }
        context.reset();
        scope.reset();
        window.reset();
        system.reset();
        program.reset();
        GraphicsTest::TearDown();
    }

    virtual int getPoolSize() const { return 2; }
    // Further class libraries, added before the context starts.
    virtual void addLibraries() {}
    // The include every dialect unit is compiled after, as the shader
    // interface names it; none by default.
    virtual juce::String getCommonSourceName() const { return {}; }
    // The attributes, outputs and common unit the context binds: by default
    // those of the small program, with the common unit above.
    virtual graphics::ShaderInterface createShaderInterface() const
    {
        graphics::ShaderInterface interface;
        interface.vertexAttributes = {{"position", 0, {0.0f, 0.0f, 0.0f, 1.0f}},
                                      {"color", 1, {1.0f, 1.0f, 1.0f, 1.0f}},
                                      {"ignored", -1, {0.0f, 0.0f, 0.0f, 0.0f}}};
        interface.commonSourceName = getCommonSourceName();
        return interface;
    }

    static GLuint compile(graphics::GLFunctions& functions, GLenum kind, const char* source)
    {
        const GLuint shader = functions.createShader(kind);
        functions.shaderSource(shader, 1, &source, nullptr);
        functions.compileShader(shader);
        GLint compiled = 0;
        functions.getShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        return compiled != 0 ? shader : 0;
    }

    static GLuint makeProgram(graphics::GLFunctions& functions)
    {
        const GLuint vertex = compile(functions, GL_VERTEX_SHADER,
                                      "#version 330 core\n"
                                      "layout(location = 0) in vec2 position;\n"
                                      "layout(location = 1) in vec4 color;\n"
                                      "out vec4 vertexColor;\n"
                                      "void main() { vertexColor = color; gl_Position = vec4(position, 0.0, 1.0); }\n");
        const GLuint fragment = compile(functions, GL_FRAGMENT_SHADER,
                                        "#version 330 core\n"
                                        "in vec4 vertexColor;\n"
                                        "out vec4 fragmentColor;\n"
                                        "void main() { fragmentColor = vertexColor; }\n");
        if (vertex == 0 || fragment == 0)
            return 0;
        const GLuint made = functions.createProgram();
        functions.attachShader(made, vertex);
        functions.attachShader(made, fragment);
        functions.linkProgram(made);
        functions.deleteShader(vertex);
        functions.deleteShader(fragment);
        GLint linked = 0;
        functions.getProgramiv(made, GL_LINK_STATUS, &linked);
        return linked != 0 ? made : 0;
    }

    // An rgba 8-bit colour target of the given size.
    static void addColorTarget(graphics::FrameBufferParameters& parameters)
    {
        parameters.addColorRenderTarget(graphics::RenderTargetType::pixel2dBuffer,
                                        graphics::PixelComponents::colorWithAlpha, graphics::PixelType::clamped8Bits,
                                        true, true, 0);
    }

    static std::unique_ptr<graphics::FrameBufferParameters> colorTarget(int width, int height, int samples = 1)
    {
        auto parameters = std::make_unique<graphics::FrameBufferParameters>(width, height, samples, false);
        addColorTarget(*parameters);
        return parameters;
    }

    static void addQuad(std::vector<float>& values, float x0, float y0, float x1, float y1,
                        const std::array<float, 4>& rgba)
    {
        addInterleavedQuad(values, x0, y0, x1, y1, rgba);
    }

    using Geometry = InterleavedGeometry;

    // The pixel at (x, y) from the bottom row of a standard read-back buffer,
    // as b, g, r, a.
    static std::array<int, 4> pixelAt(graphics::Color2dBuffer& buffer, int x, int y)
    {
        const uint8_t* bytes = buffer.beginRead();
        std::array<int, 4> pixel{};
        if (bytes != nullptr)
        {
            const uint8_t* p = bytes + y * buffer.getRowSize() + x * 4;
            pixel = {p[0], p[1], p[2], p[3]};
        }
        buffer.endRead(bytes);
        return pixel;
    }

    // The error reports of the test so far, without their context prefix.
    juce::StringArray errors() const
    {
        juce::StringArray found;
        for (const auto& line : reports)
            if (line.startsWith("error "))
                found.add(line.fromFirstOccurrenceOf("|", false, false));
        return found;
    }

    juce::StringArray reports;
    std::unique_ptr<qix::Program> program;
    graphics::GraphicsContextConfiguration configuration;
    std::unique_ptr<graphics::GLXGraphicsSystem> system;
    std::unique_ptr<graphics::X11GraphicsWindow> window;
    std::unique_ptr<graphics::NativeGraphicsContextScope> scope;
    std::unique_ptr<graphics::GLGraphicsContext> context;
    graphics::GLFunctions* gl = nullptr;
    GLuint shaderProgram = 0;
};
} // namespace graphicstest
