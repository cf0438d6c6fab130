// A scene-file generator extracting "<ALL>" from a generated OBJ file of 200
// shapes and 1 million triangles (the scene read once beforehand, as a
// content step leaves it for a rebuild while it is loaded), against
// appending the same 200 meshes, read aside once, to a geometry in a plain
// loop with the same room reserved, in the same run: what the extraction
// adds to the appending it cannot avoid; and the reading of the same meshes
// out of the scene alone, which the extraction cannot avoid either. The
// ratio within one run is what
// counts; on a shared machine, interleave the repetitions:
//
//   taskset -c 7 build/bench/bench/PluginsNodeGenerator_bench --benchmark_filter=extractAll|appendTheSame|readTheSame
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include "NodeBenchHost.h"

#include <Plugins/Node/FileFormat/ObjFileFormat.h>
#include <Plugins/Node/Generator/ReferencedScene3dGraphNodeGenerator.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int shapeCount = 200;
constexpr int trianglesPerShape = 5000;

// The OBJ file, written once into the temporary folder and deleted at exit.
struct WrittenScene
{
    WrittenScene();
    ~WrittenScene() { file.deleteFile(); }
    const juce::File file = juce::File::createTempFile(".obj");
};

WrittenScene::WrittenScene()
{
    juce::FileOutputStream out(file);
    int numPositions = 0;
    for (int k = 0; k < shapeCount; ++k)
    {
        out << "o part" << k << "\n";
        // A strip of triangles over a row of positions.
        for (int i = 0; i < trianglesPerShape + 2; ++i)
            out << "v " << k << " " << (i / 2) << " " << (i % 2) << "\n";
        for (int t = 0; t < trianglesPerShape; ++t)
            out << "f " << numPositions + t + 1 << " " << numPositions + t + 2 << " " << numPositions + t + 3 << "\n";
        numPositions += trianglesPerShape + 2;
    }
}

const juce::File& sceneFile()
{
    static const WrittenScene written;
    return written.file;
}

struct Scene
{
    Scene()
    {
        nodebench::ensureNodeBenchHost();
        file->nativeFile.setValue(sceneFile(), false);
        generator->file.path.setValue(sceneFile().getFileName(), false);
        generator->file.file.set(file.get(), false);
        graph = new kavel::ObjScene3dGraph(file.get());
        generator->loadedContent.set(graph.get(), true);
        juce::String message;
        graph->load(message, nullptr);
    }
    ~Scene()
    {
        graph->unload();
        generator->loadedContent.set(nullptr, false);
        generator->file.file.set(nullptr, false);
    }

    qix::Ref<kavel::Scene3dFile> file{new kavel::Scene3dFile()};
    qix::Ref<kavel::ReferencedScene3dGraphNodeGenerator> generator{new kavel::ReferencedScene3dGraphNodeGenerator()};
    qix::Ref<kavel::ObjScene3dGraph> graph;
};

// Keeps each mesh the scene gives, in its own geometry.
class MeshesVisitor : public kavel::Scene3dGraphVisitor
{
public:
    MeshesVisitor() : Scene3dGraphVisitor(true) {}
    std::vector<std::unique_ptr<kavel::BufferArrayGeometry>> meshes;
    bool acceptMesh(const juce::String&, uint64_t, uint64_t) override { return true; }
    kavel::BufferArrayGeometry* getMeshGeometry() override
    {
        meshes.push_back(std::make_unique<kavel::BufferArrayGeometry>());
        return meshes.back().get();
    }
};

// Reads each mesh of the scene into one geometry, emptied each time: the
// reading any extraction does before it appends.
class ReadingVisitor : public kavel::Scene3dGraphVisitor
{
public:
    ReadingVisitor() : Scene3dGraphVisitor(true) {}
    kavel::BufferArrayGeometry scratch;
    uint64_t numRead = 0;
    bool acceptMesh(const juce::String&, uint64_t, uint64_t) override { return true; }
    kavel::BufferArrayGeometry* getMeshGeometry() override
    {
        scratch.clear();
        return &scratch;
    }
    void visitMesh(const juce::String&, const kavel::Placement3d&, kavel::BufferArrayGeometry* geometry) override
    {
        numRead += geometry != nullptr ? geometry->getNumVertices() : 0;
    }
};

void extractAllFromTheScene(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        scene.generator->rebuildGeometry();
        benchmark::DoNotOptimize(scene.generator->getExtractedGeometry().getNumVertices());
    }
    state.counters["vertices"] = scene.generator->getExtractedGeometry().getNumVertices();
    state.counters["meshes"] = scene.file->meshes.getValue();
    if (!scene.generator->getSuccess())
        state.SkipWithError(scene.generator->getMessage().toRawUTF8());
}

void appendTheSameMeshesInAPlainLoop(benchmark::State& state)
{
    Scene scene;
    MeshesVisitor visitor;
    juce::String message;
    visitor.visit(*scene.graph, message);
    const auto vertices = static_cast<uint64_t>(scene.file->vertices.getValue());
    kavel::BufferArrayGeometry merged;
    const glm::mat4 identity(1.0f);
    for (auto _ : state)
    {
        merged.clear();
        merged.reserveVertexAttributes(vertices, true, true, true, true, true, true);
        for (const auto& mesh : visitor.meshes)
            merged.appendGeometry(*mesh, identity);
        benchmark::DoNotOptimize(merged.getNumVertices());
    }
    state.counters["vertices"] = merged.getNumVertices();
    state.counters["meshes"] = static_cast<double>(visitor.meshes.size());
}
void readTheSameMeshesFromTheScene(benchmark::State& state)
{
    Scene scene;
    ReadingVisitor visitor;
    juce::String message;
    for (auto _ : state)
    {
        visitor.numRead = 0;
        visitor.visit(*scene.graph, message);
        benchmark::DoNotOptimize(visitor.numRead);
    }
    state.counters["vertices"] = static_cast<double>(visitor.numRead);
}
} // namespace

BENCHMARK(extractAllFromTheScene)->Unit(benchmark::kMillisecond);
BENCHMARK(appendTheSameMeshesInAPlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(readTheSameMeshesFromTheScene)->Unit(benchmark::kMillisecond);
