// One 1920 x 1080 frame encoded into memory by each image-sequence encoder
// (PNG with alpha at the default compression, Targa run-length with alpha,
// JPEG at the default superb quality without alpha), from a plane stored top
// row first so that the copy turns it over, against FreeImage's own save of
// the same picture, already in a bitmap, with the same flags into FreeImage's
// memory stream. The difference is the one copy into the bitmap and the
// output adapter. Goal: each encoder within 1.1x of FreeImage's save.
//
//   build/bench/bench/PluginsLayerRenderToFilesEncoder_bench
#include "KavelSDK/SdkTestSupport.h"

#include <Plugins/Layer/LayerLibrary.h>
#include <Plugins/Layer/RenderToFilesEncoder/FreeImageImageSequenceEncoders.h>

#include <graphics/ColorBuffer.h>

#include <qix/runtime/CoreLibrary.h>

#include <FreeImage.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;

// The SDK's modules and the layer plug-in, loaded for the run's length.
class EncodeBenchWorld
{
public:
    EncodeBenchWorld()
    {
        qix::initializeCoreLibraries();
        auto& top = qix::TopLevelLibrary::getInstance();
        top.addSubLibrary(new sdktest::SdkModules());
        kavel::PluginLibrary* plugin = kavel::createLayerLibrary();
        if (plugin == nullptr)
            std::abort();
        plugin->initialize();
        top.addSubLibrary(plugin);
    }

    ~EncodeBenchWorld()
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        if (auto* plugin = dynamic_cast<kavel::PluginLibrary*>(top.findSubLibrary("Layer")))
        {
            static_cast<qix::Library*>(plugin)->deinitialize();
            plugin->deinitialize();
            top.removeSubLibrary(plugin);
        }
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }
};

// A gradient with some noise, as a rendered frame might be.
uint8_t valueAt(int x, int y, int channel, juce::Random& random)
{
    return static_cast<uint8_t>((channel == 0   ? x / 8
                                 : channel == 1 ? y / 5
                                 : channel == 2 ? (x + y) / 12
                                                : 255 - x / 9)
                                + random.nextInt(8));
}

std::unique_ptr<graphics::OwnedColor2dBuffer> makeFrame(bool withAlpha)
{
    const int bytes = withAlpha ? 4 : 3;
    auto plane = std::make_unique<graphics::OwnedColor2dBuffer>(
        graphics::PixelFormat(withAlpha ? graphics::PixelColorSpace::bgra : graphics::PixelColorSpace::bgr, 0,
                              graphics::PixelSubSampling::none, qix::BufferComponentType::int8,
                              graphics::PixelCompression::none),
        frameWidth, frameHeight);
    juce::Random random(42);
    uint8_t* pixels = plane->beginWrite();
    const auto rowSize = static_cast<size_t>(plane->getRowSize());
    for (int y = 0; y < frameHeight; ++y)
        for (int x = 0; x < frameWidth; ++x)
            for (int c = 0; c < bytes; ++c)
                pixels[static_cast<size_t>(y) * rowSize + static_cast<size_t>(x * bytes + c)] =
                    valueAt(x, y, c, random);
    plane->endWrite(pixels);
    return plane;
}

// The same frame in a FreeImage bitmap, bottom row first.
FIBITMAP* makeBitmap(const graphics::OwnedColor2dBuffer& plane)
{
    const int bytes = plane.getBytesPerPixel();
    FIBITMAP* bitmap = FreeImage_Allocate(frameWidth, frameHeight, bytes * 8);
    const uint8_t* pixels = plane.beginRead();
    for (int y = 0; y < frameHeight; ++y)
        std::memcpy(FreeImage_GetScanLine(bitmap, frameHeight - 1 - y), pixels + y * plane.getRowSize(),
                    static_cast<size_t>(frameWidth * bytes));
    plane.endRead(pixels);
    return bitmap;
}

template <class Encoder, class Parameters>
void encodeFrames(benchmark::State& state, bool withAlpha, void (*set)(Parameters&))
{
    EncodeBenchWorld world;
    const std::unique_ptr<graphics::OwnedColor2dBuffer> plane = makeFrame(withAlpha);
    Encoder encoder;
    auto* parameters = new Parameters();
    if (set != nullptr)
        set(*parameters);
    encoder.parameters.set(parameters, false);
    juce::MemoryBlock block(static_cast<size_t>(frameWidth) * frameHeight * 8);
    size_t bytes = 0;
    for (auto _ : state)
    {
        juce::MemoryOutputStream stream(block, false);
        juce::String errorText;
        if (!encoder.encodeImage({plane.get()}, stream, errorText))
            state.SkipWithError(errorText.toRawUTF8());
        bytes = stream.getDataSize();
    }
    state.counters["fileBytes"] = static_cast<double>(bytes);
}

void saveFrames(benchmark::State& state, bool withAlpha, FREE_IMAGE_FORMAT format, int flags)
{
    EncodeBenchWorld world;
    const std::unique_ptr<graphics::OwnedColor2dBuffer> plane = makeFrame(withAlpha);
    FIBITMAP* bitmap = makeBitmap(*plane);
    DWORD bytes = 0;
    for (auto _ : state)
    {
        FIMEMORY* memory = FreeImage_OpenMemory();
        if (!FreeImage_SaveToMemory(format, bitmap, memory, flags))
            state.SkipWithError("FreeImage could not save");
        BYTE* data = nullptr;
        FreeImage_AcquireMemory(memory, &data, &bytes);
        FreeImage_CloseMemory(memory);
    }
    FreeImage_Unload(bitmap);
    state.counters["fileBytes"] = static_cast<double>(bytes);
}

void BM_PngEncoder(benchmark::State& state)
{
    encodeFrames<kavel::PngFreeImageImageSequenceRenderToFilesEncoder, kavel::PngFreeImageEncoderParameters>(
        state, true, nullptr);
}
BENCHMARK(BM_PngEncoder)->Unit(benchmark::kMillisecond);

void BM_PngFreeImageSave(benchmark::State& state)
{
    saveFrames(state, true, FIF_PNG, PNG_Z_BEST_SPEED);
}
BENCHMARK(BM_PngFreeImageSave)->Unit(benchmark::kMillisecond);

void BM_TargaRunLengthEncoder(benchmark::State& state)
{
    encodeFrames<kavel::TargaFreeImageImageSequenceRenderToFilesEncoder, kavel::TargaFreeImageEncoderParameters>(
        state, true, [](kavel::TargaFreeImageEncoderParameters& p) {
            p.exportAlpha.setValue(true);
            p.compressed.setValue(true);
        });
}
BENCHMARK(BM_TargaRunLengthEncoder)->Unit(benchmark::kMillisecond);

void BM_TargaRunLengthFreeImageSave(benchmark::State& state)
{
    saveFrames(state, true, FIF_TARGA, TARGA_SAVE_RLE);
}
BENCHMARK(BM_TargaRunLengthFreeImageSave)->Unit(benchmark::kMillisecond);

void BM_JpegEncoder(benchmark::State& state)
{
    encodeFrames<kavel::JpegFreeImageImageSequenceRenderToFilesEncoder, kavel::JpegFreeImageEncoderParameters>(
        state, false, nullptr);
}
BENCHMARK(BM_JpegEncoder)->Unit(benchmark::kMillisecond);

void BM_JpegFreeImageSave(benchmark::State& state)
{
    saveFrames(state, false, FIF_JPEG, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444 | JPEG_BASELINE);
}
BENCHMARK(BM_JpegFreeImageSave)->Unit(benchmark::kMillisecond);
} // namespace
