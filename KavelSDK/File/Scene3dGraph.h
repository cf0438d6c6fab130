#pragma once

#include <KavelSDK/File/DataFile.h>

#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>
#include <qix/values/Enumeration.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace kavel
{
class BufferArrayGeometry;
class Element;
class FileFormat;
class NodeGenerator;
class PerspectiveFrustum;
class Placement3d;
class Scene3dGraphVisitor;

// The base of per-format reading options of a 3D scene. No format of this
// program has any; a graph is loaded with an options object or none.
class Scene3dFileFormatOptions : public qix::Object
{
    QIX_CLASS(Scene3dFileFormatOptions, Object, .abstract = true)
};

// A 3D scene file read into memory, never stored as object state: it is
// loaded, walked by a visitor, then unloaded. Concrete graphs (the scene
// importer's, the OBJ reader's) live in the node plug-in and are made by
// their file formats.
class Scene3dGraph : public qix::Object
{
public:
    explicit Scene3dGraph(Scene3dFile* file = nullptr);
    ~Scene3dGraph() override;

    // The class of the options object the graph understands; none by default.
    virtual const qix::Class* getFileFormatOptionsClass() const { return nullptr; }
    // Replays the loaded scene into the visitor; false with the reason in message.
    virtual bool accept(Scene3dGraphVisitor& visitor, juce::String& message) = 0;
    // Reads the file; false with the reason in message.
    virtual bool loadGraph(juce::String& message) = 0;
    // Releases what loadGraph read.
    virtual void unloadGraph() {}

    // Binds the options and reads the file. A failure clears the options and
    // leaves the graph unloaded. (A graph is never read from object state.)
    using qix::Object::load;
    bool load(juce::String& message, Scene3dFileFormatOptions* options);
    void unload();
    bool isLoaded() const noexcept { return loaded; }
    Scene3dFile* getFile() const { return file.get(); }
    Scene3dFileFormatOptions* getFormatOptions() const { return formatOptions.get(); }
    // The native file of the graph's scene file; empty without one.
    juce::File getNativeFile() const;

protected:
    // What the destructor of every concrete graph calls first: the base's
    // destructor can no longer reach the derived unloadGraph.
    void unloadBeforeDestruction();

private:
    qix::WeakPointer<Scene3dFile> file;
    qix::WeakPointer<Scene3dFileFormatOptions> formatOptions;
    bool loaded = false;

    QIX_CLASS(Scene3dGraph, Object, .abstract = true)
};

// How an import turns the nodes of a scene into groups.
class Scene3dGraphHierarchy : public qix::Enumeration
{
public:
    enum : int32_t
    {
        optimized = 0,
        groupOfGroups = 1,
        flattened = 2,
        raw = 3
    };

    QIX_ENUMERATION(Scene3dGraphHierarchy, .elements = {{"optimized", optimized},
                                                        {"groupOfGroups", groupOfGroups},
                                                        {"flattened", flattened},
                                                        {"raw", raw}})
};

class Scene3dGraphImportOptions : public qix::Object
{
public:
    Scene3dGraphHierarchy hierarchy;
    // Meshes become generators that read the file again instead of copies
    // of their geometry.
    qix::Boolean useReferences{true};
    qix::Boolean discardMaterials{false};
    qix::Boolean showDialog{true};

    QIX_CLASS(Scene3dGraphImportOptions, Object,
              .members = {{QIX_MEMBER(hierarchy)},
                          {QIX_MEMBER(useReferences), .attributes = {{"default", "True"}}},
                          {QIX_MEMBER(discardMaterials)},
                          {QIX_MEMBER(showDialog), .attributes = {{"default", "True"}}}})
};

// A walk over a scene graph. The graph calls nodeEntered and nodeLeft around
// each node and, for each mesh, acceptMesh, then (when accepted)
// getMeshGeometry and the filling of that geometry, then visitMesh; then the
// node's lights, cameras and children. The base keeps the depth (-1 outside
// any node, 0 at the root) and a stack of path levels naming nodes and
// meshes by "/"-joined names below the root; with collapse leaves on, a leaf
// node holding at most one mesh adds no level.
class Scene3dGraphVisitor
{
public:
    explicit Scene3dGraphVisitor(bool collapseLeaves);
    virtual ~Scene3dGraphVisitor();
    Scene3dGraphVisitor(const Scene3dGraphVisitor&) = delete;
    Scene3dGraphVisitor& operator=(const Scene3dGraphVisitor&) = delete;

    virtual bool acceptMesh(const juce::String& name, uint64_t numVertices, uint64_t numFaces);
    // Asked before the material of the current mesh is reported.
    virtual bool acceptMaterial(const juce::String& name);
    virtual void visitCamera(const juce::String& name, const Placement3d& placement, const PerspectiveFrustum& frustum);
    virtual void visitPointLight(const juce::String& name, const Placement3d& placement, const glm::vec4& diffuse,
                                 const glm::vec4& specular);
    virtual void visitAreaLight(const juce::String& name, const Placement3d& placement, const glm::vec4& diffuse,
                                const glm::vec4& specular, const glm::vec2& size);
    virtual void visitAmbientLight(const juce::String& name, const Placement3d& placement, const glm::vec4& ambient,
                                   const glm::vec4& specular);
    virtual void visitDirectionalLight(const juce::String& name, const Placement3d& placement, const glm::vec4& diffuse,
                                       const glm::vec4& specular);
    // A light of a kind none of the others covers.
    virtual void visitOtherLight(const juce::String& name, const Placement3d& placement);
    virtual void visitSpotLight(const juce::String& name, const Placement3d& placement, const glm::vec4& diffuse,
                                const glm::vec4& specular, double innerConeAngle, double outerConeAngle);
    // The geometry is the one getMeshGeometry gave, filled, or none. The base
    // enters a mesh path level and leaves it.
    virtual void visitMesh(const juce::String& name, const Placement3d& placement, BufferArrayGeometry* geometry);
    virtual void visitMaterial(const juce::String& name, Element* firstTexture, Element* secondTexture);
    virtual BufferArrayGeometry* getMeshGeometry();
    virtual void beginNode(const juce::String& name, const Placement3d& placement, int64_t numChildren,
                           int64_t numMeshes, int64_t numCameras, int64_t numLights);
    virtual void beginRootNode(const juce::String& name, const Placement3d& placement, int64_t numChildren,
                               int64_t numMeshes, int64_t numCameras, int64_t numLights);
    virtual void endNode();
    virtual void endRootNode();
    virtual bool begin(Scene3dGraph& graph, juce::String& message);
    // Fails when the message is already set (the graph wrote an error);
    // otherwise hands the visitor's own message on.
    virtual bool end(Scene3dGraph& graph, juce::String& message);
    virtual void enterPath(const juce::String& path);
    virtual void leavePath(const juce::String& path, int64_t numMeshes);

    // begin, the graph's accept, end; false at the first that fails.
    bool visit(Scene3dGraph& graph, juce::String& message);
    // What the graphs call around each node.
    void nodeEntered(const juce::String& name, const Placement3d& placement, int64_t numChildren, int64_t numMeshes,
                     int64_t numCameras, int64_t numLights);
    void nodeLeft();
    void enterPathLevel(const juce::String& name, bool isMesh);
    void leavePathLevel();
    juce::String getCurrentPath() const;

    int getDepth() const noexcept { return depth; }
    uint32_t getNumSkippedLevels() const noexcept { return numSkippedLevels; }
    size_t getNumPathLevels() const noexcept { return pathLevels.size(); }
    const juce::String& getMessage() const noexcept { return ownMessage; }

protected:
    // The visitor's own message, handed on by end.
    juce::String ownMessage;

private:
    struct PathLevel
    {
        juce::String path;
        int64_t numMeshes = 0;
    };

    int depth = -1;
    std::vector<PathLevel> pathLevels;
    uint32_t numSkippedLevels = 0;
    const bool collapseLeaves;
};

// Merges every mesh of a scene into one geometry, in the scene's root frame.
class GeometryExtractorScene3dGraphVisitor : public Scene3dGraphVisitor
{
public:
    explicit GeometryExtractorScene3dGraphVisitor(BufferArrayGeometry* target);
    ~GeometryExtractorScene3dGraphVisitor() override;

    bool begin(Scene3dGraph& graph, juce::String& message) override;
    bool acceptMesh(const juce::String& name, uint64_t numVertices, uint64_t numFaces) override;
    BufferArrayGeometry* getMeshGeometry() override;
    void beginNode(const juce::String& name, const Placement3d& placement, int64_t numChildren, int64_t numMeshes,
                   int64_t numCameras, int64_t numLights) override;
    void endNode() override;
    void visitMesh(const juce::String& name, const Placement3d& placement, BufferArrayGeometry* geometry) override;

private:
    qix::WeakPointer<BufferArrayGeometry> target;
    std::vector<glm::mat4> matrices;
    std::unique_ptr<BufferArrayGeometry> work;
    // The target itself when it was handed out for the mesh being read: it
    // was empty, and the mesh is then placed in it where it lies.
    BufferArrayGeometry* filledInPlace = nullptr;

    // What appending the mesh to an empty target would make of it, done to
    // the target that the mesh was read into.
    void placeInTarget(BufferArrayGeometry& merged, const glm::mat4& matrix);
};

// Counts lights, cameras, meshes, vertices and triangles without reading any
// geometry, and writes the counts into the scene file at the end.
class MetaDataExtractorScene3dGraphVisitor : public Scene3dGraphVisitor
{
public:
    explicit MetaDataExtractorScene3dGraphVisitor(Scene3dFile* target);

    bool begin(Scene3dGraph& graph, juce::String& message) override;
    bool acceptMesh(const juce::String& name, uint64_t numVertices, uint64_t numFaces) override;
    void visitCamera(const juce::String& name, const Placement3d& placement,
                     const PerspectiveFrustum& frustum) override;
    void visitPointLight(const juce::String& name, const Placement3d& placement, const glm::vec4& diffuse,
                         const glm::vec4& specular) override;
    void visitAreaLight(const juce::String& name, const Placement3d& placement, const glm::vec4& diffuse,
                        const glm::vec4& specular, const glm::vec2& size) override;
    void visitAmbientLight(const juce::String& name, const Placement3d& placement, const glm::vec4& ambient,
                           const glm::vec4& specular) override;
    void visitDirectionalLight(const juce::String& name, const Placement3d& placement, const glm::vec4& diffuse,
                               const glm::vec4& specular) override;
    void visitOtherLight(const juce::String& name, const Placement3d& placement) override;
    void visitSpotLight(const juce::String& name, const Placement3d& placement, const glm::vec4& diffuse,
                        const glm::vec4& specular, double innerConeAngle, double outerConeAngle) override;
    void visitMesh(const juce::String& name, const Placement3d& placement, BufferArrayGeometry* geometry) override;
    bool end(Scene3dGraph& graph, juce::String& message) override;

    uint64_t numLights = 0, numCameras = 0, numMeshes = 0, numVertices = 0, numTriangles = 0;

private:
    qix::WeakPointer<Scene3dFile> target;
};

// The parts of a scene a generator can show alone: "<ALL>", then each node
// that holds meshes, directly before its descendants, and each mesh.
class SubGeometryPathsExtractorScene3dGraphVisitor : public Scene3dGraphVisitor
{
public:
    SubGeometryPathsExtractorScene3dGraphVisitor();

    bool begin(Scene3dGraph& graph, juce::String& message) override;
    void beginRootNode(const juce::String& name, const Placement3d& placement, int64_t numChildren, int64_t numMeshes,
                       int64_t numCameras, int64_t numLights) override;
    void endRootNode() override;
    void leavePath(const juce::String& path, int64_t numMeshes) override;

    const juce::StringArray& getPaths() const noexcept { return paths; }

private:
    juce::StringArray paths;
};

// The classes of later modules an import makes, by name: without the
// referenced generator a mesh gets no element, without the matrix placement
// a skewed mesh gets no placement.
struct Scene3dImportClasses
{
    juce::String referencedGenerator{"ReferencedScene3dGraphNodeGenerator"};
    juce::String matrixPlacement{"Matrix3dPlacement"};
};

// Turns a scene into a tree of elements through the groups and mesh
// elements a concrete importer makes. Which nodes become groups follows the
// options' hierarchy; the placements of the other nodes are folded into
// those of the meshes below them. The root group stays the result until the
// next begin.
class BaseImportScene3dGraphVisitor : public Scene3dGraphVisitor
{
public:
    BaseImportScene3dGraphVisitor(Scene3dGraphImportOptions& options, Scene3dFileFormatOptions* formatOptions);
    ~BaseImportScene3dGraphVisitor() override;

    // A new group under the parent (none at the top), which becomes the
    // parent of what follows; none makes the node's content go to the top.
    virtual Element* createGroup(const juce::String& name, const Placement3d& placement, Element* parent) = 0;
    // The element made for a mesh under the parent; the call takes the
    // placement and the generator over.
    virtual Element* createMeshElement(const juce::String& name, std::unique_ptr<Placement3d> placement,
                                       std::unique_ptr<NodeGenerator> generator, Element* parent) = 0;

    bool begin(Scene3dGraph& graph, juce::String& message) override;
    bool acceptMesh(const juce::String& name, uint64_t numVertices, uint64_t numFaces) override;
    bool acceptMaterial(const juce::String& name) override;
    BufferArrayGeometry* getMeshGeometry() override;
    void beginNode(const juce::String& name, const Placement3d& placement, int64_t numChildren, int64_t numMeshes,
                   int64_t numCameras, int64_t numLights) override;
    void beginRootNode(const juce::String& name, const Placement3d& placement, int64_t numChildren, int64_t numMeshes,
                       int64_t numCameras, int64_t numLights) override;
    void visitMesh(const juce::String& name, const Placement3d& placement, BufferArrayGeometry* geometry) override;
    void endNode() override;
    void endRootNode() override;

    Element* getResult() const noexcept { return result.get(); }

    Scene3dImportClasses classes;

protected:
    Element* getCurrentParent() const noexcept { return currentParent; }
    const juce::File& getSceneFile() const noexcept { return sceneFile; }

private:
    // The caller's options; their defaults once those are gone.
    qix::WeakPointer<Scene3dGraphImportOptions> options;
    Scene3dGraphImportOptions defaults;
    qix::WeakPointer<Scene3dFileFormatOptions> formatOptions;
    Element* currentParent = nullptr;
    Element* rootGroup = nullptr;
    Element* lastCreated = nullptr;
    std::unique_ptr<NodeGenerator> pendingGenerator;
    qix::Ref<Element> result;
    std::vector<glm::mat4> matrices;
    juce::File sceneFile;

    // Whether the node at the current depth becomes a group.
    const Scene3dGraphImportOptions& getOptions() const;
    bool becomesGroup(int64_t numChildren, int64_t numMeshes, int64_t numCameras, int64_t numLights) const;
    std::unique_ptr<NodeGenerator> makeReferencedGenerator() const;
    std::unique_ptr<Placement3d> combinePlacement(const Placement3d& placement) const;
};

// The first converter of the object into an owned scene graph that is a file
// format whose content is a scene graph; none without one.
const FileFormat* findScene3dFileFormat(const qix::Object& object);
} // namespace kavel
