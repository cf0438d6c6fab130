// A generated point cache of 100,000 points over 84 samples (100.8 MB of
// positions), in one run:
//   - PC2ReaderLoad: the reader's load of the file into a PC2 content (the
//     header's checks, one buffer of the declared floats, one read);
//   - PlainReadIntoVector: the same file's bytes after its header read with
//     one read call into a std::vector<float> of the same count (the
//     baseline).
// Goal: the reader within 1.2x of the baseline.
//
//   taskset -c 7 build/bench/bench/PluginsNodeFileFormat_bench --benchmark_filter=PC2\|Plain
#include "common/SharedLibraries.h"

#include <Plugins/Node/FileFormat/PC2File.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int32_t pc2BenchPoints = 100000;
constexpr int32_t pc2BenchSamples = 84;
constexpr int64_t pc2BenchFloats = int64_t{3} * pc2BenchPoints * pc2BenchSamples;

void appendBenchInt(std::string& bytes, int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((u >> shift) & 0xff);
}

struct PC2BenchHost
{
    PC2BenchHost()
        : file(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("kavel-pc2-bench-" + juce::String::toHexString(juce::Random().nextInt64()) + ".pc2"))
    {
        // The program's other hosts may have declared it already.
        benchlibraries::declareObjectLibraryOnce();
        std::string header("POINTCACHE2", 12);
        appendBenchInt(header, 1);
        appendBenchInt(header, pc2BenchPoints);
        appendBenchInt(header, 0);
        const float rate = 1.0f;
        int32_t rateBits = 0;
        std::memcpy(&rateBits, &rate, 4);
        appendBenchInt(header, rateBits);
        appendBenchInt(header, pc2BenchSamples);
        std::vector<float> floats(static_cast<size_t>(pc2BenchFloats));
        for (size_t i = 0; i < floats.size(); ++i)
            floats[i] = static_cast<float>(i % 4099) * 0.25f;
        juce::FileOutputStream out(file);
        if (!out.openedOk() || !out.write(header.data(), header.size())
            || !out.write(floats.data(), floats.size() * sizeof(float)))
            std::abort();
    }
    ~PC2BenchHost() { file.deleteFile(); }

    juce::File file;
};

PC2BenchHost& pc2BenchHost()
{
    static PC2BenchHost made;
    return made;
}

void PC2ReaderLoad(benchmark::State& state)
{
    const juce::File& file = pc2BenchHost().file;
    for (auto _ : state)
    {
        auto content = std::make_unique<kavel::PC2FileContent>();
        juce::String message;
        if (!content->loadFromFile(file, message) || message.isNotEmpty()
            || static_cast<int64_t>(content->positions.getNumElements()) != pc2BenchFloats)
        {
            state.SkipWithError("the cache did not load whole");
            break;
        }
        benchmark::DoNotOptimize(content->positions.getData());
    }
    state.SetBytesProcessed(state.iterations() * pc2BenchFloats * 4);
}

void PlainReadIntoVector(benchmark::State& state)
{
    const juce::File& file = pc2BenchHost().file;
    for (auto _ : state)
    {
        juce::FileInputStream in(file);
        if (!in.openedOk() || !in.setPosition(32))
        {
            state.SkipWithError("no file");
            break;
        }
        std::vector<float> floats(static_cast<size_t>(pc2BenchFloats));
        const int64_t bytes = pc2BenchFloats * 4;
        if (in.read(floats.data(), static_cast<int>(bytes)) != bytes)
        {
            state.SkipWithError("short read");
            break;
        }
        benchmark::DoNotOptimize(floats.data());
    }
    state.SetBytesProcessed(state.iterations() * pc2BenchFloats * 4);
}

BENCHMARK(PC2ReaderLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainReadIntoVector)->Unit(benchmark::kMillisecond);
} // namespace
