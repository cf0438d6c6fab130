// Building an SVG spline over a path of 10,000 cubic segments (flattened at
// the default tolerance, edges left uncut: its polylines, their tangents and
// texture coordinates, its vertices and its primitives) against the
// framework's flattening iterator walking the same path at the same
// tolerance into a vector of points, in the same run (goal: within 1.5
// times).
//
//   taskset -c 7 build/bench/bench/PluginsNodeGenerator_bench --benchmark_filter=PathFlatten
//       --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include "NodeBenchHost.h"

#include <Plugins/Node/FileFormat/SvgFileFormat.h>
#include <Plugins/Node/Generator/Spline/SvgSplineGeometry.h>

#include <qix/core/ClassRegistry.h>

#include <glm/vec2.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int pathFlattenSegments = 10000;

// A wave of cubic segments, each 20 units long and 30 high, in ten closed
// rows.
const juce::Path& pathFlattenWave()
{
    static const juce::Path path = [] {
        juce::Path p;
        constexpr int perRow = pathFlattenSegments / 10;
        for (int row = 0; row < 10; ++row)
        {
            const auto y = static_cast<float>(row) * 100.0f;
            p.startNewSubPath(0.0f, y);
            for (int i = 0; i < perRow; ++i)
            {
                const auto x = static_cast<float>(i) * 20.0f;
                const float s = (i % 2 == 0) ? 30.0f : -30.0f;
                p.cubicTo(x + 5.0f, y + s, x + 15.0f, y - s, x + 20.0f, y);
            }
            p.closeSubPath();
        }
        return p;
    }();
    return path;
}

void pathFlattenSvgSpline(benchmark::State& state)
{
    nodebench::ensureNodeBenchHost();
    const qix::Ref<kavel::SvgContent> content(new kavel::SvgContent());
    content->path = pathFlattenWave();
    qix::Class* c = qix::findClass("SvgSplineGeometry");
    const qix::Ref<kavel::SvgSplineGeometry> spline(
        c != nullptr ? dynamic_cast<kavel::SvgSplineGeometry*>(c->createObject()) : nullptr);
    spline->content.set(content.get(), false);
    spline->maxDistance.setValue(0.0, true);
    spline->ensureUpToDate();
    for (auto _ : state)
    {
        spline->invalidate();
        spline->ensureUpToDate();
        benchmark::DoNotOptimize(spline->getNumVertices());
    }
    state.counters["vertices"] = spline->getNumVertices();
    spline->content.set(nullptr, false);
}

void pathFlattenIterator(benchmark::State& state)
{
    const juce::Path& path = pathFlattenWave();
    const float tolerance = 0.6f;
    std::vector<glm::vec2> points;
    for (auto _ : state)
    {
        points.clear();
        juce::PathFlatteningIterator it(path, juce::AffineTransform(), tolerance);
        while (it.next())
        {
            if (it.subPathIndex == 0)
                points.emplace_back(it.x1, it.y1);
            points.emplace_back(it.x2, it.y2);
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.counters["vertices"] = static_cast<double>(points.size());
}
} // namespace

BENCHMARK(pathFlattenSvgSpline)->Unit(benchmark::kMillisecond);
BENCHMARK(pathFlattenIterator)->Unit(benchmark::kMillisecond);
