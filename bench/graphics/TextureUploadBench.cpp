// Texture uploads on a real OpenGL context (run under xvfb-run): a 1920x1080
// rgba8 image and a compressed image of the same size, in MB/s.

#include <graphics/GLFunctions.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsLibrary.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/PixelFormat.h>
#include <graphics/TextureUploads.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/XlibThreads.h>

#include <qix/ClassRegistry.h>
#include <qix/ExecutionContext.h>
#include <qix/Library.h>

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <memory>
#include <vector>

namespace
{
using namespace graphics;

// One window and its context for every benchmark of the program.
struct UploadContext
{
    UploadContext()
    {
        platform::initializeXlibThreads();
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(createGraphicsLibrary());
        system = std::make_unique<GLXGraphicsSystem>(nullptr, false);
        window.reset(system->createWindow());
        window->configuration.bounds.size.width.setValue(16, false);
        window->configuration.bounds.size.height.setValue(16, false);
        qix::ExecutionContext context;
        if (!window->create(context))
            return;
        scope =
            std::make_unique<NativeGraphicsContextScope>(system->getNativeContextManager(), window->getNativeContext());
        if (scope->isMadeCurrent())
            gl = &window->getNativeContext()->getGLFunctions();
    }

    std::unique_ptr<GLXGraphicsSystem> system;
    std::unique_ptr<X11GraphicsWindow> window;
    std::unique_ptr<NativeGraphicsContextScope> scope;
    GLFunctions* gl = nullptr;
};

UploadContext& getUploadContext()
{
    static UploadContext context;
    return context;
}

void upload(benchmark::State& state, const PixelFormat& format, int64_t rowBytes, uint64_t dataSize)
{
    GLFunctions* gl = getUploadContext().gl;
    if (gl == nullptr)
    {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    const int width = 1920, height = 1080;
    std::vector<uint8_t> pixels(dataSize);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 31);
    GLuint texture = 0;
    gl->genTextures(1, &texture);
    gl->getTextureBindings(GLFunctions::TextureTarget::texture2d).bindTexture(texture);
    texImage2D(*gl, GL_TEXTURE_2D, 0, width, height, rowBytes, format, dataSize, pixels.data());
    for (auto _ : state)
    {
        texSubImage2D(*gl, GL_TEXTURE_2D, 0, 0, 0, width, height, rowBytes, format, dataSize, pixels.data());
        // The upload is done once the driver has finished with it.
        glFinish();
    }
    gl->deleteTextures(1, &texture);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dataSize));
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(dataSize) / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_UploadRgba8_1920x1080(benchmark::State& state)
{
    const PixelFormat rgba8(PixelColorSpace::rgba, 0, PixelSubSampling::none, qix::BufferComponentType::int8,
                            PixelCompression::none);
    upload(state, rgba8, 1920 * 4, rgba8.getImageSize(1920, 1080, 1920 * 4));
}
BENCHMARK(BM_UploadRgba8_1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadDxt5_1920x1080(benchmark::State& state)
{
    const PixelFormat dxt5(PixelColorSpace::rgba, 0, PixelSubSampling::none, qix::BufferComponentType::int8,
                           PixelCompression::s3tcDxt5);
    upload(state, dxt5, 0, dxt5.getImageSize(1920, 1080, 0));
}
BENCHMARK(BM_UploadDxt5_1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
