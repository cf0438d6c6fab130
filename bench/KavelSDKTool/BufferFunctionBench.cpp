// The buffer functions' refills, each beside a plain loop over a
// std::vector<float> doing the same arithmetic in the same run: the refresh
// of a buffer shape with 8 and with 1024 non-zero samples convolved over a
// window of width 0.01 (11 samples each side), and the bufferisation of a
// real function that changed since its last fill. Each run counts the C++
// allocations it makes per pass (operator new): the sizes are fixed, so a
// refresh makes none and a bufferisation one, its output object.

#include "common/AllocationCounting.h"
#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/Tool/Function/BufferFunctionTestSupport.h"

#include <KavelSDK/Tool/Function/BufferFunctionShape.h>
#include <KavelSDK/Tool/Function/BufferisableFunction.h>

#include <qix/core/ClassRegistry.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Number.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int shapeSamples = kavel::BufferFunctionShape::numSamples;
constexpr double windowWidth = 0.01;

using bufferfunctiontest::SamplesProbeShape;

// A window falling linearly from 1 in the centre.
class BenchLinearWindow : public kavel::FunctionShape
{
public:
    double evaluate(double x) const override { return x; }

    QIX_CLASS(BenchLinearWindow, FunctionShape)
};

// gain · x + 0.1 over [0, 1].
class BenchRampFunction : public kavel::BufferisableFunction
{
public:
    BenchRampFunction() = default;
    BenchRampFunction(qix::Class* input, qix::Class* output) : kavel::BufferisableFunction(input, output) {}

    qix::Real gain{0.5};

    bool compute(double x, qix::Object& output) const override
    {
        auto* number = castTo<qix::Number>(&output);
        if (number == nullptr)
            return false;
        number->setNumericValue(gain.getValue() * x + 0.1);
        return true;
    }
    bool getDisplayedInputRange(double& begin, double& end) const override
    {
        begin = 0.0;
        end = 1.0;
        return true;
    }

    QIX_CLASS(BenchRampFunction, BufferisableFunction, .members = {{QIX_MEMBER(gain)}})
};

class BufferBenchLibrary : public qix::Library
{
public:
    BufferBenchLibrary()
    {
        declare<SamplesProbeShape>();
        declare<BenchLinearWindow>();
        declare<BenchRampFunction>();
    }
    juce::String getName() const override { return "BufferBench"; }
};

class BufferBenchWorld
{
public:
    BufferBenchWorld()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new sdktest::SdkModules(new BufferBenchLibrary()));
    }
    ~BufferBenchWorld()
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }
};

// Every stride-th sample is 1: 8 of them for a stride of 128.
std::vector<float> spacedSamples(int stride)
{
    std::vector<float> samples(shapeSamples, 0.0f);
    for (int i = 0; i < shapeSamples; i += stride)
        samples[static_cast<size_t>(i)] = 1.0f + static_cast<float>(i % 7);
    return samples;
}

void countPasses(benchmark::State& state, int64_t allocationsBefore)
{
    state.counters["allocationsPerPass"] = benchmark::Counter(
        static_cast<double>(benchalloc::allocationsSoFar() - allocationsBefore), benchmark::Counter::kAvgIterations);
}

void runShapeRefresh(benchmark::State& state, int stride)
{
    BufferBenchWorld world;
    SamplesProbeShape shape;
    shape.samples = spacedSamples(stride);
    shape.convolution.shape.set(new BenchLinearWindow(), false);
    shape.convolution.windowWidth.setValue(windowWidth, true);
    shape.refreshBuffer();
    const int64_t before = benchalloc::allocationsSoFar();
    for (auto _ : state)
    {
        shape.invalidateBuffer();
        shape.refreshBuffer();
        benchmark::DoNotOptimize(shape.getShapeValues()[512]);
    }
    countPasses(state, before);
}

// The same fill, spread and division over plain vectors.
void runPlainConvolution(benchmark::State& state, int stride)
{
    const std::vector<float> samples = spacedSamples(stride);
    std::vector<float> values(shapeSamples);
    std::vector<float> sums(shapeSamples);
    const BenchLinearWindow window;
    const int f = static_cast<int>((shapeSamples - 1) * windowWidth + 1.0);
    const double reach = f;
    const int64_t before = benchalloc::allocationsSoFar();
    for (auto _ : state)
    {
        for (int i = 0; i < shapeSamples; ++i)
            values[static_cast<size_t>(i)] = samples[static_cast<size_t>(i)];
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int i = 0; i < shapeSamples; ++i)
        {
            const float v = values[static_cast<size_t>(i)];
            if (v == 0.0f)
                continue;
            const int lo = std::max(0, i - f);
            const int hi = std::min(shapeSamples - 1, i + f);
            for (int j = lo; j < i; ++j)
                sums[static_cast<size_t>(j)] += static_cast<float>(window.evaluate(1.0 - (i - j) / reach) * v);
            sums[static_cast<size_t>(i)] += v;
            for (int j = i + 1; j <= hi; ++j)
                sums[static_cast<size_t>(j)] += static_cast<float>(window.evaluate(1.0 - (j - i) / reach) * v);
        }
        for (int k = 0; k < shapeSamples; ++k)
            values[static_cast<size_t>(k)] = sums[static_cast<size_t>(k)] / 2.0f;
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    countPasses(state, before);
}

void BM_RefreshShapeOf8Samples(benchmark::State& state)
{
    runShapeRefresh(state, 128);
}
BENCHMARK(BM_RefreshShapeOf8Samples)->Unit(benchmark::kMicrosecond);

void BM_PlainConvolutionOf8Samples(benchmark::State& state)
{
    runPlainConvolution(state, 128);
}
BENCHMARK(BM_PlainConvolutionOf8Samples)->Unit(benchmark::kMicrosecond);

void BM_RefreshShapeOf1024Samples(benchmark::State& state)
{
    runShapeRefresh(state, 1);
}
BENCHMARK(BM_RefreshShapeOf1024Samples)->Unit(benchmark::kMicrosecond);

void BM_PlainConvolutionOf1024Samples(benchmark::State& state)
{
    runPlainConvolution(state, 1);
}
BENCHMARK(BM_PlainConvolutionOf1024Samples)->Unit(benchmark::kMicrosecond);

void BM_BufferiseChangedRealFunction(benchmark::State& state)
{
    BufferBenchWorld world;
    BenchRampFunction function(qix::findClass("Real"), qix::findClass("Real"));
    function.bufferise();
    double gain = 0.5;
    const int64_t before = benchalloc::allocationsSoFar();
    for (auto _ : state)
    {
        gain = gain == 0.5 ? 0.25 : 0.5;
        function.gain.setValue(gain, true);
        function.bufferise();
        benchmark::DoNotOptimize(function.bufferData[1023]);
    }
    countPasses(state, before);
}
BENCHMARK(BM_BufferiseChangedRealFunction)->Unit(benchmark::kMicrosecond);

// The same 1024 records, computed straight into a vector.
void BM_PlainRecordsOfARealFunction(benchmark::State& state)
{
    std::vector<float> records(kavel::BufferisableFunction::numRecords);
    double gain = 0.5;
    const int64_t before = benchalloc::allocationsSoFar();
    for (auto _ : state)
    {
        gain = gain == 0.5 ? 0.25 : 0.5;
        benchmark::DoNotOptimize(gain);
        for (size_t i = 0; i < records.size(); ++i)
        {
            const double x = static_cast<double>(i) / (kavel::BufferisableFunction::numRecords - 1);
            records[i] = static_cast<float>(gain * x + 0.1);
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::ClobberMemory();
    }
    countPasses(state, before);
}
BENCHMARK(BM_PlainRecordsOfARealFunction)->Unit(benchmark::kMicrosecond);
} // namespace
