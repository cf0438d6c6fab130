#pragma once

// OBJ files written into a temporary folder, graphs read from them, and a
// visitor that keeps the geometry of every mesh of a walk.

#include "Plugins/Node/NodePluginTestSupport.h"

#include <Plugins/Node/FileFormat/ObjFileFormat.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace objtest
{
// The folder of the public test models of Assimp's package, which the OBJ
// cases read when it is installed.
inline juce::File publicModels()
{
    return juce::File("/usr/share/assimp/models/OBJ");
}

// Each mesh of a walk in a geometry of its own, and the nodes it met as
// "name children meshes".
class KeepingVisitor : public kavel::Scene3dGraphVisitor
{
public:
    KeepingVisitor() : Scene3dGraphVisitor(true) {}

    std::vector<std::unique_ptr<kavel::BufferArrayGeometry>> geometries;
    juce::StringArray meshNames;
    juce::StringArray nodes;
    bool acceptsMeshes = true;

    bool acceptMesh(const juce::String&, uint64_t, uint64_t) override { return acceptsMeshes; }
    kavel::BufferArrayGeometry* getMeshGeometry() override
    {
        geometries.push_back(std::make_unique<kavel::BufferArrayGeometry>());
        return geometries.back().get();
    }
    void visitMesh(const juce::String& name, const kavel::Placement3d& placement,
                   kavel::BufferArrayGeometry* geometry) override
    {
        meshNames.add(name + (geometry != nullptr ? "" : " (no geometry)"));
        Scene3dGraphVisitor::visitMesh(name, placement, geometry);
    }
    void beginNode(const juce::String& name, const kavel::Placement3d&, int64_t children, int64_t meshes, int64_t,
                   int64_t) override
    {
        nodes.add(name + " " + juce::String(children) + " " + juce::String(meshes));
    }
};

// A scene file over the native file and its graph, as the format makes them.
struct ObjScene
{
    explicit ObjScene(const juce::File& native) : graph(&file) { file.nativeFile.setValue(native, false); }

    kavel::Scene3dFile file;
    kavel::ObjScene3dGraph graph;

    // Loads, walks with the visitor and unloads; the load's or the walk's message.
    bool read(kavel::Scene3dGraphVisitor& visitor, juce::String& message)
    {
        if (!graph.load(message, nullptr))
            return false;
        message.clear();
        const bool walked = visitor.visit(graph, message);
        graph.unload();
        return walked;
    }
};

// The indices of the primitive of that name, or none.
inline std::vector<uint32_t> indicesOf(const kavel::BufferArrayGeometry& geometry, const juce::String& name)
{
    for (int i = 0; i < geometry.getPrimitives().size(); ++i)
        if (const kavel::GeometryPrimitive* p = geometry.getPrimitives()[i]; p != nullptr && p->getName() == name)
            return std::vector<uint32_t>(p->indexBuffer.getData(),
                                         p->indexBuffer.getData() + p->indexBuffer.getNumElements());
    return {};
}

inline juce::StringArray primitiveNames(const kavel::BufferArrayGeometry& geometry)
{
    juce::StringArray names;
    for (int i = 0; i < geometry.getPrimitives().size(); ++i)
        if (const kavel::GeometryPrimitive* p = geometry.getPrimitives()[i])
            names.add(p->getName());
    return names;
}

inline std::vector<uint32_t> topologyOf(kavel::BufferArrayGeometry& geometry, uint64_t& numPositions)
{
    const qix::UInt32Buffer* table = geometry.getVertexToPositionIndices(numPositions);
    if (table == nullptr)
        return {};
    return std::vector<uint32_t>(table->getData(), table->getData() + table->getNumElements());
}
} // namespace objtest
