// One evaluation of each of 1000 links, each driving one Percentage test
// target: without modifiers, and with one active source modifier. The
// baseline, in the same run, is a plain loop writing the same values into
// the same targets with copyTo. Each run counts the C++ allocations it makes
// (operator new) per link evaluation: none without modifiers while the
// classes stay, one temporary holder and its copy of the target's value per
// target with an active source modifier.

#include "common/AllocationCounting.h"
#include "KavelSDK/SdkTestSupport.h"
#include "KavelSDK/Tool/LinkTestSupport.h"

#include <KavelSDK/Engine/FrameInformation.h>
#include <KavelSDK/Tool/Link.h>

#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int linkCount = 1000;

class LinkBenchWorld
{
public:
    explicit LinkBenchWorld(bool withModifier)
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(new sdktest::SdkModules(new linktest::LinkTestLibrary()));
        bank = new kavel::LinkBank();
        for (int i = 0; i < linkCount; ++i)
        {
            kavel::Link* link = linktest::makeLink({0.0});
            if (withModifier)
                linktest::addModifier(linktest::sourceOf(*link)->modifiers, 0.0)->recording = false;
            linktest::sourceOf(*link)->feed((i % 100) / 100.0);
            bank->links.append(link, false);
        }
    }

    ~LinkBenchWorld()
    {
        bank = nullptr;
        auto& top = qix::TopLevelLibrary::getInstance();
        top.releasePrototypes();
        top.removeSubLibrary("KavelSDKTest");
        qix::shutdownCoreLibraries();
    }

    void propagateAll()
    {
        for (int i = 0; i < linkCount; ++i)
            bank->links[i]->propagate(frame);
    }

    qix::Ref<kavel::LinkBank> bank;
    kavel::FrameInformation frame;
};

void runLinks(benchmark::State& state, bool withModifier)
{
    LinkBenchWorld world(withModifier);
    // The first evaluation makes the holders that later ones reuse.
    world.propagateAll();
    const int64_t before = benchalloc::allocationsSoFar();
    for (auto _ : state)
        world.propagateAll();
    const int64_t made = benchalloc::allocationsSoFar() - before;
    state.counters["allocationsPerLink"] =
        benchmark::Counter(static_cast<double>(made) / linkCount, benchmark::Counter::kAvgIterations);
    state.counters["perLink"] = benchmark::Counter(
        static_cast<double>(linkCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PropagateWithoutModifiers(benchmark::State& state)
{
    runLinks(state, false);
}
BENCHMARK(BM_PropagateWithoutModifiers)->Unit(benchmark::kMicrosecond);

void BM_PropagateWithOneSourceModifier(benchmark::State& state)
{
    runLinks(state, true);
}
BENCHMARK(BM_PropagateWithOneSourceModifier)->Unit(benchmark::kMicrosecond);

// The same values written straight into the same targets.
void BM_PlainCopyToTargets(benchmark::State& state)
{
    LinkBenchWorld world(false);
    std::vector<qix::Ref<qix::Percentage>> values;
    std::vector<qix::Object*> targets;
    for (int i = 0; i < linkCount; ++i)
    {
        kavel::Link* link = world.bank->links[i];
        values.emplace_back(new qix::Percentage());
        values.back()->setValue(linktest::sourceOf(*link)->value.getValue(), false);
        targets.push_back(&linktest::targetOf(*link, 0)->driven);
    }
    const int64_t before = benchalloc::allocationsSoFar();
    for (auto _ : state)
        for (int i = 0; i < linkCount; ++i)
            values[static_cast<size_t>(i)]->copyTo(*targets[static_cast<size_t>(i)]);
    const int64_t made = benchalloc::allocationsSoFar() - before;
    state.counters["allocationsPerLink"] =
        benchmark::Counter(static_cast<double>(made) / linkCount, benchmark::Counter::kAvgIterations);
    state.counters["perLink"] = benchmark::Counter(
        static_cast<double>(linkCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainCopyToTargets)->Unit(benchmark::kMicrosecond);
} // namespace
