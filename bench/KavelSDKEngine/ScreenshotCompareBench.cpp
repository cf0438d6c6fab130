// Comparing a 1920 × 1080 screenshot with its reference, as the screenshot
// task does after each shot: two equal pictures, and two differing in 1 % of
// their pixels (one pixel in every hundred, so every row differs somewhere),
// against bare loops over the same pixel bytes of both pictures in the same
// run (the baselines: a byte-by-byte count and row memcmp). No services: the
// comparison works on the images alone.

#include <KavelSDK/Engine/RenderingEngineTasks.h>

#include <juce_graphics/juce_graphics.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int width = 1920;
constexpr int height = 1080;

juce::Image makePicture()
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = pixels.getLinePointer(y);
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = row + static_cast<size_t>(x) * static_cast<size_t>(pixels.pixelStride);
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = 255;
        }
    }
    return image;
}

struct Pictures
{
    Pictures()
    {
        // One pixel in every hundred one step redder.
        const juce::Image::BitmapData pixels(differing, juce::Image::BitmapData::readWrite);
        for (int i = 0; i < width * height; i += 100)
        {
            uint8_t* p = pixels.getPixelPointer(i % width, i / width);
            p[2] = static_cast<uint8_t>(p[2] + 1);
        }
    }
    const juce::Image current = makePicture();
    const juce::Image equal = current.createCopy();
    juce::Image differing = current.createCopy();
};

const Pictures& pictures()
{
    static const Pictures p;
    return p;
}

void compare(benchmark::State& state, const juce::Image& reference)
{
    const juce::Image& current = pictures().current;
    uint64_t different = 0;
    for (auto _ : state)
    {
        const kavel::ScreenshotComparison result = kavel::compareScreenshotImages(current, reference);
        different = result.numDifferentPixels;
        benchmark::DoNotOptimize(different);
    }
    state.counters["differentPixels"] = static_cast<double>(different);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4 * 2);
}

void BM_CompareEqualScreenshots(benchmark::State& state)
{
    compare(state, pictures().equal);
}
BENCHMARK(BM_CompareEqualScreenshots)->Unit(benchmark::kMillisecond);

void BM_CompareScreenshotsDifferingInOnePercent(benchmark::State& state)
{
    compare(state, pictures().differing);
}
BENCHMARK(BM_CompareScreenshotsDifferingInOnePercent)->Unit(benchmark::kMillisecond);

// The baseline: every byte of both equal pictures read once, row by row,
// counting the bytes that differ.
void BM_BarePixelByteLoop(benchmark::State& state)
{
    const juce::Image::BitmapData a(pictures().current, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(pictures().equal, juce::Image::BitmapData::readOnly);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(a.pixelStride);
    for (auto _ : state)
    {
        uint64_t different = 0;
        for (int y = 0; y < height; ++y)
        {
            const uint8_t* rowA = a.getLinePointer(y);
            const uint8_t* rowB = b.getLinePointer(y);
            for (size_t i = 0; i < rowBytes; ++i)
                different += rowA[i] != rowB[i] ? 1u : 0u;
        }
        benchmark::DoNotOptimize(different);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4 * 2);
}
BENCHMARK(BM_BarePixelByteLoop)->Unit(benchmark::kMillisecond);

// The least the same reads can cost: both equal pictures compared row by row
// with memcmp.
void BM_BareRowMemcmp(benchmark::State& state)
{
    const juce::Image::BitmapData a(pictures().current, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(pictures().equal, juce::Image::BitmapData::readOnly);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(a.pixelStride);
    for (auto _ : state)
    {
        int different = 0;
        for (int y = 0; y < height; ++y)
            different += std::memcmp(a.getLinePointer(y), b.getLinePointer(y), rowBytes) != 0 ? 1 : 0;
        benchmark::DoNotOptimize(different);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4 * 2);
}
BENCHMARK(BM_BareRowMemcmp)->Unit(benchmark::kMillisecond);
} // namespace
