// One frame of a started rendering service against the same frame written
// straight to OpenGL, in one run (under xvfb-run). The service runs off air
// with one 1920 × 1080 window whose video output draws its fitted
// 1920 × 1080 texture over the window, and one 256 × 144 pipe output; the
// peer clears a window of the same size, draws one textured quad over it
// (its texture sampled as the service samples a picture), reads 256 × 144
// pixels back from an off-screen frame buffer and swaps.

#include "KavelSDK/Engine/RenderingServiceTestSupport.h"

#include <KavelSDK/Device/VideoOutputDevice.h>
#include <KavelSDK/Engine/RenderingPipeGraphicsOutput.h>
#include <KavelSDK/Graphics/Texture/SamplerTexture.h>

#include <graphics/GLFunctions.h>

#include <platform/GlxGraphics.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int windowWidth = 1920;
constexpr int windowHeight = 1080;
constexpr int pipeWidth = 256;
constexpr int pipeHeight = 144;

// The video output of "Step Bench Video Output", the benchmark's "Tarn
// Output": it draws the texture it is given over a window of its own
// resolution.
class StepBenchVideoOutputDevice : public kavel::VideoOutputDevice
{
public:
    StepBenchVideoOutputDevice() = default;
    explicit StepBenchVideoOutputDevice(const kavel::DeviceIdentifier& id) : VideoOutputDevice(id) {}

    void present(kavel::GraphicsRenderer& renderer, kavel::Texture& texture) override
    {
        kavel::Texture* shown = picture != nullptr ? picture : &texture;
        kavel::drawTextureInWindow(renderer, shown, {0.0f, 0.0f}, getResolution(), getResolution(), 1.0);
        ++numPresents;
    }

    int numPresents = 0;
    // When set, drawn instead of the texture given.
    kavel::Texture* picture = nullptr;

    QIX_CLASS(StepBenchVideoOutputDevice, VideoOutputDevice)
};

class StepBenchVideoOutputDeviceFactory
    : public renderingservicetest::ServiceTestFactoryBase<StepBenchVideoOutputDevice>
{
public:
    qix::Ref<kavel::DeviceIdentifier> createDefaultDeviceIdentifier() const override
    {
        return qix::Ref<kavel::DeviceIdentifier>(new kavel::StringDeviceIdentifier(getName(), "Bench Screen"));
    }

    QIX_CLASS(StepBenchVideoOutputDeviceFactory, DeviceFactory)
};

class StepBenchLibrary : public qix::Library
{
public:
    StepBenchLibrary()
    {
        declare<renderingservicetest::ServiceTestAudioDevice>();
        declare<renderingservicetest::ServiceTestAudioDeviceFactory>();
        declare<StepBenchVideoOutputDevice>();
        declare<StepBenchVideoOutputDeviceFactory>();
    }
    juce::String getName() const override { return "RenderingServiceStepBench"; }
};

// The tests' fixture, set up and taken down by the benchmark itself.
class StepBenchWorld : public renderingservicetest::RenderingServiceTest
{
public:
    StepBenchWorld() { SetUp(); }
    ~StepBenchWorld() override { TearDown(); }

    StepBenchWorld(const StepBenchWorld&) = delete;
    StepBenchWorld& operator=(const StepBenchWorld&) = delete;

    void TestBody() override {}

    bool hasDisplay() { return program != nullptr && graphicstest::keepServerUp().isOpen(); }

    // Starts the service off air with its pipe output; none when it could
    // not start.
    kavel::RenderingEngine* start()
    {
        // "Tarn Output" is the benchmark's, which counts its presents; the
        // window keeps its configured size.
        testProgram().adjust = [](kavel::EngineConfiguration& configuration) {
            renderingservicetest::useVideoOutputFactory(configuration, "Step Bench Video Output");
        };
        if (!startService() || engine() == nullptr)
            return nullptr;
        kavel::RenderingEngine& started = *engine();
        auto& general = started.configuration.general;
        general.onAir.setValue(false, true);
        general.visualizedFrameRefreshRate.setValue(1, true);
        // The engine's window configuration and the window are both given
        // the display's size; the counters show the size the frames were
        // drawn at.
        auto* window = dynamic_cast<graphics::X11GraphicsWindow*>(started.graphicsWindows.getElement(0));
        if (window == nullptr)
            return nullptr;
        for (auto* bounds :
             {&started.configuration.graphicsWindows.getElement(0)->bounds, &window->configuration.bounds})
        {
            bounds->size.width.setValue(windowWidth, true);
            bounds->size.height.setValue(windowHeight, true);
        }
        int x = 0, y = 0;
        unsigned int width = 0, height = 0;
        platform::glx::getWindowGeometry(rendering().getNativeContextHost()->getDisplay(),
                                         window->getNativeWindowHandle(), x, y, width, height);
        if (width != windowWidth || height != windowHeight)
            return nullptr;
        pipe = new kavel::RenderingPipeGraphicsOutput();
        pipe->bounds.size.width.setValue(pipeWidth, false);
        pipe->bounds.size.height.setValue(pipeHeight, false);
        started.pipeGraphicsOutputs.append(pipe, true);
        return &started;
    }

    // Starts the service with `count` windows of 64 × 64 in its
    // configuration (the first one and copies of it); false when it did not
    // start.
    bool startWithWindows(int count)
    {
        testProgram().adjust = [count](kavel::EngineConfiguration& configuration) {
            configuration.general.autoWindowGlobalBounds.setValue(false, true);
            graphics::GraphicsWindowConfiguration* first = configuration.graphicsWindows.getElement(0);
            first->bounds.size.width.setValue(64, true);
            first->bounds.size.height.setValue(64, true);
            for (int i = 1; i < count; ++i)
                configuration.graphicsWindows.append(
                    static_cast<graphics::GraphicsWindowConfiguration*>(first->clone()), false);
        };
        return startService() && engine() != nullptr;
    }

    using RenderingServiceTest::engine;
    using RenderingServiceTest::rendering;
    using RenderingServiceTest::stopService;

    kavel::RenderingPipeGraphicsOutput* pipe = nullptr;

protected:
    qix::Library* makeTestClassesFirst() override { return new StepBenchLibrary(); }
};

// Without content the engine hands its output a uniform texture; with
// `withPicture` the output draws a 1920 × 1080 image instead, as the peer does.
void runRenderingServiceSteps(benchmark::State& state, bool withPicture)
{
    StepBenchWorld world;
    if (!world.hasDisplay())
    {
        state.SkipWithError("no X display");
        return;
    }
    kavel::RenderingEngine* engine = world.start();
    if (engine == nullptr)
    {
        state.SkipWithError("the rendering service did not start with a 1920 × 1080 window");
        return;
    }
    StepBenchVideoOutputDevice* output = nullptr;
    for (int i = 0; i < engine->devices.size() && output == nullptr; ++i)
        output = dynamic_cast<StepBenchVideoOutputDevice*>(engine->devices.getElement(i));
    world.rendering().step();
    kavel::OwnedImageTexture picture;
    if (withPicture && output != nullptr)
    {
        juce::Image image(juce::Image::ARGB, windowWidth, windowHeight, false);
        image.clear(image.getBounds(), juce::Colour(0xff808080));
        picture.setImage(*world.rendering().graphicsContext.get(), image);
        output->picture = &picture;
    }
    // A few frames first: the pipe's frame buffer, the shaders and the
    // window's buffers are made on the first ones.
    for (int i = 0; i < 5; ++i)
        world.rendering().step();
    const uint32_t publishedBefore = world.pipe->getNumPublishedFrames();
    const int presentsBefore = output != nullptr ? output->numPresents : 0;
    for (auto _ : state)
        world.rendering().step();
    if (output == nullptr || output->numPresents - presentsBefore != static_cast<int>(state.iterations())
        || world.pipe->getNumPublishedFrames() - publishedBefore != state.iterations())
        state.SkipWithError("a step did not present the output or publish the pipe's frame");
    if (auto* window = dynamic_cast<graphics::X11GraphicsWindow*>(engine->graphicsWindows.getElement(0)))
    {
        const auto [width, height] = window->getSize();
        state.counters["windowWidth"] = width;
        state.counters["windowHeight"] = height;
    }
    if (output != nullptr)
        output->picture = nullptr;
    picture.releaseImage();
    world.stopService();
}
void BM_RenderingServiceStep(benchmark::State& state)
{
    runRenderingServiceSteps(state, false);
}
BENCHMARK(BM_RenderingServiceStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RenderingServiceStepWithPicture(benchmark::State& state)
{
    runRenderingServiceSteps(state, true);
}
BENCHMARK(BM_RenderingServiceStepWithPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The start of a service whose configuration lists the given number of
// windows of 64 × 64, shown: the windows it makes are counted (a
// configuration of more than the service's limit is cut to it). Its memory
// is the process's: run one argument per process under /usr/bin/time -v.
void BM_RenderingServiceStartWithWindows(benchmark::State& state)
{
    for (auto _ : state)
    {
        StepBenchWorld world;
        if (!world.hasDisplay())
        {
            state.SkipWithError("no X display");
            return;
        }
        const auto begin = std::chrono::steady_clock::now();
        const bool started = world.startWithWindows(static_cast<int>(state.range(0)));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        if (!started)
        {
            state.SkipWithError("the rendering service did not start");
            return;
        }
        state.counters["windows"] = world.engine()->graphicsWindows.size();
        world.stopService();
    }
}
BENCHMARK(BM_RenderingServiceStartWithWindows)
    ->Arg(1)
    ->Arg(kavel::RenderingService::maximumGraphicsWindows)
    ->Arg(100)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

const char* const quadVertexSource =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "out vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const quadFragmentSource = "#version 330 core\n"
                                       "uniform sampler2D image;\n"
                                       "in vec2 uv;\n"
                                       "out vec4 color;\n"
                                       "void main() { color = texture(image, uv); }\n";

GLuint compile(const graphics::GLEntryPoints& gl, GLenum kind, const char* source)
{
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    return shader;
}

void BM_StraightToOpenGLFrame(benchmark::State& state)
{
    StepBenchWorld world;
    if (!world.hasDisplay())
    {
        state.SkipWithError("no X display");
        return;
    }
    graphics::GLXGraphicsSystem system(nullptr, false);
    std::unique_ptr<graphics::X11GraphicsWindow> window(system.createWindow());
    window->configuration.bounds.size.width.setValue(windowWidth, false);
    window->configuration.bounds.size.height.setValue(windowHeight, false);
    window->configuration.enableOutput.setValue(true, false);
    qix::ExecutionContext messages;
    if (!window->create(messages))
    {
        state.SkipWithError("no window");
        return;
    }
    graphics::NativeGraphicsContext* native = window->getNativeContext();
    {
        const graphics::NativeGraphicsContextScope scope(system.getNativeContextManager(), native);
        if (!scope.isMadeCurrent())
        {
            state.SkipWithError("no context");
            return;
        }
        const graphics::GLEntryPoints& gl = native->getGLFunctions().getEntryPoints();

        const GLuint program = gl.CreateProgram();
        const GLuint vertex = compile(gl, GL_VERTEX_SHADER, quadVertexSource);
        const GLuint fragment = compile(gl, GL_FRAGMENT_SHADER, quadFragmentSource);
        gl.AttachShader(program, vertex);
        gl.AttachShader(program, fragment);
        gl.LinkProgram(program);
        gl.DeleteShader(vertex);
        gl.DeleteShader(fragment);
        GLint linked = GL_FALSE;
        gl.GetProgramiv(program, GL_LINK_STATUS, &linked);

        // The picture: a 1920 × 1080 texture filled once.
        const std::vector<uint8_t> picture(static_cast<size_t>(windowWidth) * windowHeight * 4, 128);
        GLuint image = 0;
        gl.GenTextures(1, &image);
        gl.BindTexture(GL_TEXTURE_2D, image);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, windowWidth, windowHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      picture.data());
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampled as the service samples its picture: mip-mapped, trilinear,
        // with the sampling parameters' default anisotropy of 16 (as far as
        // the driver goes). Anisotropic filtering is most of a software
        // rasteriser's cost for this quad, even drawn one to one.
        gl.GenerateMipmap(GL_TEXTURE_2D);
        GLuint sampling = 0;
        gl.GenSamplers(1, &sampling);
        gl.SamplerParameteri(sampling, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl.SamplerParameteri(sampling, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.SamplerParameteri(sampling, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.SamplerParameteri(sampling, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        GLfloat largestAnisotropy = 1.0f;
        gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largestAnisotropy);
        gl.SamplerParameterf(sampling, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(16.0f, largestAnisotropy));

        // The pipe's off-screen frame and the memory it is read into.
        GLuint pipeTexture = 0, pipeFrame = 0;
        gl.GenTextures(1, &pipeTexture);
        gl.BindTexture(GL_TEXTURE_2D, pipeTexture);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pipeWidth, pipeHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.GenFramebuffers(1, &pipeFrame);
        gl.BindFramebuffer(GL_FRAMEBUFFER, pipeFrame);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, pipeTexture, 0);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        std::vector<uint8_t> pipePixels(static_cast<size_t>(pipeWidth) * pipeHeight * 4);

        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        GLuint array = 0, buffer = 0;
        gl.GenVertexArrays(1, &array);
        gl.GenBuffers(1, &buffer);
        gl.BindVertexArray(array);
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.BufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
        gl.BindVertexArray(0);

        if (linked != GL_TRUE)
            state.SkipWithError("the quad's program did not link");
        else
        {
            const auto frame = [&] {
                gl.BindFramebuffer(GL_FRAMEBUFFER, pipeFrame);
                gl.Viewport(0, 0, pipeWidth, pipeHeight);
                gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
                gl.Clear(GL_COLOR_BUFFER_BIT);
                gl.ReadPixels(0, 0, pipeWidth, pipeHeight, GL_RGBA, GL_UNSIGNED_BYTE, pipePixels.data());
                gl.BindFramebuffer(GL_FRAMEBUFFER, 0);

                gl.Viewport(0, 0, windowWidth, windowHeight);
                gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                gl.UseProgram(program);
                gl.Uniform1i(gl.GetUniformLocation(program, "image"), 0);
                gl.ActiveTexture(GL_TEXTURE0);
                gl.BindTexture(GL_TEXTURE_2D, image);
                gl.BindSampler(0, sampling);
                gl.BindVertexArray(array);
                gl.DrawArrays(GL_TRIANGLES, 0, 6);
                gl.BindVertexArray(0);
                gl.BindSampler(0, 0);
                native->swapBuffers();
                benchmark::DoNotOptimize(pipePixels.data());
            };
            for (int i = 0; i < 5; ++i)
                frame();
            for (auto _ : state)
                frame();
        }

        gl.UseProgram(0);
        gl.DeleteVertexArrays(1, &array);
        gl.DeleteBuffers(1, &buffer);
        gl.DeleteFramebuffers(1, &pipeFrame);
        gl.DeleteTextures(1, &pipeTexture);
        gl.DeleteTextures(1, &image);
        gl.DeleteSamplers(1, &sampling);
        gl.DeleteProgram(program);
    }
    window.reset();
}
BENCHMARK(BM_StraightToOpenGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
