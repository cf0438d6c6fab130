// A 1920 x 1080 PNG (24-bit, written by FreeImage) read from memory and put
// on the graphics card, in one run under xvfb-run:
//   - FreeImageFormatRead: through the FreeImage format's readPixels over a
//     memory stream holding the file's bytes;
//   - FreeImageLoad: FreeImage's own load of the same bytes from memory (the
//     baseline of the read);
//   - FreeImageFormatReadAndUpload: the read, then the image generator's
//     upload (a pixel buffer made by the graphics context, given to the
//     generator's sampler texture), mip-maps off;
//   - FreeImageLoadAndTexImage: FreeImage's load, then a plain glTexImage2D
//     of its pixels (the baseline of read and upload).
// Every upload ends with glFinish. Goals: the read within 1.1x of FreeImage's
// load, read and upload within 1.2x of the plain pair.
//
//   xvfb-run -a taskset -c 7 build/bench/bench/PluginsLayerFileFormat_bench
#include "KavelSDKGraphics/GraphicsBenchHost.h"
#include "PluginsLayerFileFormat/ImageGeneratorUpload.h"

#include <Plugins/Layer/FileFormat/FreeImagePixelFileFormat.h>
#include <Plugins/Layer/Generator/ImageLayerGenerators.h>

#include <graphics/GLFunctions.h>
#include <graphics/GLGraphicsContext.h>

#include <qix/core/Library.h>

#include <FreeImage.h>

#include <benchmark/benchmark.h>

#include <GL/gl.h>

namespace
{
constexpr int imageWidth = 1920;
constexpr int imageHeight = 1080;

class ImageReadBenchLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "ImageReadBench"; }
};

struct ImageReadBenchHost : graphicsbench::GraphicsBenchHost
{
    ImageReadBenchHost() : GraphicsBenchHost(new ImageReadBenchLibrary()) { FreeImage_Initialise(FALSE); }
    ~ImageReadBenchHost() { FreeImage_DeInitialise(); }
};

// The PNG's bytes: a picture that compresses as a photograph would, roughly.
const juce::MemoryBlock& getPngBytes()
{
    static const juce::MemoryBlock bytes = [] {
        juce::MemoryBlock made;
        FIBITMAP* bitmap = FreeImage_Allocate(imageWidth, imageHeight, 24);
        juce::Random random(42);
        for (int y = 0; y < imageHeight; ++y)
        {
            BYTE* row = FreeImage_GetScanLine(bitmap, y);
            for (int x = 0; x < imageWidth; ++x)
            {
                row[x * 3 + 0] = static_cast<BYTE>((x + y) / 12 + random.nextInt(8));
                row[x * 3 + 1] = static_cast<BYTE>(x / 8 + random.nextInt(8));
                row[x * 3 + 2] = static_cast<BYTE>(y / 5 + random.nextInt(8));
            }
        }
        FIMEMORY* memory = FreeImage_OpenMemory();
        if (FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, 0))
        {
            BYTE* data = nullptr;
            DWORD size = 0;
            if (FreeImage_AcquireMemory(memory, &data, &size))
                made.append(data, size);
        }
        FreeImage_CloseMemory(memory);
        FreeImage_Unload(bitmap);
        return made;
    }();
    return bytes;
}

FIBITMAP* loadWithFreeImage(const juce::MemoryBlock& bytes)
{
    FIMEMORY* memory = FreeImage_OpenMemory(static_cast<BYTE*>(const_cast<void*>(bytes.getData())),
                                            static_cast<DWORD>(bytes.getSize()));
    FIBITMAP* bitmap = FreeImage_LoadFromMemory(FIF_PNG, memory, 0);
    FreeImage_CloseMemory(memory);
    return bitmap;
}

qix::Ref<graphics::Color2dBuffer> readThroughFormat(const juce::MemoryBlock& bytes)
{
    static const kavel::FreeImagePixelFileFormat format;
    juce::MemoryInputStream stream(bytes, false);
    juce::String error;
    return qix::Ref<graphics::Color2dBuffer>(format.readPixels(&stream, error));
}

// The generator's upload, outside an engine: the graphics context is given.
class BenchImageGenerator : public layerbench::UploadedByTheBench<kavel::OwnedImageLayerGenerator>
{
public:
    bool uploadWith(graphics::GraphicsContext& context, graphics::Color2dBuffer& picture)
    {
        enableMipMapping.setValue(false, false);
        return uploadPicture(context, picture);
    }
};

void FreeImageFormatRead(benchmark::State& state)
{
    const juce::MemoryBlock& bytes = getPngBytes();
    for (auto _ : state)
    {
        qix::Ref<graphics::Color2dBuffer> picture = readThroughFormat(bytes);
        if (picture.get() == nullptr)
        {
            state.SkipWithError("the format read nothing");
            return;
        }
        benchmark::DoNotOptimize(picture->beginRead());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * imageWidth * imageHeight * 3);
}

void FreeImageLoad(benchmark::State& state)
{
    const juce::MemoryBlock& bytes = getPngBytes();
    for (auto _ : state)
    {
        FIBITMAP* bitmap = loadWithFreeImage(bytes);
        if (bitmap == nullptr)
        {
            state.SkipWithError("FreeImage loaded nothing");
            return;
        }
        benchmark::DoNotOptimize(FreeImage_GetBits(bitmap));
        FreeImage_Unload(bitmap);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * imageWidth * imageHeight * 3);
}

void FreeImageFormatReadAndUpload(benchmark::State& state)
{
    auto& host = graphicsbench::getHost<ImageReadBenchHost>();
    const auto scope = graphicsbench::enterContext(state, host);
    if (scope == nullptr)
        return;
    const juce::MemoryBlock& bytes = getPngBytes();
    qix::Ref<BenchImageGenerator> generator(new BenchImageGenerator());
    for (auto _ : state)
    {
        qix::Ref<graphics::Color2dBuffer> picture = readThroughFormat(bytes);
        if (picture.get() == nullptr || !generator->uploadWith(*host.context, *picture))
        {
            state.SkipWithError("nothing read or uploaded");
            return;
        }
        host.gl->getEntryPoints().Finish();
        state.PauseTiming();
        generator->releaseWith(*host.context);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * imageWidth * imageHeight * 3);
}

void FreeImageLoadAndTexImage(benchmark::State& state)
{
    auto& host = graphicsbench::getHost<ImageReadBenchHost>();
    const auto scope = graphicsbench::enterContext(state, host);
    if (scope == nullptr)
        return;
    const graphics::GLEntryPoints& gl = host.gl->getEntryPoints();
    const juce::MemoryBlock& bytes = getPngBytes();
    graphicsbench::RawGLObjects raw(*host.gl);
    for (auto _ : state)
    {
        FIBITMAP* bitmap = loadWithFreeImage(bytes);
        if (bitmap == nullptr)
        {
            state.SkipWithError("FreeImage loaded nothing");
            return;
        }
        GLuint texture = 0;
        gl.GenTextures(1, &texture);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, imageWidth, imageHeight, 0, GL_BGR, GL_UNSIGNED_BYTE,
                      FreeImage_GetBits(bitmap));
        gl.Finish();
        state.PauseTiming();
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.DeleteTextures(1, &texture);
        FreeImage_Unload(bitmap);
        state.ResumeTiming();
    }
    host.context->resetRenderState();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * imageWidth * imageHeight * 3);
}
} // namespace

BENCHMARK(FreeImageFormatRead)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeImageLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeImageFormatReadAndUpload)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeImageLoadAndTexImage)->Unit(benchmark::kMillisecond);
