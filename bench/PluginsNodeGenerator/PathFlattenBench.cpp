// Building an SVG spline over a path of 10,000 cubic segments (flattened at
// the default tolerance, edges left uncut: its polylines, their tangents and
// texture coordinates, its vertices and its primitives) against the
// framework's flattening iterator walking the same path at the same
// tolerance into a vector of points, in the same run (goal: within 1.5
// times); and the bare work of the spline written into plain vectors, the
// floor of what the spline can take.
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

#include <algorithm>
#include <cmath>
#include <cstdint>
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
// The bare work of the spline in plain vectors: the same walk, each point
// placed, the polylines' lengths, tangents, bitangents and texture
// coordinates, the five attributes and the three index lists.
void pathFlattenBareVertices(benchmark::State& state)
{
    const juce::Path& path = pathFlattenWave();
    const juce::Rectangle<float> bounds = path.getBounds();
    struct Strip
    {
        size_t first = 0;
        bool closed = false;
    };
    std::vector<glm::vec2> points;
    std::vector<Strip> strips;
    std::vector<glm::vec3> positions, normals, tangents, bitangents;
    std::vector<glm::vec2> texCoords;
    std::vector<float> along;
    std::vector<uint32_t> strip, adjacency, dots;
    for (auto _ : state)
    {
        points.clear();
        strips.clear();
        juce::PathFlatteningIterator it(path, juce::AffineTransform(), 0.6f);
        const auto place = [&](float x, float y) {
            return glm::vec2(x - bounds.getX() - bounds.getWidth() * 0.5f,
                             bounds.getHeight() - (y - bounds.getY()) - bounds.getHeight() * 0.5f);
        };
        while (it.next())
        {
            if (it.subPathIndex == 0)
                strips.push_back({points.size(), false});
            points.push_back(place(it.x1, it.y1));
            if (it.closesSubPath || it.isLastInSubpath())
                points.push_back(place(it.x2, it.y2));
            if (it.closesSubPath)
                strips.back().closed = true;
        }
        const size_t count = points.size();
        for (std::vector<glm::vec3>* v : {&positions, &normals, &tangents, &bitangents})
            v->clear();
        texCoords.clear();
        strip.clear();
        adjacency.clear();
        dots.clear();
        along.resize(count);
        float total = 0.0f;
        for (size_t k = 0; k < strips.size(); ++k)
        {
            const size_t first = strips[k].first;
            const size_t end = k + 1 < strips.size() ? strips[k + 1].first : count;
            float length = 0.0f;
            for (size_t i = first; i < end; ++i)
            {
                if (i > first)
                    length += glm::distance(points[i], points[i - 1]);
                along[i] = length;
            }
            for (size_t i = first; i < end; ++i)
            {
                const glm::vec2 d = points[std::min(i + 1, end - 1)] - points[i > first ? i - 1 : first];
                const glm::vec3 t(glm::normalize(d) * length, 0.0f);
                positions.emplace_back(points[i], 0.0f);
                normals.emplace_back(0.0f, 0.0f, 1.0f);
                tangents.push_back(t);
                bitangents.push_back(glm::normalize(glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), t)));
                texCoords.emplace_back(total + along[i], along[i] / length);
                strip.push_back(static_cast<uint32_t>(i));
                adjacency.push_back(static_cast<uint32_t>(i));
                if (!strips[k].closed || i + 1 < end)
                    dots.push_back(static_cast<uint32_t>(i));
            }
            total += length;
            strip.push_back(0xFFFFFFFFu);
            adjacency.push_back(0xFFFFFFFFu);
        }
        for (glm::vec2& t : texCoords)
            t.x /= total;
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(dots.data());
    }
    state.counters["vertices"] = static_cast<double>(positions.size());
}
} // namespace

BENCHMARK(pathFlattenSvgSpline)->Unit(benchmark::kMillisecond);
BENCHMARK(pathFlattenIterator)->Unit(benchmark::kMillisecond);
BENCHMARK(pathFlattenBareVertices)->Unit(benchmark::kMillisecond);
