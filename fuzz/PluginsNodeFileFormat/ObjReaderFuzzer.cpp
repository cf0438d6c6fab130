// Arbitrary bytes as an OBJ file: loaded, replayed into one merged geometry
// and into the counts of the scene file, then loaded again over the first
// read. Our code neither crashes, hangs nor leaks; every index of the merged
// geometry names one of its vertices, and the counts match the merge.
//
//   cp -r fuzz/corpus/PluginsNodeFileFormat_ObjReaderFuzzer /some/work/corpus
//   build/fuzz/fuzz/fuzz_PluginsNodeFileFormat_ObjReaderFuzzer -rss_limit_mb=2048 -max_len=16384 /some/work/corpus
#include "../KavelSDK/FuzzFolder.h"
#include "../KavelSDK/FuzzState.h"

#include <Plugins/Node/FileFormat/ObjFileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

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
    fuzzsupport::FuzzFolder folder{"kavel-obj-fuzz-"};
};

void checkMerged(kavel::BufferArrayGeometry& merged)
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
    const juce::File native = setup.folder.folder.getChildFile("fuzz.obj");
    if (!native.replaceWithData(data, size))
        std::abort();
    kavel::Scene3dFile file;
    file.nativeFile.setValue(native, false);
    kavel::ObjScene3dGraph graph(&file);
    juce::String message;
    for (int pass = 0; pass < 2; ++pass)
    {
        if (!graph.load(message, nullptr))
            return 0;
        kavel::BufferArrayGeometry merged;
        kavel::GeometryExtractorScene3dGraphVisitor extractor(&merged);
        message.clear();
        if (!extractor.visit(graph, message))
            std::abort();
        checkMerged(merged);
        kavel::MetaDataExtractorScene3dGraphVisitor counter(&file);
        message.clear();
        if (!counter.visit(graph, message))
            std::abort();
        if (counter.numMeshes != graph.getShapes().size() || counter.numVertices != merged.getNumVertices())
            std::abort();
    }
    graph.unload();
    return 0;
}
