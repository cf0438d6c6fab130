// The demo's frame in the player's real 1920 x 1080 window: one iteration of
// the main loop with "demo.compo" shown and its red square turned a little
// each time (on the rendering side, in a volatile edit), so that the
// composition renders anew; the same iteration with nothing changed, whose
// composition picture is reused; against the same frame drawn by hand in
// OpenGL on a window of the same size (a 1280 x 720 frame buffer cleared to
// blue, the three quads with the same pictures, normal blending, the frame
// buffer fitted into the window, one swap), in the same run. Also the
// start-up: from the start of the run step to the first frame showing the
// loading composition and to the first showing the demo, median of three
// starts. Our own compositions and pictures are copied into a folder of the
// benchmark's. Last, the bare GL work of the unchanged frame, at the quality's
// anisotropy and at 1.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 7 build/bench-rel/bench/DemoPlayer_bench
#include <DemoPlayer/KavelDemoPlayerProgram.h>

#include <KavelSDK/Engine/RenderingService.h>
#include <KavelSDK/Layer/Layer.h>
#include <KavelSDK/Layer/LayerRenderer.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/XlibThreads.h>

#include <qix/state/TransactionBuilder.h>
#include <qix/values/Real.h>

#include <juce_graphics/juce_graphics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// The player over the benchmark's folder. Its run step leaves the main loop
// once the demo has been shown, handing over the loop's state.
class BenchPlayer : public kavel::KavelDemoPlayerProgram
{
public:
    juce::File folder;
    Clock::time_point runStarted;
    double loadingShownSeconds = -1.0, demoShownSeconds = -1.0;
    bool ended = false;
    // Once the run step has left its loop, the iterations are the benchmark's.
    bool handedOver = false;
    // The loop's state as the run step left it.
    std::unique_ptr<kavel::DemoPlayerLoop> loop = std::make_unique<kavel::DemoPlayerLoop>();

    juce::File getUserDataDirectory() const override { return folder; }

    bool run(const juce::String& commandLine) override
    {
        runStarted = Clock::now();
        return kavel::KavelDemoPlayerProgram::run(commandLine);
    }

    bool stepMainLoop(kavel::DemoPlayerLoop& state) override
    {
        if (handedOver)
            return kavel::KavelDemoPlayerProgram::stepMainLoop(state);
        if (state.demoCompoShown.get() != nullptr)
        {
            handedOver = true;
            // Handed over for the frames measured.
            loop->userDataDirectory = state.userDataDirectory;
            loop->task = state.task;
            loop->mediaDirectory = state.mediaDirectory;
            loop->loadingDocument = state.loadingDocument;
            loop->demoDocument = state.demoDocument;
            loop->loadingCompoShown = state.loadingCompoShown;
            loop->demoCompoShown = state.demoCompoShown;
            return false;
        }
        if (Clock::now() - runStarted > std::chrono::seconds(120))
            return false;
        const bool goesOn = kavel::KavelDemoPlayerProgram::stepMainLoop(state);
        const double seconds = std::chrono::duration<double>(Clock::now() - runStarted).count();
        if (loadingShownSeconds < 0.0 && state.loadingCompoShown.get() != nullptr)
            loadingShownSeconds = seconds;
        if (demoShownSeconds < 0.0 && state.demoCompoShown.get() != nullptr)
            demoShownSeconds = seconds;
        return goesOn;
    }

    void endProcess(int /*exitCode*/) override { ended = true; }

    kavel::RenderingService* rendering() const
    {
        return dynamic_cast<kavel::RenderingService*>(renderingService.get());
    }
};

// A folder with our files, removed at the end.
struct BenchFolder
{
    BenchFolder()
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("kavel-player-bench-" + juce::String::toHexString(juce::Random().nextInt64()));
        folder = root.getChildFile("Player Bench");
        folder.createDirectory();
        const juce::File assets(KAVEL_DEMO_ASSETS_DIRECTORY);
        for (const char* name : {"loading.compo", "demo.compo", "a.png", "b.png"})
            assets.getChildFile(name).copyFileTo(folder.getChildFile(name));
        setenv("XDG_DATA_HOME", root.getFullPathName().toRawUTF8(), 1);
    }
    ~BenchFolder() { root.deleteRecursively(); }
    juce::File root, folder;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}

// Three starts; the last player stays up for the frames.
struct PlayerHost
{
    PlayerHost()
    {
        platform::initializeXlibThreads();
        std::vector<double> loading, demo;
        for (int start = 0; start < 3; ++start)
        {
            if (player != nullptr)
            {
                // The loop's objects go before their classes do.
                player->loop.reset();
                player->shutdown();
                player.reset();
            }
            player = std::make_unique<BenchPlayer>();
            player->folder = files.folder;
            started = player->initialise({}) && !player->ended && player->loop->demoCompoShown.get() != nullptr;
            if (!started)
                return;
            loading.push_back(player->loadingShownSeconds);
            demo.push_back(player->demoShownSeconds);
        }
        loadingSeconds = median(loading);
        demoSeconds = median(demo);
    }
    ~PlayerHost()
    {
        if (player != nullptr)
        {
            player->loop.reset();
            player->shutdown();
        }
    }

    BenchFolder files;
    std::unique_ptr<BenchPlayer> player;
    bool started = false;
    double loadingSeconds = -1.0, demoSeconds = -1.0;
};

PlayerHost& host()
{
    static PlayerHost made;
    return made;
}

// The red square's turn: the placement's "rotation" of the demo's second layer.
qix::Real* squareRotation(kavel::Compo& demo)
{
    auto* layer = demo.renderables.size() < 2 ? nullptr : dynamic_cast<kavel::Layer*>(demo.renderables.getElement(1));
    auto* renderer = layer != nullptr ? dynamic_cast<kavel::SingleLayerRenderer*>(layer->renderer.get()) : nullptr;
    qix::Object* placement = renderer != nullptr ? renderer->placement.get() : nullptr;
    return placement != nullptr ? dynamic_cast<qix::Real*>(placement->getVariableByName("rotation")) : nullptr;
}

void runPlayerFrames(benchmark::State& state, bool turnEachFrame)
{
    PlayerHost& h = host();
    if (!h.started)
    {
        state.SkipWithError("the player did not start (run under xvfb-run)");
        return;
    }
    kavel::DemoPlayerLoop& loop = *h.player->loop;
    qix::Real* rotation = squareRotation(*loop.demoCompoShown);
    if (rotation == nullptr)
    {
        state.SkipWithError("the demo has no turned square");
        return;
    }
    const double base = rotation->getValue();
    int64_t number = 0;
    for (auto _ : state)
    {
        if (turnEachFrame)
        {
            const qix::ScopedVolatileTransaction edit(rotation);
            rotation->setValue(base + 0.001 * static_cast<double>(++number % 100), true);
        }
        if (!h.player->stepMainLoop(loop))
        {
            state.SkipWithError("the main loop ended");
            return;
        }
    }
}

void BM_PlayerFrameTurningTheSquare(benchmark::State& state)
{
    runPlayerFrames(state, true);
}

void BM_PlayerFrameWithNothingChanged(benchmark::State& state)
{
    runPlayerFrames(state, false);
}

void BM_PlayerStartUp(benchmark::State& state)
{
    PlayerHost& h = host();
    if (!h.started)
    {
        state.SkipWithError("the player did not start (run under xvfb-run)");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(h.demoSeconds);
    state.counters["loading_shown_s"] = h.loadingSeconds;
    state.counters["demo_shown_s"] = h.demoSeconds;
}

// A picture file as RGBA texels, rows from the top.
GLuint uploadPicture(const graphics::GLEntryPoints& gl, const juce::File& file)
{
    juce::Image image = juce::ImageFileFormat::loadFrom(file).convertedToFormat(juce::Image::ARGB);
    std::vector<uint8_t> texels(static_cast<size_t>(image.getWidth() * image.getHeight()) * 4u);
    size_t at = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            texels[at++] = c.getRed();
            texels[at++] = c.getGreen();
            texels[at++] = c.getBlue();
            texels[at++] = c.getAlpha();
        }
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.getWidth(), image.getHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  texels.data());
    return texture;
}

GLuint compile(const graphics::GLEntryPoints& gl, const char* vertex, const char* fragment)
{
    const GLuint program = gl.CreateProgram();
    for (const auto& [kind, source] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vertex},
                                       std::pair<GLenum, const char*>{GL_FRAGMENT_SHADER, fragment}})
    {
        const GLuint shader = gl.CreateShader(kind);
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        gl.AttachShader(program, shader);
        gl.DeleteShader(shader);
    }
    gl.LinkProgram(program);
    return program;
}

// Runs `draw` (functions, window) with a 1920 x 1080 window of the player's
// graphics system made and its context current; the GL state cache is reset
// afterwards. Skips the benchmark when the player or the window is missing.
template <class Draw>
void drawInPlayerSizedWindow(benchmark::State& state, Draw&& draw)
{
    PlayerHost& h = host();
    if (!h.started)
    {
        state.SkipWithError("the player did not start (run under xvfb-run)");
        return;
    }
    graphics::GLXGraphicsSystem* system = h.player->rendering()->getNativeContextHost();
    std::unique_ptr<graphics::X11GraphicsWindow> window(system->createWindow());
    window->configuration.bounds.size.width.setValue(1920, false);
    window->configuration.bounds.size.height.setValue(1080, false);
    qix::ExecutionContext messages;
    if (!window->create(messages))
    {
        state.SkipWithError("no window");
        return;
    }
    {
        graphics::NativeGraphicsContextScope scope(system->getNativeContextManager(), window->getNativeContext());
        graphics::GLFunctions& functions = window->getNativeContext()->getGLFunctions();
        draw(functions, *window);
        functions.resetStateCache();
    }
    window->destroy(messages);
}

// A 1280 x 720 colour texture and a frame buffer drawing into it, left bound.
void makeCanvasTarget(const graphics::GLEntryPoints& gl, GLuint& texture, GLuint& framebuffer)
{
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1280, 720, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

// Two triangles over the square of corners (-0.5, -0.5) and (0.5, 0.5), as
// attribute 0; the array is left bound.
struct CornerQuad
{
    explicit CornerQuad(const graphics::GLEntryPoints& entryPoints) : gl(entryPoints)
    {
        const float corners[6][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f},
                                     {-0.5f, -0.5f}, {0.5f, 0.5f},  {-0.5f, 0.5f}};
        gl.GenVertexArrays(1, &array);
        gl.BindVertexArray(array);
        gl.GenBuffers(1, &buffer);
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    }
    ~CornerQuad()
    {
        gl.BindVertexArray(0);
        gl.DeleteVertexArrays(1, &array);
        gl.DeleteBuffers(1, &buffer);
    }
    CornerQuad(const CornerQuad&) = delete;
    CornerQuad& operator=(const CornerQuad&) = delete;

    const graphics::GLEntryPoints& gl;
    GLuint array = 0, buffer = 0;
};

// The same frame by hand: quads given by centre, size and turn in the
// 1280 x 720 canvas (pixels, y down), textured or of one colour.
void BM_PlayerFrameStraightToOpenGL(benchmark::State& state)
{
    drawInPlayerSizedWindow(state, [&](graphics::GLFunctions& functions, graphics::X11GraphicsWindow& window) {
        PlayerHost& h = host();
        const graphics::GLEntryPoints& gl = functions.getEntryPoints();
        const char* vertex = "#version 330 core\n"
                             "uniform vec2 centre; uniform vec2 size; uniform float turn; uniform float texTurn;\n"
                             "layout(location = 0) in vec2 corner;\n"
                             "out vec2 uv;\n"
                             "void main() {\n"
                             "  vec2 p = corner * size; float c = cos(turn), s = sin(turn);\n"
                             "  p = vec2(c * p.x - s * p.y, s * p.x + c * p.y) + centre;\n"
                             "  gl_Position = vec4(p.x / 640.0 - 1.0, 1.0 - p.y / 360.0, 0.0, 1.0);\n"
                             "  vec2 t = corner; float tc = cos(texTurn), ts = sin(texTurn);\n"
                             "  uv = vec2(tc * t.x - ts * t.y, ts * t.x + tc * t.y) + 0.5;\n"
                             "}\n";
        const GLuint invert =
            compile(gl, vertex,
                    "#version 330 core\nin vec2 uv; uniform sampler2D picture; out vec4 result;\n"
                    "void main() { vec4 c = texture(picture, uv); result = vec4(1.0 - c.rgb, c.a); }\n");
        const GLuint plain = compile(gl, vertex,
                                     "#version 330 core\nin vec2 uv; uniform sampler2D picture; out vec4 result;\n"
                                     "void main() { result = texture(picture, uv); }\n");
        const GLuint colour = compile(gl, vertex,
                                      "#version 330 core\nuniform vec4 colour; out vec4 result;\n"
                                      "void main() { result = colour; }\n");
        const GLuint a = uploadPicture(gl, h.files.folder.getChildFile("a.png"));
        const GLuint b = uploadPicture(gl, h.files.folder.getChildFile("b.png"));
        GLuint target = 0, framebuffer = 0;
        makeCanvasTarget(gl, target, framebuffer);
        const CornerQuad quadCorners(gl);
        const GLuint array = quadCorners.array;

        const auto quad = [&](GLuint program, float x, float y, float w, float hgt, float turn, float texTurn) {
            gl.UseProgram(program);
            gl.Uniform2f(gl.GetUniformLocation(program, "centre"), x, y);
            gl.Uniform2f(gl.GetUniformLocation(program, "size"), w, hgt);
            gl.Uniform1f(gl.GetUniformLocation(program, "turn"), turn);
            gl.Uniform1f(gl.GetUniformLocation(program, "texTurn"), texTurn);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
        };
        const float pi = 3.14159265f;
        for (auto _ : state)
        {
            gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            gl.Viewport(0, 0, 1280, 720);
            gl.Disable(GL_BLEND);
            gl.ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
            gl.Clear(GL_COLOR_BUFFER_BIT);
            gl.Enable(GL_BLEND);
            gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            gl.BindVertexArray(array);
            gl.ActiveTexture(GL_TEXTURE0);
            gl.BindTexture(GL_TEXTURE_2D, a);
            quad(invert, 320.0f, 360.0f, 320.0f, 180.0f, 0.0f, 0.0f);
            gl.UseProgram(colour);
            gl.Uniform4f(gl.GetUniformLocation(colour, "colour"), 1.0f, 0.0f, 0.0f, 0.8f);
            quad(colour, 640.0f, 144.0f, 320.0f, 180.0f, pi / 4.0f, 0.0f);
            gl.BindTexture(GL_TEXTURE_2D, b);
            quad(plain, 960.0f, 360.0f, 320.0f, 180.0f, 0.0f, pi);
            // The frame buffer fitted into the window: 1.5 times, exactly.
            gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            gl.Viewport(0, 0, 1920, 1080);
            gl.BlitFramebuffer(0, 0, 1280, 720, 0, 0, 1920, 1080, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            window.getNativeContext()->swapBuffers();
        }
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &framebuffer);
        for (GLuint texture : {target, a, b})
            gl.DeleteTextures(1, &texture);
        for (GLuint program : {invert, plain, colour})
            gl.DeleteProgram(program);
    });
}

// The least the unchanged frame's GL work can cost: one pass over the whole
// window reading a 1280 x 720 picture through a sampler set as the
// composition's quality asks (linear, no mipmaps, the anisotropy given: 16 is
// the quality's default), with a plain read and nothing else, then one swap.
// The player's unchanged frame draws exactly that pass, through its own
// shader.
void BM_PlayerOutputPassBareWork(benchmark::State& state)
{
    drawInPlayerSizedWindow(state, [&](graphics::GLFunctions& functions, graphics::X11GraphicsWindow& window) {
        PlayerHost& h = host();
        const graphics::GLEntryPoints& gl = functions.getEntryPoints();
        const GLuint program =
            compile(gl,
                    "#version 330 core\n"
                    "layout(location = 0) in vec2 corner;\n"
                    "out vec2 uv;\n"
                    "void main() { uv = corner + 0.5; gl_Position = vec4(corner * 2.0, 0.0, 1.0); }\n",
                    "#version 330 core\nin vec2 uv; uniform sampler2D picture; out vec4 result;\n"
                    "void main() { result = texture(picture, uv); }\n");
        // The picture: a's texels stretched over the frame's size.
        const GLuint picture = uploadPicture(gl, h.files.folder.getChildFile("a.png"));
        GLuint frame = 0, framebuffer = 0, source = 0, sampler = 0;
        makeCanvasTarget(gl, frame, framebuffer);
        gl.GenFramebuffers(1, &source);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
        gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, picture, 0);
        GLint width = 0, height = 0;
        gl.BindTexture(GL_TEXTURE_2D, picture);
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        gl.BlitFramebuffer(0, 0, width, height, 0, 0, 1280, 720, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.GenSamplers(1, &sampler);
        gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (functions.hasTextureFilterAnisotropic())
            gl.SamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                 std::min(static_cast<GLfloat>(state.range(0)), functions.getMaxAnisotropy()));
        const CornerQuad quad(gl);
        gl.UseProgram(program);
        gl.Uniform1i(gl.GetUniformLocation(program, "picture"), 0);
        for (auto _ : state)
        {
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            gl.Viewport(0, 0, 1920, 1080);
            gl.Disable(GL_BLEND);
            gl.UseProgram(program);
            gl.BindVertexArray(quad.array);
            gl.ActiveTexture(GL_TEXTURE0);
            gl.BindTexture(GL_TEXTURE_2D, frame);
            gl.BindSampler(0, sampler);
            gl.DrawArrays(GL_TRIANGLES, 0, 6);
            window.getNativeContext()->swapBuffers();
        }
        gl.BindSampler(0, 0);
        gl.DeleteSamplers(1, &sampler);
        for (GLuint name : {framebuffer, source})
            gl.DeleteFramebuffers(1, &name);
        for (GLuint texture : {frame, picture})
            gl.DeleteTextures(1, &texture);
        gl.DeleteProgram(program);
    });
    state.counters["anisotropy"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_PlayerStartUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PlayerFrameTurningTheSquare)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlayerFrameStraightToOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlayerFrameWithNothingChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PlayerOutputPassBareWork)->Arg(16)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
