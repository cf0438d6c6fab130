// Texture uploads on a real OpenGL context (run under xvfb-run): a 1920x1080
// image in MB/s, straight to OpenGL as RGBA bytes (the baseline) and in the
// driver's BGRA forms, then through our uploads as rgba, bgra and argb bytes
// and compressed.

#include "common/SharedLibraries.h"

#include <graphics/GLFunctions.h>
#include <graphics/GLXGraphicsSystem.h>
#include <graphics/GraphicsLibrary.h>
#include <graphics/NativeGraphicsContext.h>
#include <graphics/PixelFormat.h>
#include <graphics/TextureUploads.h>
#include <graphics/X11GraphicsWindow.h>

#include <platform/XlibThreads.h>

#include <qix/core/ClassRegistry.h>
#include <qix/core/ExecutionContext.h>
#include <qix/core/Library.h>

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
        // The program's other hosts may have declared them already.
        benchlibraries::declareTopLibraryOnce("Graphics", createGraphicsLibrary);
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

constexpr int width = 1920, height = 1080;

// Runs one upload per iteration into a texture that the same upload made.
template <class Upload>
void measure(benchmark::State& state, uint64_t dataSize, Upload&& upload)
{
    GLFunctions* gl = getUploadContext().gl;
    if (gl == nullptr)
    {
        state.SkipWithError("no OpenGL context (run under xvfb-run)");
        return;
    }
    std::vector<uint8_t> pixels(dataSize);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 31);
    GLuint texture = 0;
    gl->genTextures(1, &texture);
    gl->getTextureBindings(GLFunctions::TextureTarget::texture2d).bindTexture(texture);
    upload(*gl, true, pixels.data());
    for (auto _ : state)
    {
        upload(*gl, false, pixels.data());
        // The upload is done once the driver has finished with it.
        glFinish();
    }
    gl->deleteTextures(1, &texture);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dataSize));
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(dataSize) / 1.0e6, benchmark::Counter::kIsIterationInvariantRate);
}

void upload(benchmark::State& state, const PixelFormat& format, int64_t rowBytes, uint64_t dataSize)
{
    measure(state, dataSize, [&](GLFunctions& gl, bool allocate, const uint8_t* pixels) {
        if (allocate)
            texImage2D(gl, GL_TEXTURE_2D, 0, width, height, rowBytes, format, dataSize, pixels);
        else
            texSubImage2D(gl, GL_TEXTURE_2D, 0, 0, 0, width, height, rowBytes, format, dataSize, pixels);
    });
}

// Straight to OpenGL in the given form, into an RGBA8 texture.
void uploadRaw(benchmark::State& state, GLenum format, GLenum type)
{
    measure(state, uint64_t{width} * height * 4, [&](GLFunctions&, bool allocate, const uint8_t* pixels) {
        if (allocate)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, format, type, pixels);
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, pixels);
    });
}

// The baseline: the driver's own form, RGBA bytes into an RGBA8 texture.
void BM_UploadRawRgba8_1920x1080(benchmark::State& state)
{
    uploadRaw(state, GL_RGBA, GL_UNSIGNED_BYTE);
}
BENCHMARK(BM_UploadRawRgba8_1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void uploadBytes(benchmark::State& state, int64_t colorSpace)
{
    const PixelFormat format(colorSpace, 0, PixelSubSampling::none, qix::BufferComponentType::int8,
                             PixelCompression::none);
    upload(state, format, width * 4, format.getImageSize(width, height, width * 4));
}

void BM_UploadRgba8_1920x1080(benchmark::State& state)
{
    uploadBytes(state, PixelColorSpace::rgba);
}
BENCHMARK(BM_UploadRgba8_1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadBgra8_1920x1080(benchmark::State& state)
{
    uploadBytes(state, PixelColorSpace::bgra);
}
BENCHMARK(BM_UploadBgra8_1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadArgb8_1920x1080(benchmark::State& state)
{
    uploadBytes(state, PixelColorSpace::argb);
}
BENCHMARK(BM_UploadArgb8_1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// The driver's own forms of the bgra and argb bytes, as they were uploaded
// before: what the conversion on the way saves where the driver copies only
// RGBA bytes fast.
void BM_UploadRawBgra8_1920x1080(benchmark::State& state)
{
    uploadRaw(state, GL_BGRA, GL_UNSIGNED_BYTE);
}
BENCHMARK(BM_UploadRawBgra8_1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadRawArgb8_1920x1080(benchmark::State& state)
{
    uploadRaw(state, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8);
}
BENCHMARK(BM_UploadRawArgb8_1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadDxt5_1920x1080(benchmark::State& state)
{
    const PixelFormat dxt5(PixelColorSpace::rgba, 0, PixelSubSampling::none, qix::BufferComponentType::int8,
                           PixelCompression::s3tcDxt5);
    upload(state, dxt5, 0, dxt5.getImageSize(width, height, 0));
}
BENCHMARK(BM_UploadDxt5_1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
