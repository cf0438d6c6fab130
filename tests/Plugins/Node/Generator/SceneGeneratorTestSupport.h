#pragma once

// Scene files for the scene-file generator's tests: OBJ files of numbered
// triangles written into a temporary folder, and a graph that replays a
// described tree of nodes with placements.

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Node/Placement3d.h>

#include <graphics/GraphicsEnumerations.h>

#include <juce_core/juce_core.h>

#include <glm/mat4x4.hpp>

#include <utility>
#include <vector>

namespace scenetest
{
struct ObjShape
{
    juce::String name;
    int numTriangles = 1;
};

// The OBJ text of the shapes, each triangle with three positions of its own,
// the triangles of a shape side by side along x from the shape's offset:
// shape k starts at x = 100 k.
inline juce::String objText(const std::vector<ObjShape>& shapes)
{
    juce::MemoryOutputStream text;
    int numPositions = 0;
    for (size_t k = 0; k < shapes.size(); ++k)
    {
        text << "o " << shapes[k].name << "\n";
        for (int t = 0; t < shapes[k].numTriangles; ++t)
        {
            const double x = 100.0 * static_cast<double>(k) + t;
            text << "v " << x << " 0 0\nv " << x + 1 << " 0 0\nv " << x << " 1 0\n";
            text << "f " << numPositions + 1 << " " << numPositions + 2 << " " << numPositions + 3 << "\n";
            numPositions += 3;
        }
    }
    return text.toString();
}

// The named shapes, one triangle each.
inline std::vector<ObjShape> manyShapes(int count)
{
    std::vector<ObjShape> shapes;
    for (int i = 0; i < count; ++i)
        shapes.push_back({"part" + juce::String(i), 1});
    return shapes;
}

class MatrixScenePlacement : public kavel::Placement3d
{
public:
    glm::mat4 matrix{1.0f};

    void setFromMatrix(const glm::mat4& m) override
    {
        matrix = m;
        invalidateMatrix();
    }
    void computeMatrix(glm::mat4& result, qix::Object*) const override { result = matrix; }

    QIX_CLASS(MatrixScenePlacement, Placement3d)
};

struct SceneMesh
{
    juce::String name;
    glm::mat4 matrix{1.0f};
};

struct SceneNode
{
    juce::String name;
    glm::mat4 matrix{1.0f};
    std::vector<SceneMesh> meshes;
    std::vector<SceneNode> children;
};

// Replays the described tree: each node's meshes (one triangle from the
// origin along x and y), then its children.
class ScriptedSceneTestGraph : public kavel::Scene3dGraph
{
public:
    explicit ScriptedSceneTestGraph(kavel::Scene3dFile* file = nullptr) : Scene3dGraph(file) {}
    ~ScriptedSceneTestGraph() override { unloadBeforeDestruction(); }

    SceneNode root;
    bool loadResult = true;
    juce::String loadMessage;
    int numLoads = 0;

    bool loadGraph(juce::String& message) override
    {
        ++numLoads;
        message = loadMessage;
        return loadResult;
    }
    bool accept(kavel::Scene3dGraphVisitor& visitor, juce::String& /*message*/) override
    {
        replay(visitor, root);
        return true;
    }

private:
    static void replay(kavel::Scene3dGraphVisitor& visitor, const SceneNode& node)
    {
        MatrixScenePlacement placement;
        placement.setFromMatrix(node.matrix);
        visitor.nodeEntered(node.name, placement, static_cast<int64_t>(node.children.size()),
                            static_cast<int64_t>(node.meshes.size()), 0, 0);
        for (const SceneMesh& mesh : node.meshes)
        {
            kavel::BufferArrayGeometry* geometry =
                visitor.acceptMesh(mesh.name, 3, 1) ? visitor.getMeshGeometry() : nullptr;
            if (geometry != nullptr)
            {
                geometry->reserveVertices(3, true, true, true);
                for (const glm::vec3& p : {glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)})
                    geometry->addVertex(p, glm::vec3(0, 0, 1), glm::vec2(0.0f));
                geometry->addPrimitive("Triangles", graphics::PrimitiveType::triangles, 3);
                for (uint32_t i : {0u, 1u, 2u})
                    geometry->addIndex(i);
                geometry->endPrimitive();
            }
            MatrixScenePlacement meshPlacement;
            meshPlacement.setFromMatrix(mesh.matrix);
            visitor.visitMesh(mesh.name, meshPlacement, geometry);
        }
        for (const SceneNode& child : node.children)
            replay(visitor, child);
        visitor.nodeLeft();
    }
};
} // namespace scenetest
