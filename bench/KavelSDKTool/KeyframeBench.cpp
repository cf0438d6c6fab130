// The evaluation of a keyframe curve of 1000 linear keys (seconds to reals,
// one key a second, values of a fixed pseudo-random walk), at 10,000
// increasing and at 10,000 random positions per pass, beside a plain
// std::upper_bound and lerp over two std::vector<double> of the same keys in
// the same run. Each run counts the C++ allocations it makes per evaluation
// (operator new): a linear segment is written in place, so neither makes any.

#include "common/AllocationCounting.h"
#include "KavelSDK/SdkTestSupport.h"

#include <KavelSDK/Tool/Function/KeyframeFunction.h>

#include <qix/core/ClassRegistry.h>
#include <qix/runtime/CoreLibrary.h>
#include <qix/values/Real.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
constexpr int numKeys = 1000;
constexpr int numPositions = 10000;

class KeyframeBenchWorld
{
public:
    KeyframeBenchWorld()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new sdktest::SdkModules());
    }
    ~KeyframeBenchWorld()
    {
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }
};

struct Keys
{
    std::vector<double> positions;
    std::vector<double> values;
};

Keys makeKeys()
{
    Keys keys;
    std::mt19937 random(166);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    double value = 0.0;
    for (int i = 0; i < numKeys; ++i)
    {
        keys.positions.push_back(static_cast<double>(i));
        keys.values.push_back(value);
        value += step(random);
    }
    return keys;
}

std::vector<double> makePositions(bool increasing)
{
    std::vector<double> positions(numPositions);
    const double last = numKeys - 1;
    if (increasing)
    {
        for (int i = 0; i < numPositions; ++i)
            positions[static_cast<size_t>(i)] = last * i / numPositions;
        return positions;
    }
    std::mt19937 random(1660);
    std::uniform_real_distribution<double> anywhere(-1.0, last + 1.0);
    for (double& x : positions)
        x = anywhere(random);
    return positions;
}

void countEvaluations(benchmark::State& state, int64_t allocationsBefore)
{
    state.counters["allocationsPerEvaluation"] = benchmark::Counter(
        static_cast<double>(benchalloc::allocationsSoFar() - allocationsBefore) / static_cast<double>(numPositions),
        benchmark::Counter::kAvgIterations);
    state.counters["evaluations"] =
        benchmark::Counter(static_cast<double>(numPositions), benchmark::Counter::kIsIterationInvariantRate);
}

void runKeyframeCurve(benchmark::State& state, bool increasing)
{
    KeyframeBenchWorld world;
    const Keys keys = makeKeys();
    const qix::Ref<kavel::KeyframeFunction> curve(dynamic_cast<kavel::KeyframeFunction*>(
        qix::findClass("KeyframeFunction({input=Seconds,output=Real})")->createObject()));
    qix::Real value;
    for (int i = 0; i < numKeys; ++i)
    {
        value.setValue(keys.values[static_cast<size_t>(i)], false);
        curve->addKeyframe(keys.positions[static_cast<size_t>(i)], value, false, true);
    }
    const std::vector<double> positions = makePositions(increasing);
    qix::Real output;
    curve->compute(0.5, output);
    const int64_t before = benchalloc::allocationsSoFar();
    for (auto _ : state)
    {
        double sum = 0.0;
        for (const double x : positions)
        {
            curve->compute(x, output);
            sum += output.getValue();
        }
        benchmark::DoNotOptimize(sum);
    }
    countEvaluations(state, before);
}

// The same keys and the same rule (held ends, a line between keys) over
// plain vectors.
void runPlainLerp(benchmark::State& state, bool increasing)
{
    const Keys keys = makeKeys();
    const std::vector<double> positions = makePositions(increasing);
    const int64_t before = benchalloc::allocationsSoFar();
    for (auto _ : state)
    {
        double sum = 0.0;
        for (const double x : positions)
        {
            const auto after = std::upper_bound(keys.positions.begin(), keys.positions.end(), x);
            double y = 0.0;
            if (after == keys.positions.begin())
                y = keys.values.front();
            else if (after == keys.positions.end())
                y = keys.values.back();
            else
            {
                const auto i = static_cast<size_t>(after - keys.positions.begin());
                const double t = (x - keys.positions[i - 1]) / (keys.positions[i] - keys.positions[i - 1]);
                y = keys.values[i - 1] + (keys.values[i] - keys.values[i - 1]) * t;
            }
            sum += y;
        }
        benchmark::DoNotOptimize(sum);
    }
    countEvaluations(state, before);
}

void BM_KeyframeCurveAtIncreasingPositions(benchmark::State& state)
{
    runKeyframeCurve(state, true);
}
BENCHMARK(BM_KeyframeCurveAtIncreasingPositions)->Unit(benchmark::kMillisecond);

void BM_PlainLerpAtIncreasingPositions(benchmark::State& state)
{
    runPlainLerp(state, true);
}
BENCHMARK(BM_PlainLerpAtIncreasingPositions)->Unit(benchmark::kMillisecond);

void BM_KeyframeCurveAtRandomPositions(benchmark::State& state)
{
    runKeyframeCurve(state, false);
}
BENCHMARK(BM_KeyframeCurveAtRandomPositions)->Unit(benchmark::kMillisecond);

void BM_PlainLerpAtRandomPositions(benchmark::State& state)
{
    runPlainLerp(state, false);
}
BENCHMARK(BM_PlainLerpAtRandomPositions)->Unit(benchmark::kMillisecond);
} // namespace
