#pragma once

// The scene importer's plug-in added as the program adds it, files written
// into a temporary folder, graphs bound to them, and a visitor that records
// everything a replay tells it.

#include "Plugins/PluginTestSupport.h"

#include <Plugins/Assimp/AssimpFileFormat.h>
#include <Plugins/Assimp/AssimpLibrary.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/Placement3d.h>

#include <qix/core/Library.h>

#include <gtest/gtest.h>

#include <glm/mat4x4.hpp>

#include <memory>
#include <vector>

namespace assimptest
{
inline constexpr char assimpPluginName[] = "Assimp";

// The public test models of Assimp's package.
inline juce::File publicModel(const juce::String& path)
{
    return juce::File("/usr/share/assimp/models").getChildFile(path);
}

// A placement of any matrix, declared under the name the graph looks up for
// the nodes no position, orientation and size can place.
class SkewTestPlacement : public kavel::Placement3d
{
public:
    glm::mat4 matrix{1.0f};

    void setFromMatrix(const glm::mat4& m) override
    {
        matrix = m;
        invalidateMatrix();
    }
    void computeMatrix(glm::mat4& result, qix::Object*) const override { result = matrix; }

    QIX_CLASS(SkewTestPlacement, Placement3d, .name = "Matrix3dPlacement")
};

class AssimpTestClasses : public qix::Library
{
public:
    AssimpTestClasses() { declare<SkewTestPlacement>(); }
    ~AssimpTestClasses() override { removeEverything(); }
    juce::String getName() const override { return "AssimpTestClasses"; }
};

// The SDK's modules after the test classes, then the plug-in, and a
// temporary folder for the files the tests write.
class AssimpTest : public plugintest::PluginTest<&kavel::createAssimpLibrary, assimpPluginName>
{
protected:
    qix::Library* makeTestClassesFirst() override { return new AssimpTestClasses(); }

    void SetUp() override
    {
        PluginTest::SetUp();
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getChildFile("kavel-assimp-" + juce::String::toHexString(juce::Random().nextInt64()));
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override
    {
        PluginTest::TearDown();
        folder.setReadOnly(false, true);
        folder.deleteRecursively();
    }

    juce::File write(const juce::String& name, const void* data, size_t size) const
    {
        const juce::File file = folder.getChildFile(name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(file.replaceWithData(data, size));
        return file;
    }
    juce::File writeText(const juce::String& name, const juce::String& text) const
    {
        const juce::File file = folder.getChildFile(name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(file.replaceWithText(text, false, false, "\n"));
        return file;
    }
    juce::File copy(const juce::File& source, const juce::String& name) const
    {
        const juce::File file = folder.getChildFile(name);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(source.copyFileTo(file)) << source.getFullPathName();
        return file;
    }

    juce::File folder;
};

// A scene file over a native file and the graph its format makes.
struct BoundGraph
{
    explicit BoundGraph(const juce::File& native) : graph(&file) { file.nativeFile.setValue(native, false); }

    kavel::Scene3dFile file;
    kavel::AssimpScene3dGraph graph;
};

// What a replay told, in order, one line per call, with the meshes'
// geometries and the lights' and cameras' matrices kept.
class RecordingVisitor : public kavel::Scene3dGraphVisitor
{
public:
    RecordingVisitor() : Scene3dGraphVisitor(false) {}

    struct Node
    {
        juce::String name;
        glm::mat4 matrix;
        juce::String placementClass;
        int64_t children, meshes, cameras, lights;
    };
    struct Mesh
    {
        juce::String name;
        uint64_t vertices, faces;
        kavel::BufferArrayGeometry* geometry;
    };
    struct Light
    {
        juce::String kind, name;
        glm::mat4 matrix;
        glm::vec4 first, second;
        double inner = 0.0, outer = 0.0;
        glm::vec2 size{0.0f};
    };
    struct Camera
    {
        juce::String name;
        glm::mat4 matrix;
        double near, far, horizontal, vertical;
    };
    struct Material
    {
        qix::Ref<kavel::Element> diffuse, normals;
    };

    bool acceptsMeshes = true;
    bool givesGeometry = true;
    bool acceptsMaterials = true;
    juce::StringArray calls;
    std::vector<Node> nodes;
    std::vector<Mesh> meshes;
    std::vector<Light> lights;
    std::vector<Camera> cameras;
    std::vector<Material> materials;
    std::vector<std::unique_ptr<kavel::BufferArrayGeometry>> geometries;

    bool acceptMesh(const juce::String& name, uint64_t numVertices, uint64_t numFaces) override
    {
        meshes.push_back({name, numVertices, numFaces, nullptr});
        calls.add("accept " + name);
        return acceptsMeshes;
    }
    kavel::BufferArrayGeometry* getMeshGeometry() override
    {
        if (!givesGeometry)
            return nullptr;
        geometries.push_back(std::make_unique<kavel::BufferArrayGeometry>());
        return geometries.back().get();
    }
    void visitMesh(const juce::String& name, const kavel::Placement3d& placement,
                   kavel::BufferArrayGeometry* geometry) override
    {
        if (!meshes.empty())
            meshes.back().geometry = geometry;
        calls.add("mesh " + name + (geometry != nullptr ? "" : " (none)"));
        EXPECT_EQ(placement.getMatrix(), glm::mat4(1.0f)) << "the node carries the transform";
        Scene3dGraphVisitor::visitMesh(name, placement, geometry);
    }
    bool acceptMaterial(const juce::String& name) override
    {
        EXPECT_TRUE(name.isEmpty());
        return acceptsMaterials;
    }
    void visitMaterial(const juce::String&, kavel::Element* diffuse, kavel::Element* normals) override
    {
        materials.push_back({qix::Ref<kavel::Element>(diffuse), qix::Ref<kavel::Element>(normals)});
        calls.add("material");
    }
    void beginNode(const juce::String& name, const kavel::Placement3d& placement, int64_t children, int64_t numMeshes,
                   int64_t numCameras, int64_t numLights) override
    {
        nodes.push_back(
            {name, placement.getMatrix(), placement.getClassName(), children, numMeshes, numCameras, numLights});
        calls.add("node " + name);
    }
    void endNode() override { calls.add("end"); }
    void visitCamera(const juce::String& name, const kavel::Placement3d& placement,
                     const kavel::PerspectiveFrustum& frustum) override
    {
        const auto* fov = dynamic_cast<const kavel::FieldOfViewPerspectiveFrustum*>(&frustum);
        ASSERT_NE(fov, nullptr);
        cameras.push_back({name, placement.getMatrix(), fov->getNearDistance(), fov->getFarDistance(),
                           fov->horizontal.getValue(), fov->vertical.getValue()});
        calls.add("camera " + name);
    }
    void visitPointLight(const juce::String& name, const kavel::Placement3d& placement, const glm::vec4& diffuse,
                         const glm::vec4& specular) override
    {
        addLight("point", name, placement, diffuse, specular);
    }
    void visitDirectionalLight(const juce::String& name, const kavel::Placement3d& placement, const glm::vec4& diffuse,
                               const glm::vec4& specular) override
    {
        addLight("directional", name, placement, diffuse, specular);
    }
    void visitAmbientLight(const juce::String& name, const kavel::Placement3d& placement, const glm::vec4& ambient,
                           const glm::vec4& specular) override
    {
        addLight("ambient", name, placement, ambient, specular);
    }
    void visitAreaLight(const juce::String& name, const kavel::Placement3d& placement, const glm::vec4& diffuse,
                        const glm::vec4& specular, const glm::vec2& size) override
    {
        addLight("area", name, placement, diffuse, specular);
        lights.back().size = size;
    }
    void visitSpotLight(const juce::String& name, const kavel::Placement3d& placement, const glm::vec4& diffuse,
                        const glm::vec4& specular, double inner, double outer) override
    {
        addLight("spot", name, placement, diffuse, specular);
        lights.back().inner = inner;
        lights.back().outer = outer;
    }
    void visitOtherLight(const juce::String& name, const kavel::Placement3d&) override { calls.add("other " + name); }

private:
    void addLight(const juce::String& kind, const juce::String& name, const kavel::Placement3d& placement,
                  const glm::vec4& first, const glm::vec4& second)
    {
        lights.push_back({kind, name, placement.getMatrix(), first, second});
        calls.add("light " + kind + " " + name);
    }
};
} // namespace assimptest
