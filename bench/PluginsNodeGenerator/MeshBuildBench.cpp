// Building the mesh primitives from scratch, each against the bare work in
// the same run:
// - a box of precision 100 x 100 x 100 against the same six grids and their
//   primitives added with addVertexGrid and addGridPrimitives to a plain mesh
//   (goal: within 1.1 times);
// - a geosphere of subdivision 6 against a bare loop doing the same midpoint
//   subdivision, with the same edge cache, into plain vectors (goal: within
//   2 times);
// - a capsule of 512 segments around, 512 per hemisphere and 8 along the side,
//   and a torus of 1024 x 256, each against a plain loop writing the same
//   vertex arrays and index lists into vectors (goal: within 2 times).
//
//   taskset -c 7 build/bench/bench/PluginsNodeGenerator_bench --benchmark_filter=Mesh
//       --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include "NodeBenchHost.h"

#include <Plugins/Node/Generator/Mesh/BoxGeometry.h>
#include <Plugins/Node/Generator/Mesh/CapsuleGeometry.h>
#include <Plugins/Node/Generator/Mesh/GeosphereGeometry.h>
#include <Plugins/Node/Generator/Mesh/TorusGeometry.h>

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <qix/core/ClassRegistry.h>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace
{
constexpr int meshBoxPrecision = 100;
constexpr int meshGeosphereSubdivision = 6;
constexpr int meshCapsuleAround = 512;
constexpr int meshCapsuleCap = 512;
constexpr int meshCapsuleSide = 8;
constexpr int meshTorusRing = 1024;
constexpr int meshTorusTube = 256;
constexpr uint32_t meshRestart = 0xFFFFFFFFu;
constexpr auto meshTwoPi = static_cast<float>(6.283185307179586);

// The arrays a mesh build writes, for the plain loops.
struct MeshBenchArrays
{
    std::vector<glm::vec3> positions, normals, tangents, bitangents;
    std::vector<glm::vec2> texCoords;
    std::vector<uint32_t> surface, horizontal, vertical, points;

    void clear(size_t vertices)
    {
        for (std::vector<glm::vec3>* v : {&positions, &normals, &tangents, &bitangents})
        {
            v->clear();
            v->reserve(vertices);
        }
        texCoords.clear();
        texCoords.reserve(vertices);
        surface.clear();
        horizontal.clear();
        vertical.clear();
        points.clear();
    }

    void add(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv, const glm::vec3& t, const glm::vec3& b)
    {
        positions.push_back(p);
        normals.push_back(n);
        texCoords.push_back(uv);
        tangents.push_back(t);
        bitangents.push_back(b);
    }
};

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
void meshCapsule(benchmark::State& state)
{
    qix::Ref<kavel::CapsuleGeometry> capsule = makeMeshGeometry<kavel::CapsuleGeometry>("CapsuleGeometry");
    capsule->capPrecision.setValue(meshCapsuleAround, true);
    capsule->rotationPrecision.setValue(meshCapsuleCap, true);
    capsule->heightPrecision.setValue(meshCapsuleSide, true);
    for (auto _ : state)
    {
        capsule->invalidate();
        capsule->ensureUpToDate();
        benchmark::DoNotOptimize(capsule->getNumVertices());
    }
    state.counters["vertices"] = capsule->getNumMeshVertices();
}

void meshCapsuleLoop(benchmark::State& state)
{
    const int n = meshCapsuleAround;
    const int rings = 2 * meshCapsuleCap + meshCapsuleSide + 1;
    const float r = 0.1f;
    const float h = 1.0f;
    const float c = h - 2.0f * r;
    const float a = r * meshTwoPi / 4.0f;
    const float d = 2.0f * a + c;
    MeshBenchArrays arrays;
    for (auto _ : state)
    {
        arrays.clear(static_cast<size_t>(n + 1) * rings);
        for (int k = 0; k < rings; ++k)
        {
            // Bottom hemisphere, side, top hemisphere.
            float rho = r;
            float y = 0.0f;
            float v = 0.0f;
            float centre = r;
            bool cap = true;
            if (k < meshCapsuleCap)
            {
                const float phi = meshTwoPi / 4.0f * static_cast<float>(k) / meshCapsuleCap;
                rho = r * std::sin(phi);
                y = r * (1.0f - std::cos(phi));
                v = 1.0f - a / d * static_cast<float>(k) / meshCapsuleCap;
            }
            else if (k <= meshCapsuleCap + meshCapsuleSide)
            {
                const int s = k - meshCapsuleCap;
                y = r + static_cast<float>(s) * c / meshCapsuleSide;
                v = 1.0f - (a / d + c / d * static_cast<float>(s) / meshCapsuleSide);
                cap = false;
            }
            else
            {
                const int t = k - meshCapsuleCap - meshCapsuleSide;
                const float phi = meshTwoPi / 4.0f * static_cast<float>(t) / meshCapsuleCap;
                rho = r * std::cos(phi);
                y = r * std::sin(phi) + r + c;
                v = 1.0f - (a / d + c / d + a / d * static_cast<float>(t) / meshCapsuleCap);
                centre = r + c;
            }
            for (int j = 0; j <= n; ++j)
            {
                const float theta = meshTwoPi / 2.0f + meshTwoPi * static_cast<float>(j) / n;
                const float sn = std::sin(theta);
                const float cs = std::cos(theta);
                const glm::vec3 p(rho * sn, y, rho * cs);
                const glm::vec3 around(cs, 0.0f, -sn);
                const glm::vec3 normal = cap ? glm::normalize(p - glm::vec3(0.0f, centre, 0.0f)) : glm::vec3(sn, 0, cs);
                arrays.add(p, normal, {static_cast<float>(j) / n, v}, meshTwoPi * rho * around,
                           cap ? d * glm::cross(around, normal) : glm::vec3(0.0f, -d, 0.0f));
            }
        }
        const auto index = [](int i, int j) { return static_cast<uint32_t>(i * (meshCapsuleAround + 1) + j); };
        for (int i = 0; i + 1 < rings; ++i)
        {
            for (int j = 0; j <= n; ++j)
            {
                arrays.surface.push_back(index(i + 1, j));
                arrays.surface.push_back(index(i, j));
            }
            arrays.surface.push_back(meshRestart);
        }
        for (int i = 0; i < rings; ++i)
        {
            for (int j = 0; j <= n; ++j)
                arrays.horizontal.push_back(index(i, j));
            arrays.horizontal.push_back(meshRestart);
        }
        for (int j = 0; j < n; ++j)
        {
            for (int i = 0; i < rings; ++i)
                arrays.vertical.push_back(index(i, j));
            arrays.vertical.push_back(meshRestart);
        }
        arrays.points.push_back(0);
        arrays.points.push_back(index(rings - 1, n));
        for (int i = 1; i + 1 < rings; ++i)
            for (int j = 0; j < n; ++j)
                arrays.points.push_back(index(i, j));
        benchmark::DoNotOptimize(arrays.positions.data());
        benchmark::DoNotOptimize(arrays.points.data());
    }
    state.counters["vertices"] = static_cast<double>(arrays.positions.size());
}

void meshTorus(benchmark::State& state)
{
    qix::Ref<kavel::TorusGeometry> torus = makeMeshGeometry<kavel::TorusGeometry>("TorusGeometry");
    torus->precision.setPrecision(meshTorusRing, meshTorusTube, false);
    for (auto _ : state)
    {
        torus->invalidate();
        torus->ensureUpToDate();
        benchmark::DoNotOptimize(torus->getNumVertices());
    }
    state.counters["vertices"] = torus->getNumMeshVertices();
}

void meshTorusLoop(benchmark::State& state)
{
    const int nx = meshTorusRing;
    const int ny = meshTorusTube;
    const float ring = 1.0f;
    const float tube = 0.2f;
    MeshBenchArrays arrays;
    for (auto _ : state)
    {
        arrays.clear(static_cast<size_t>(nx + 1) * (ny + 1));
        for (int i = 0; i <= ny; ++i)
            for (int j = 0; j <= nx; ++j)
            {
                const float beta = meshTwoPi * static_cast<float>(j) / nx;
                const float alpha = meshTwoPi * static_cast<float>(i) / ny;
                const float ca = std::cos(alpha);
                const float sa = std::sin(alpha);
                const float cb = std::cos(beta);
                const float sb = std::sin(beta);
                const float across = ring + tube * ca;
                arrays.add({across * cb, across * sb, -tube * sa}, {ca * cb, ca * sb, -sa},
                           {static_cast<float>(j) / nx, static_cast<float>(i) / ny},
                           meshTwoPi * across * glm::vec3(-sb, cb, 0.0f),
                           -meshTwoPi * tube * glm::vec3(sa * cb, sa * sb, ca));
            }
        const auto index = [](int i, int j) { return static_cast<uint32_t>(i * (meshTorusRing + 1) + j); };
        for (int j = 0; j < nx; ++j)
        {
            for (int i = 0; i <= ny; ++i)
                arrays.vertical.push_back(index(i, j));
            arrays.vertical.push_back(meshRestart);
        }
        for (int i = 0; i < ny; ++i)
        {
            for (int j = 0; j <= nx; ++j)
                arrays.horizontal.push_back(index(i, j));
            arrays.horizontal.push_back(meshRestart);
        }
        for (int i = 0; i < ny; ++i)
        {
            for (int j = 0; j <= nx; ++j)
            {
                arrays.surface.push_back(index(i, j));
                arrays.surface.push_back(index(i + 1, j));
            }
            arrays.surface.push_back(meshRestart);
        }
        for (int i = 0; i < ny; ++i)
            for (int j = 0; j < nx; ++j)
                arrays.points.push_back(index(i, j));
        benchmark::DoNotOptimize(arrays.positions.data());
        benchmark::DoNotOptimize(arrays.points.data());
    }
    state.counters["vertices"] = static_cast<double>(arrays.positions.size());
}
} // namespace

BENCHMARK(meshBox)->Unit(benchmark::kMillisecond);
BENCHMARK(meshBoxGrids)->Unit(benchmark::kMillisecond);
BENCHMARK(meshGeosphere)->Unit(benchmark::kMillisecond);
BENCHMARK(meshGeosphereLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(meshCapsule)->Unit(benchmark::kMillisecond);
BENCHMARK(meshCapsuleLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(meshTorus)->Unit(benchmark::kMillisecond);
BENCHMARK(meshTorusLoop)->Unit(benchmark::kMillisecond);
