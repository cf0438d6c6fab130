// Parametric geometries rebuilt after a precision change, as animated
// precisions rebuild them every frame: a sphere of 80 x 50 and a plane of
// 250 x 250, with their counts and bounding volumes. The peers fill the same
// vertex and index arrays into plain vectors in the same run. Then the ray
// hits of a mesh of 100,352 triangles: the first one, which builds the
// collision world, and one ray per iteration after it.
//
//   taskset -c 3 build/bench-rel/bench/KavelSDKGraphics_bench --benchmark_filter=Geometry
#include "common/SharedLibraries.h"

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <cmath>
#include <vector>

namespace
{
struct GeometryBenchLibraries
{
    GeometryBenchLibraries() { benchlibraries::declareSdkLibrariesOnce(); }
};

template <class G>
qix::Ref<G> makeGeometry(const char* className)
{
    static GeometryBenchLibraries libraries;
    return qix::Ref<G>(dynamic_cast<G*>(qix::findClass(className)->createObject()));
}

// What one rebuild answers to its caller.
void readBack(kavel::ParametricGeometry& geometry)
{
    benchmark::DoNotOptimize(geometry.getNumPoints());
    benchmark::DoNotOptimize(geometry.getNumLines());
    benchmark::DoNotOptimize(geometry.getNumTriangles());
    benchmark::DoNotOptimize(geometry.getBoundingBox());
    benchmark::DoNotOptimize(geometry.getBoundingSphere());
}

void GeometrySphereRebuild(benchmark::State& state)
{
    auto sphere = makeGeometry<kavel::SphereGeometry>("SphereGeometry");
    readBack(*sphere);
    int x = 80;
    for (auto _ : state)
    {
        x = x == 80 ? 81 : 80;
        sphere->precision.x.setValue(x);
        readBack(*sphere);
    }
    state.counters["vertices"] = sphere->getNumVertices();
}
BENCHMARK(GeometrySphereRebuild)->Unit(benchmark::kMicrosecond);

void GeometryPlaneRebuild(benchmark::State& state)
{
    auto plane = makeGeometry<kavel::PlaneGeometry>("PlaneGeometry");
    plane->precision.setPrecision(250, 250, false);
    readBack(*plane);
    int x = 250;
    for (auto _ : state)
    {
        x = x == 250 ? 251 : 250;
        plane->precision.x.setValue(x);
        readBack(*plane);
    }
    state.counters["vertices"] = plane->getNumVertices();
}
BENCHMARK(GeometryPlaneRebuild)->Unit(benchmark::kMicrosecond);

// The arrays a rebuild fills, in plain vectors kept from one fill to the next.
struct PlainMeshArrays
{
    std::vector<glm::vec3> positions, normals, tangents, bitangents;
    std::vector<glm::vec2> texCoords;
    std::vector<uint32_t> strip, lines, adjacency, points;

    void clear()
    {
        for (auto* v : {&positions, &normals, &tangents, &bitangents})
            v->clear();
        texCoords.clear();
        for (auto* v : {&strip, &lines, &adjacency, &points})
            v->clear();
    }
    void addVertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& t, const glm::vec3& u, const glm::vec3& v)
    {
        positions.push_back(p);
        normals.push_back(n);
        texCoords.push_back(t);
        tangents.push_back(u);
        bitangents.push_back(v);
    }
    // A polyline and its adjacency, with the two end vertices.
    void addLine(const std::vector<uint32_t>& indices)
    {
        const auto end = [this](uint32_t from) {
            addVertex(positions[from], normals[from], texCoords[from], tangents[from], bitangents[from]);
            return static_cast<uint32_t>(positions.size() - 1);
        };
        adjacency.push_back(end(indices.front()));
        adjacency.insert(adjacency.end(), indices.begin(), indices.end());
        adjacency.push_back(end(indices.back()));
        adjacency.push_back(0xFFFFFFFFu);
        lines.insert(lines.end(), indices.begin(), indices.end());
        lines.push_back(0xFFFFFFFFu);
    }
    void measure()
    {
        glm::vec3 low(3.4e38f), high(-3.4e38f);
        for (const glm::vec3& p : positions)
        {
            low = glm::min(low, p);
            high = glm::max(high, p);
        }
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
    }
};

void GeometrySphereRebuildPlainVectors(benchmark::State& state)
{
    PlainMeshArrays arrays;
    const double pi = glm::pi<double>();
    uint32_t a = 80;
    const uint32_t n = 50;
    for (auto _ : state)
    {
        a = a == 80 ? 81 : 80;
        arrays.clear();
        for (uint32_t i = 0; i < n; ++i)
        {
            const double phi = i * pi / (n - 1);
            for (uint32_t j = 0; j <= a; ++j)
            {
                const double theta = j * 2.0 * pi / a + pi;
                const glm::dvec3 p(std::sin(theta) * std::sin(phi), std::cos(phi), std::cos(theta) * std::sin(phi));
                const glm::dvec3 around(std::cos(theta), 0.0, -std::sin(theta));
                arrays.addVertex(glm::vec3(p), glm::vec3(glm::normalize(p)),
                                 glm::vec2(float(j) / float(a), float(i) / float(n - 1)),
                                 glm::vec3(2.0 * pi * std::sin(phi) * around),
                                 glm::vec3(pi * glm::cross(around, glm::normalize(p))));
            }
        }
        const auto v = [a](uint32_t i, uint32_t j) { return i * (a + 1) + j; };
        for (uint32_t i = 0; i + 1 < n; ++i)
        {
            for (uint32_t j = 0; j <= a; ++j)
            {
                arrays.strip.push_back(v(i, j));
                arrays.strip.push_back(v(i + 1, j));
            }
            arrays.strip.push_back(0xFFFFFFFFu);
        }
        std::vector<uint32_t> line;
        for (uint32_t j = 0; j < a; ++j)
        {
            line.clear();
            for (uint32_t i = 0; i < n; ++i)
                line.push_back(v(i, j));
            arrays.addLine(line);
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            line.clear();
            for (uint32_t j = 0; j <= a; ++j)
                line.push_back(v(i, j));
            arrays.lines.insert(arrays.lines.end(), line.begin(), line.end());
            arrays.adjacency.push_back(v(i, a - 1));
            arrays.adjacency.insert(arrays.adjacency.end(), line.begin(), line.end());
            arrays.adjacency.push_back(v(i, 1));
        }
        arrays.points.push_back(v(0, a / 2));
        for (uint32_t i = 1; i + 1 < n; ++i)
            for (uint32_t j = 0; j < a; ++j)
                arrays.points.push_back(v(i, j));
        arrays.points.push_back(v(n - 1, a / 2));
        arrays.measure();
    }
    state.counters["vertices"] = static_cast<double>(arrays.positions.size());
}
BENCHMARK(GeometrySphereRebuildPlainVectors)->Unit(benchmark::kMicrosecond);

void GeometryPlaneRebuildPlainVectors(benchmark::State& state)
{
    PlainMeshArrays arrays;
    uint32_t x = 250;
    const uint32_t y = 250;
    for (auto _ : state)
    {
        x = x == 250 ? 251 : 250;
        arrays.clear();
        const uint32_t nu = x + 1, nv = y + 1;
        for (uint32_t i = 0; i < nv; ++i)
            for (uint32_t j = 0; j < nu; ++j)
            {
                const float s = float(j) / float(nu - 1), r = float(i) / float(nv - 1);
                arrays.addVertex({s - 0.5f, 0.0f, r - 0.5f}, {0, 1, 0}, {s, r}, {1, 0, 0}, {0, 0, 1});
            }
        const auto v = [nu](uint32_t r, uint32_t c) { return r * nu + c; };
        for (uint32_t r = 0; r + 1 < nv; ++r)
        {
            for (uint32_t c = 0; c < nu; ++c)
            {
                arrays.strip.push_back(v(r, c));
                arrays.strip.push_back(v(r + 1, c));
            }
            arrays.strip.push_back(0xFFFFFFFFu);
        }
        std::vector<uint32_t> line;
        for (uint32_t r = 0; r < nv; ++r)
        {
            line.clear();
            for (uint32_t c = 0; c < nu; ++c)
                line.push_back(v(r, c));
            arrays.addLine(line);
        }
        for (uint32_t c = 0; c < nu; ++c)
        {
            line.clear();
            for (uint32_t r = 0; r < nv; ++r)
                line.push_back(v(r, c));
            arrays.addLine(line);
        }
        for (uint32_t r = 0; r < nv; ++r)
            for (uint32_t c = 0; c < nu; ++c)
                arrays.points.push_back(v(r, c));
        arrays.measure();
    }
    state.counters["vertices"] = static_cast<double>(arrays.positions.size());
}
BENCHMARK(GeometryPlaneRebuildPlainVectors)->Unit(benchmark::kMicrosecond);

// A wavy grid of 225 x 225 vertices: 100,352 triangles.
qix::Ref<kavel::OwnedBufferArrayGeometry> makeLargeMesh()
{
    auto mesh = makeGeometry<kavel::OwnedBufferArrayGeometry>("OwnedBufferArrayGeometry");
    mesh->addVertexGrid({10, 0, 0}, {0, 0, 10}, {0, 0}, {1, 1}, 225, 225, {0, 0, 0}, false);
    for (uint32_t i = 0; i < mesh->getNumVertices(); ++i)
    {
        glm::vec3& p = (*mesh->getPositions())[i];
        p.y = 0.3f * std::sin(p.x * 3.0f) * std::cos(p.z * 2.0f);
    }
    mesh->addGridPrimitives(225, 225, 0, kavel::Wireframe::all, 0.0, 1.0, 0.0, 1.0, false);
    return mesh;
}

void GeometryMeshFirstRayTest(benchmark::State& state)
{
    auto mesh = makeLargeMesh();
    glm::vec3 hit(0.0f);
    for (auto _ : state)
    {
        // Dropping the world is what any change of the mesh does.
        mesh->invalidate();
        benchmark::DoNotOptimize(mesh->rayHitTest({{0.3f, 5.0f, -0.2f}, {0.3f, 4.0f, -0.2f}}, hit));
    }
    state.counters["triangles"] = static_cast<double>(mesh->getNumTriangles());
}
BENCHMARK(GeometryMeshFirstRayTest)->Unit(benchmark::kMillisecond);

void GeometryMeshRayTest(benchmark::State& state)
{
    auto mesh = makeLargeMesh();
    glm::vec3 hit(0.0f);
    mesh->rayHitTest({{0.0f, 5.0f, 0.0f}, {0.0f, 4.0f, 0.0f}}, hit);
    float x = -4.9f;
    for (auto _ : state)
    {
        x = x > 4.8f ? -4.9f : x + 0.013f;
        benchmark::DoNotOptimize(mesh->rayHitTest({{x, 5.0f, 0.37f * x}, {x + 0.1f, 4.0f, 0.37f * x}}, hit));
    }
}
BENCHMARK(GeometryMeshRayTest)->Unit(benchmark::kMicrosecond);
} // namespace
