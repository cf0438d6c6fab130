#pragma once

#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/Scene3dGraph.h>

#include <glm/mat4x4.hpp>

#include <memory>

struct aiCamera;
struct aiLight;
struct aiMaterial;
struct aiMesh;
struct aiNode;
struct aiScene;

namespace Assimp
{
class Importer;
}

namespace kavel
{
class Element;

// A 3D scene file imported through the Open Asset Import Library when it is
// loaded, and replayed as nodes with placements, meshes, materials, lights
// and cameras. The importer owns the imported scene; both live until the
// graph is unloaded. Everything runs on the thread of the graph's owner.
class AssimpScene3dGraph : public Scene3dGraph
{
public:
    // Tangents, triangulation, validation, sorting by primitive type, UV
    // generation, graph optimisation and flipped V coordinates.
    static constexpr unsigned int importFlags = 12878857u;

    explicit AssimpScene3dGraph(Scene3dFile* file);
    ~AssimpScene3dGraph() override;

    bool accept(Scene3dGraphVisitor& visitor, juce::String& message) override;
    bool loadGraph(juce::String& message) override;
    void unloadGraph() override;

    // The imported scene, or none.
    const aiScene* getScene() const noexcept { return scene; }
    bool hasImporter() const noexcept { return importer != nullptr; }

    // Replays a scene, the imported one or any other, as accept does once the
    // file and the scene are found: a root named after the file, corrected
    // for Blender's axes.
    void replayScene(const aiScene& replayed, Scene3dGraphVisitor& visitor);
    // The mesh's vertices and its "Points", "Lines" and "Triangles" runs
    // appended to the geometry, which is invalidated at the end.
    static void fillGeometry(const aiMesh& mesh, BufferArrayGeometry& geometry);

    // The format hint of a file name: its extension with its dot, after the
    // last "/" or "\"; empty without one.
    static juce::String formatHintOf(const juce::String& fileName);

    // Whether the bytes are a PLY file ("ply" in any case opening the first
    // line) whose header, read line by line as the importer's PLY reader
    // reads it, has no line starting with "end_header". That reader reads
    // header lines until it meets such a line and never returns from a header
    // without one, so such bytes are refused before they reach it.
    static bool isPlyWithoutHeaderEnd(const char* data, size_t size);
    // Whether the bytes are a PLY file whose header declares more element
    // values than the bytes after it can hold, at one byte a value at
    // least: the importer sizes its lists by the declared counts before it
    // reads them, so a few bytes could ask it for any amount of memory.
    static bool plyDeclaresMoreThanItHolds(const char* data, size_t size);
    // Whether a mesh of the scene, as read before any processing, has a face
    // of no index: the importer's triangulation stops the process on one.
    static bool hasFaceWithoutIndices(const aiScene& read);

private:
    std::unique_ptr<Assimp::Importer> importer;
    const aiScene* scene = nullptr;
    // Looked up on the first skewed node of the graph's life.
    qix::Class* matrixPlacementClass = nullptr;
    bool matrixPlacementClassSearched = false;

    const aiScene* readScene(Assimp::Importer& reader, juce::String& message) const;
    void visitNode(const aiScene& replayed, const aiNode& node, const glm::mat4* correction, const juce::String& name,
                   Scene3dGraphVisitor& visitor);
    void visitMesh(const aiMesh& mesh, Scene3dGraphVisitor& visitor) const;
    void visitMaterial(const aiMaterial& material, Scene3dGraphVisitor& visitor) const;
    static void visitLight(const aiLight& light, Scene3dGraphVisitor& visitor);
    static void visitCamera(const aiCamera& camera, Scene3dGraphVisitor& visitor);
    std::unique_ptr<Placement3d> makeNodePlacement(const glm::mat4& matrix);
    // The image generator of the material's first texture of that type, or none.
    qix::Ref<Element> makeTextureGenerator(const aiMaterial& material, int textureType) const;
};

class AssimpFileFormat : public FileFormatOf<Scene3dGraph>
{
public:
    juce::StringArray getExtensions() const override { return {"blend", "ply", "3ds", "dxf", "lwo", "stl"}; }
    bool canRead(FileFormatInput& input) const override;
    // An unloaded graph bound to the file when it is a 3D scene file, to
    // nothing otherwise.
    qix::Object* read(FileFormatInput& input) const override;
    juce::String toString() const override { return "Import 3D Layer (scene/mesh)"; }

    QIX_CLASS(AssimpFileFormat, FileFormatOf<Scene3dGraph>)
};
} // namespace kavel
