// Building the mesh primitives from scratch, each against the bare work in
// the same run:
// - a box of precision 100 x 100 x 100 against the same six grids and their
//   primitives added with addVertexGrid and addGridPrimitives to a plain mesh
//   (goal: within 1.1 times);
// - a geosphere of subdivision 6 against a bare loop doing the same midpoint
//   subdivision, with the same edge cache, into plain vectors (goal: within
//   2 times).
//
//   taskset -c 7 build/bench/bench/PluginsNodeGenerator_bench --benchmark_filter=Mesh
//       --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include "NodeBenchHost.h"

#include <Plugins/Node/Generator/Mesh/BoxGeometry.h>
#include <Plugins/Node/Generator/Mesh/GeosphereGeometry.h>

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <qix/core/ClassRegistry.h>

#include <glm/vec3.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
constexpr int meshBoxPrecision = 100;
constexpr int meshGeosphereSubdivision = 6;

template <class G>
qix::Ref<G> makeMeshGeometry(const char* className)
{
    nodebench::ensureNodeBenchHost();
    qix::Class* c = qix::findClass(className);
    return qix::Ref<G>(c != nullptr ? dynamic_cast<G*>(c->createObject()) : nullptr);
}

void meshBox(benchmark::State& state)
{
    qix::Ref<kavel::BoxGeometry> box = makeMeshGeometry<kavel::BoxGeometry>("BoxGeometry");
    // Uniform: the count along X is taken along Y and Z as well.
    box->precision.x.setValue(meshBoxPrecision, true);
    for (auto _ : state)
    {
        box->invalidate();
        box->ensureUpToDate();
        benchmark::DoNotOptimize(box->getNumVertices());
    }
    state.counters["vertices"] = box->getNumVertices();
}

// The six faces of the box, as its table lays them out.
struct MeshBenchFace
{
    glm::vec3 u, v, centre;
};

void meshBoxGrids(benchmark::State& state)
{
    qix::Ref<kavel::OwnedBufferArrayGeometry> mesh =
        makeMeshGeometry<kavel::OwnedBufferArrayGeometry>("OwnedBufferArrayGeometry");
    const uint32_t n = meshBoxPrecision + 1;
    const MeshBenchFace faces[6] = {{{0, 0, -1}, {0, -1, 0}, {0.5f, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {-0.5f, 0, 0}},
                                    {{1, 0, 0}, {0, -1, 0}, {0, 0, 0.5f}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, -0.5f}},
                                    {{1, 0, 0}, {0, 0, 1}, {0, 0.5f, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, -0.5f, 0}}};
    const int primitiveOrder[6] = {3, 2, 1, 0, 4, 5};
    for (auto _ : state)
    {
        mesh->clear();
        mesh->reserveVertexAttributes(6u * n * n, true, true, true, true, true, false);
        uint32_t first[6];
        for (int f = 0; f < 6; ++f)
            first[f] = mesh->addVertexGrid(faces[f].u, faces[f].v, {0, 0}, {1, 1}, n, n, faces[f].centre, false);
        for (const int f : primitiveOrder)
            mesh->addGridPrimitives(n, n, first[f], kavel::Wireframe::all, 0.0, 1.0, 0.0, 1.0, false);
        mesh->invalidate();
        benchmark::DoNotOptimize(mesh->getNumVertices());
    }
    state.counters["vertices"] = mesh->getNumVertices();
}

void meshGeosphere(benchmark::State& state)
{
    qix::Ref<kavel::GeosphereGeometry> sphere = makeMeshGeometry<kavel::GeosphereGeometry>("GeosphereGeometry");
    sphere->subdivision.setValue(meshGeosphereSubdivision, true);
    for (auto _ : state)
    {
        sphere->invalidate();
        sphere->ensureUpToDate();
        benchmark::DoNotOptimize(sphere->getNumVertices());
    }
    state.counters["vertices"] = sphere->getNumVertices();
}

glm::vec3 meshUnit(const glm::vec3& p)
{
    const float inverse = 1.0f / std::sqrt(p.y * p.y + p.x * p.x + p.z * p.z);
    return p * inverse;
}

void meshGeosphereLoop(benchmark::State& state)
{
    const auto t = static_cast<float>((1.0 + std::sqrt(5.0)) / 2.0);
    std::vector<glm::vec3> vertices;
    std::vector<glm::uvec3> triangles;
    std::vector<glm::uvec3> next;
    std::map<uint64_t, uint32_t> cache;
    for (auto _ : state)
    {
        vertices.clear();
        cache.clear();
        for (const glm::vec3& p : {glm::vec3(-1, t, 0), glm::vec3(1, t, 0), glm::vec3(-1, -t, 0), glm::vec3(1, -t, 0),
                                   glm::vec3(0, -1, t), glm::vec3(0, 1, t), glm::vec3(0, -1, -t), glm::vec3(0, 1, -t),
                                   glm::vec3(t, 0, -1), glm::vec3(t, 0, 1), glm::vec3(-t, 0, -1), glm::vec3(-t, 0, 1)})
            vertices.push_back(meshUnit(p));
        triangles = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                     {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                     {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
        const auto midpoint = [&](uint32_t p, uint32_t q) {
            const uint64_t key = kavel::GeosphereGeometry::getEdgeKey(p, q);
            if (const auto found = cache.find(key); found != cache.end())
                return found->second;
            const auto made = static_cast<uint32_t>(vertices.size());
            vertices.push_back(meshUnit((vertices[p] + vertices[q]) * 0.5f));
            cache.emplace(key, made);
            return made;
        };
        for (int pass = 0; pass < meshGeosphereSubdivision; ++pass)
        {
            next.clear();
            for (const glm::uvec3& tri : triangles)
            {
                const uint32_t ab = midpoint(tri[0], tri[1]);
                const uint32_t bc = midpoint(tri[1], tri[2]);
                const uint32_t ca = midpoint(tri[2], tri[0]);
                next.insert(next.end(), {{tri[0], ab, ca}, {tri[1], bc, ab}, {tri[2], ca, bc}, {ab, bc, ca}});
            }
            triangles.swap(next);
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(vertices.size());
}
} // namespace

BENCHMARK(meshBox)->Unit(benchmark::kMillisecond);
BENCHMARK(meshBoxGrids)->Unit(benchmark::kMillisecond);
BENCHMARK(meshGeosphere)->Unit(benchmark::kMillisecond);
BENCHMARK(meshGeosphereLoop)->Unit(benchmark::kMillisecond);
