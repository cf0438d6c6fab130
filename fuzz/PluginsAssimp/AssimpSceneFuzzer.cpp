// Arbitrary bytes as a 3D file of one of the importer's six extensions (the
// first byte picks it): loaded, replayed into a visitor that checks the
// nesting of the nodes and into one merged geometry, then loaded again over
// the first import. Our code neither crashes, hangs nor leaks; every index of
// the merged geometry names one of its vertices.
//
//   cp -r fuzz/corpus/PluginsAssimp_AssimpSceneFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsAssimp_AssimpSceneFuzzer -rss_limit_mb=2048 -max_len=65536 -timeout=20 /some/work/corpus
#include "../KavelSDK/FuzzFolder.h"
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Assimp/AssimpFileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct Setup
{
    Setup()
    {
        qix::initializeCoreLibraries();
        qix::TopLevelLibrary::getInstance().addSubLibrary(graphics::createGraphicsLibrary());
        qix::TopLevelLibrary::getInstance().addSubLibrary(kavel::createKavelSDKLibrary());
    }
    fuzzsupport::FuzzFolder folder{"kavel-assimp-fuzz-"};
};

// Counts what it is told and stops at a node left that was never entered.
class CountingVisitor : public kavel::Scene3dGraphVisitor
{
public:
    CountingVisitor() : Scene3dGraphVisitor(true) {}

    bool acceptMesh(const juce::String&, uint64_t, uint64_t) override { return true; }
    kavel::BufferArrayGeometry* getMeshGeometry() override
    {
        geometry.clear();
        return &geometry;
    }
    void visitMesh(const juce::String&, const kavel::Placement3d&, kavel::BufferArrayGeometry* filled) override
    {
        if (filled != &geometry)
            std::abort();
        ++numMeshes;
    }
    void beginNode(const juce::String&, const kavel::Placement3d&, int64_t, int64_t, int64_t, int64_t) override
    {
        ++open;
    }
    void endNode() override
    {
        if (--open < 0)
            std::abort();
    }

    kavel::BufferArrayGeometry geometry;
    int64_t open = 0;
    uint64_t numMeshes = 0;
};

void checkIndices(kavel::BufferArrayGeometry& merged)
{
    const uint32_t numVertices = merged.getNumVertices();
    for (int p = 0; p < merged.getPrimitives().size(); ++p)
    {
        const kavel::GeometryPrimitive* primitive = merged.getPrimitives()[p];
        if (primitive == nullptr)
            std::abort();
        for (uint64_t i = 0; i < primitive->indexBuffer.getNumElements(); ++i)
            if (primitive->indexBuffer.getData()[i] >= numVertices)
                std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    static const char* const extensions[] = {"blend", "ply", "3ds", "dxf", "lwo", "stl"};
    if (size < 1)
        return 0;
    const juce::File native = setup.folder.folder.getChildFile(juce::String("fuzz.") + extensions[data[0] % 6]);
    if (!native.replaceWithData(data + 1, size - 1))
        std::abort();
    kavel::Scene3dFile file;
    file.nativeFile.setValue(native, false);
    kavel::AssimpScene3dGraph graph(&file);
    juce::String message;
    for (int pass = 0; pass < 2; ++pass)
    {
        if (!graph.load(message, nullptr))
            break;
        CountingVisitor counter;
        message.clear();
        if (!counter.visit(graph, message) || counter.open != 0)
            std::abort();
        kavel::BufferArrayGeometry merged;
        kavel::GeometryExtractorScene3dGraphVisitor extractor(&merged);
        message.clear();
        if (!extractor.visit(graph, message))
            std::abort();
        checkIndices(merged);
    }
    graph.unload();
    native.deleteFile();
    return 0;
}
