// Building a knot spline of precision 1,000,000 from scratch (its vertices
// with their unit tangents and direction frames, its polyline and its points)
// against a plain loop computing the same positions, tangents, frames and
// texture coordinates, and the same index lists, into vectors in the same
// run (goal: within 1.5 times).
//
//   taskset -c 7 build/bench/bench/PluginsNodeGenerator_bench --benchmark_filter=Spline
//       --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include "NodeBenchHost.h"

#include <Plugins/Node/Generator/Spline/KnotSplineGeometry.h>

#include <KavelSDK/Type/VectorMath.h>

#include <qix/core/ClassRegistry.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int splineKnotPrecision = 1000000;

void splineKnot(benchmark::State& state)
{
    nodebench::ensureNodeBenchHost();
    qix::Class* c = qix::findClass("KnotSplineGeometry");
    const qix::Ref<kavel::KnotSplineGeometry> knot(
        c != nullptr ? dynamic_cast<kavel::KnotSplineGeometry*>(c->createObject()) : nullptr);
    knot->precision.setValue(splineKnotPrecision, true);
    knot->ensureUpToDate();
    for (auto _ : state)
    {
        knot->invalidate();
        knot->ensureUpToDate();
        benchmark::DoNotOptimize(knot->getNumVertices());
    }
    state.counters["vertices"] = knot->getNumVertices();
}

void splineKnotLoop(benchmark::State& state)
{
    const int n = splineKnotPrecision;
    const auto count = static_cast<size_t>(n) + 1;
    std::vector<glm::vec3> positions, normals, tangents, bitangents;
    std::vector<glm::vec2> texCoords;
    std::vector<uint32_t> strip, adjacency, dots;
    for (auto _ : state)
    {
        for (std::vector<glm::vec3>* v : {&positions, &normals, &tangents, &bitangents})
        {
            v->clear();
            v->reserve(count);
        }
        texCoords.clear();
        texCoords.reserve(count);
        strip.clear();
        strip.reserve(count);
        adjacency.clear();
        adjacency.reserve(count + 2);
        dots.clear();
        dots.reserve(count - 1);
        const float step = static_cast<float>(6.283185307179586) / static_cast<float>(n);
        glm::vec3 previous = kavel::KnotSplineGeometry::evaluateKnot(0, -step);
        glm::vec3 current = kavel::KnotSplineGeometry::evaluateKnot(0, 0.0f);
        for (int i = 0; i <= n; ++i)
        {
            const glm::vec3 next = kavel::KnotSplineGeometry::evaluateKnot(0, static_cast<float>(i + 1) * step);
            const glm::vec3 tangent = glm::normalize(next - previous);
            const kavel::DirectionFrame frame = kavel::getDirectionFrame(tangent);
            const float f = static_cast<float>(i) / static_cast<float>(n);
            positions.push_back(current);
            normals.push_back(frame.normal);
            texCoords.emplace_back(f, f);
            tangents.push_back(tangent);
            bitangents.push_back(frame.bitangent);
            previous = current;
            current = next;
        }
        // The closed polyline over every vertex, its adjacency wrapping its
        // ends, and the points without the repeated last vertex.
        adjacency.push_back(static_cast<uint32_t>(n - 1));
        for (uint32_t i = 0; i < count; ++i)
        {
            strip.push_back(i);
            adjacency.push_back(i);
        }
        adjacency.push_back(1);
        for (uint32_t i = 0; i + 1 < count; ++i)
            dots.push_back(i);
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(dots.data());
    }
    state.counters["vertices"] = static_cast<double>(positions.size());
}
} // namespace

BENCHMARK(splineKnot)->Unit(benchmark::kMillisecond);
BENCHMARK(splineKnotLoop)->Unit(benchmark::kMillisecond);
