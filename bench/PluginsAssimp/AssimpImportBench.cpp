// A generated binary PLY file of 1,000,000 triangles (a 500 x 1000 grid of
// quads, two triangles each), in one run:
//   - AssimpGraphLoadAndMerge: the scene graph loaded and replayed through
//     the geometry extractor into one geometry, then unloaded;
//   - AssimpReadAndCopy: Assimp::Importer::ReadFileFromMemory of the same
//     bytes with the same flags, then a plain loop copying the meshes'
//     positions, normals, coordinates, tangents and face indices into
//     vectors (the baseline).
// Goal: the graph within 1.3x of the baseline.
//
//   taskset -c 7 build/bench/bench/PluginsAssimp_bench
#include "common/SharedLibraries.h"

#include <Plugins/Assimp/AssimpFileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/KavelSDKLibrary.h>

#include <graphics/GraphicsLibrary.h>

#include <qix/core/Library.h>
#include <qix/runtime/CoreLibrary.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int columns = 500;
constexpr int rows = 1000;

template <class T>
void append(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.append(raw, sizeof(T));
}

struct AssimpBenchHost
{
    AssimpBenchHost()
        : file(
            juce::File::getSpecialLocation(juce::File::tempDirectory)
                .getChildFile("kavel-assimp-bench-" + juce::String::toHexString(juce::Random().nextInt64()) + ".ply"))
    {
        benchlibraries::declareSdkLibrariesOnce();
        const int numVertices = (columns + 1) * (rows + 1);
        const int numFaces = 2 * columns * rows;
        std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(numVertices)
                            + "\nproperty float x\nproperty float y\nproperty float z\nelement face "
                            + std::to_string(numFaces) + "\nproperty list uchar int vertex_indices\nend_header\n";
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= columns; ++x)
            {
                append(bytes, x * 0.01f);
                append(bytes, 0.0f);
                append(bytes, y * 0.01f);
            }
        const auto index = [](int x, int y) { return y * (columns + 1) + x; };
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
            {
                const int corners[2][3] = {{index(x, y), index(x + 1, y), index(x + 1, y + 1)},
                                           {index(x, y), index(x + 1, y + 1), index(x, y + 1)}};
                for (const auto& triangle : corners)
                {
                    append(bytes, static_cast<unsigned char>(3));
                    for (const int i : triangle)
                        append(bytes, static_cast<int32_t>(i));
                }
            }
        if (!file.replaceWithData(bytes.data(), bytes.size()))
            std::abort();
    }
    ~AssimpBenchHost() { file.deleteFile(); }

    const juce::File file;
};

AssimpBenchHost& host()
{
    static AssimpBenchHost made;
    return made;
}

void AssimpGraphLoadAndMerge(benchmark::State& state)
{
    kavel::Scene3dFile sceneFile;
    sceneFile.nativeFile.setValue(host().file, false);
    kavel::AssimpScene3dGraph graph(&sceneFile);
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

void AssimpReadAndCopy(benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::MemoryBlock bytes;
        if (!host().file.loadFileAsData(bytes))
            state.SkipWithError("unreadable");
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFileFromMemory(bytes.getData(), bytes.getSize(),
                                                           kavel::AssimpScene3dGraph::importFlags, ".ply");
        if (scene == nullptr)
        {
            state.SkipWithError("no scene");
            continue;
        }
        std::vector<glm::vec3> positions, normals, tangents, bitangents;
        std::vector<glm::vec2> texCoords;
        std::vector<uint32_t> indices;
        for (unsigned int m = 0; m < scene->mNumMeshes; ++m)
        {
            const aiMesh& mesh = *scene->mMeshes[m];
            const auto base = static_cast<uint32_t>(positions.size());
            for (unsigned int v = 0; v < mesh.mNumVertices; ++v)
            {
                positions.emplace_back(mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z);
                if (mesh.mNormals != nullptr)
                    normals.emplace_back(mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z);
                if (mesh.mTextureCoords[0] != nullptr)
                    texCoords.emplace_back(mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y);
                if (mesh.mTangents != nullptr && mesh.mBitangents != nullptr)
                {
                    tangents.emplace_back(mesh.mTangents[v].x, mesh.mTangents[v].y, mesh.mTangents[v].z);
                    bitangents.emplace_back(mesh.mBitangents[v].x, mesh.mBitangents[v].y, mesh.mBitangents[v].z);
                }
            }
            for (unsigned int f = 0; f < mesh.mNumFaces; ++f)
                for (unsigned int k = 0; k < mesh.mFaces[f].mNumIndices; ++k)
                    indices.push_back(base + mesh.mFaces[f].mIndices[k]);
        }
        benchmark::DoNotOptimize(indices.data());
        if (indices.size() != 6ull * columns * rows)
            state.SkipWithError("not a million triangles");
    }
    state.SetItemsProcessed(state.iterations() * 2 * columns * rows);
}
} // namespace

BENCHMARK(AssimpGraphLoadAndMerge)->Unit(benchmark::kMillisecond);
BENCHMARK(AssimpReadAndCopy)->Unit(benchmark::kMillisecond);
