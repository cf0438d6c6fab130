// A group generator of 1,000 plane children computing its geometry once per
// frame (each child's placed plane gathered into the group), against the same
// 1,000 children's geometries computed in a plain loop that fills a vector,
// in the same run, on a renderer that draws nothing: what the group adds to
// the work of its children. The loop computes the children of a group of
// its own, so that both sides' planes sit as deep among their owners. The
// ratio within one run is what counts; on a shared machine, interleave the
// repetitions:
//
//   taskset -c 7 build/bench/bench/PluginsNodeGenerator_bench --benchmark_repetitions=20
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include "NodeBenchHost.h"

#include <Plugins/Node/Generator/GroupNodeGenerator.h>

#include <KavelSDK/Graphics/DummyGraphicsRenderer.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int childCount = 1000;

void ensureHost()
{
    nodebench::ensureNodeBenchHost();
}

// A 1 x 1 plane at its place in a row, its placement matrix computed.
kavel::PlaneNodeGenerator* makePlane(int i)
{
    auto* plane = new kavel::PlaneNodeGenerator();
    auto* placed = new kavel::PositionOrientation3dPlacement();
    placed->setPosition({static_cast<float>(i % 40), 0.0f, static_cast<float>(i / 40)});
    plane->placement.set(placed, false);
    plane->updateLocalMatrix();
    return plane;
}

void groupOfPlanes(benchmark::State& state)
{
    ensureHost();
    const qix::Ref<kavel::GroupNodeGenerator> group(new kavel::GroupNodeGenerator());
    for (int i = 0; i < childCount; ++i)
        group->generators.append(makePlane(i), false);
    kavel::DummyGraphicsRenderer renderer;
    // The planes are built before the first frame, as a preload builds them.
    group->computeGeometry(renderer);
    for (auto _ : state)
    {
        kavel::Geometry* geometry = group->computeGeometry(renderer);
        benchmark::DoNotOptimize(geometry);
    }
    state.counters["parts"] = group->getGroupGeometry().getNumGeometries();
}

// The group's own children, so that each plane computes as deep in its
// owners as in the group (an element's timing looks up its owners).
void planesInAPlainLoop(benchmark::State& state)
{
    ensureHost();
    const qix::Ref<kavel::GroupNodeGenerator> group(new kavel::GroupNodeGenerator());
    for (int i = 0; i < childCount; ++i)
        group->generators.append(makePlane(i), false);
    kavel::DummyGraphicsRenderer renderer;
    std::vector<kavel::Geometry*> parts;
    parts.reserve(childCount);
    group->computeGeometry(renderer);
    for (auto _ : state)
    {
        parts.clear();
        for (int i = 0; i < group->generators.size(); ++i)
            if (kavel::Geometry* geometry = group->generators.getElement(i)->computeGeometry(renderer))
                parts.push_back(geometry);
        benchmark::DoNotOptimize(parts.data());
    }
    state.counters["parts"] = static_cast<double>(parts.size());
}
} // namespace

BENCHMARK(groupOfPlanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(planesInAPlainLoop)->Unit(benchmark::kMicrosecond);
