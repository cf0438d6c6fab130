// A generated OBJ file of 1,000,000 triangles (a 500 x 1000 grid of quads
// with normals and texture coordinates), in one run:
//   - ObjGraphLoadAndMerge: the OBJ graph loaded and replayed through the
//     geometry extractor into one geometry (one vertex per corner, the
//     "Triangles" primitive and the vertex-to-position table), then unloaded;
//   - TinyObjLoadAndCopy: tinyobjloader's LoadObj of the same file, then a
//     plain loop copying, per corner, its position, normal and coordinate
//     into vectors and its index into an index vector (the baseline).
// Goal: the graph within 1.3x of the baseline.
//
//   taskset -c 7 build/bench/bench/PluginsNodeFileFormat_bench
#include "common/SharedLibraries.h"

#include <Plugins/Node/FileFormat/ObjFileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <tiny_obj_loader.h>

#include <benchmark/benchmark.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
constexpr int columns = 500;
constexpr int rows = 1000;

struct ObjBenchHost
{
    ObjBenchHost()
        : file(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("kavel-obj-bench-" + juce::String::toHexString(juce::Random().nextInt64()) + ".obj"))
    {
        // The program's other hosts may have declared them already.
        benchlibraries::declareSdkLibrariesOnce();
        std::ostringstream text;
        text << "o grid\n";
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= columns; ++x)
                text << "v " << x * 0.01 << " 0 " << y * 0.01 << "\nvt " << double(x) / columns << " "
                     << double(y) / rows << "\n";
        text << "vn 0 1 0\n";
        const auto index = [](int x, int y) { return y * (columns + 1) + x + 1; };
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
            {
                const int a = index(x, y), b = index(x + 1, y), c = index(x + 1, y + 1), d = index(x, y + 1);
                text << "f " << a << "/" << a << "/1 " << b << "/" << b << "/1 " << c << "/" << c << "/1 " << d << "/"
                     << d << "/1\n";
            }
        const std::string bytes = text.str();
        if (!file.replaceWithData(bytes.data(), bytes.size()))
            std::abort();
    }
    ~ObjBenchHost() { file.deleteFile(); }

    const juce::File file;
};

ObjBenchHost& host()
{
    static ObjBenchHost made;
    return made;
}

void ObjGraphLoadAndMerge(benchmark::State& state)
{
    kavel::Scene3dFile sceneFile;
    sceneFile.nativeFile.setValue(host().file, false);
    kavel::ObjScene3dGraph graph(&sceneFile);
    for (auto _ : state)
    {
        kavel::BufferArrayGeometry merged;
        kavel::GeometryExtractorScene3dGraphVisitor extractor(&merged);
        juce::String message;
        if (!graph.load(message, nullptr) || !extractor.visit(graph, message))
            state.SkipWithError(message.toRawUTF8());
        graph.unload();
        benchmark::DoNotOptimize(merged.getNumVertices());
        if (merged.getNumTriangles() != 2ull * columns * rows)
            state.SkipWithError("not a million triangles");
    }
    state.SetItemsProcessed(state.iterations() * 2 * columns * rows);
}

void TinyObjLoadAndCopy(benchmark::State& state)
{
    const std::string path = host().file.getFullPathName().toStdString();
    for (auto _ : state)
    {
        std::ifstream stream(path, std::ios::in | std::ios::binary);
        tinyobj::attrib_t attributes;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warnings, errors;
        tinyobj::LoadObj(&attributes, &shapes, &materials, &warnings, &errors, &stream, nullptr, true);
        std::vector<glm::vec3> positions, normals;
        std::vector<glm::vec2> texCoords;
        std::vector<uint32_t> indices, table;
        for (const tinyobj::shape_t& shape : shapes)
        {
            const size_t n = shape.mesh.indices.size();
            positions.reserve(n);
            normals.reserve(n);
            texCoords.reserve(n);
            indices.reserve(n);
            table.reserve(n);
            for (const tinyobj::index_t& corner : shape.mesh.indices)
            {
                const auto v = static_cast<size_t>(corner.vertex_index);
                const auto vn = static_cast<size_t>(corner.normal_index);
                const auto vt = static_cast<size_t>(corner.texcoord_index);
                table.push_back(static_cast<uint32_t>(v));
                positions.emplace_back(attributes.vertices[3 * v], attributes.vertices[3 * v + 1],
                                       attributes.vertices[3 * v + 2]);
                normals.emplace_back(attributes.normals[3 * vn], attributes.normals[3 * vn + 1],
                                     attributes.normals[3 * vn + 2]);
                texCoords.emplace_back(attributes.texcoords[2 * vt], attributes.texcoords[2 * vt + 1]);
                indices.push_back(static_cast<uint32_t>(indices.size()));
            }
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(indices.data());
        if (indices.size() != 6ull * columns * rows)
            state.SkipWithError("not a million triangles");
    }
    state.SetItemsProcessed(state.iterations() * 2 * columns * rows);
}

BENCHMARK(ObjGraphLoadAndMerge)->Unit(benchmark::kMillisecond);
BENCHMARK(TinyObjLoadAndCopy)->Unit(benchmark::kMillisecond);
} // namespace
