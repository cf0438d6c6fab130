#pragma once

#include <Plugins/Node/Generator/Animation/NodeGeneratorAnimation.h>

#include <KavelSDK/File/DataFile.h>
#include <KavelSDK/File/FileLoaderElement.h>
#include <KavelSDK/File/Scene3dGraph.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Graphics/Geometry/DecoratorGeometry.h>
#include <KavelSDK/Node/NodeGenerator.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Number.h>
#include <qix/values/StringObject.h>

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <vector>

namespace kavel
{
// Builds the geometry of one part of a scene: every mesh ("<ALL>"), the
// meshes below a chosen node, or one chosen mesh. A path is chosen when it
// is the choice or lies below it ("Car/Wheel" chooses "Car/Wheel/Rim", not
// "Car/Wheel2"). The chosen meshes land in the frame of the chosen node (its
// own placement and those below it applied); the placement of the part's
// parent in the scene is recorded apart.
class SubGeometryExtractorScene3dGraphVisitor : public Scene3dGraphVisitor
{
public:
    SubGeometryExtractorScene3dGraphVisitor(const juce::String& selectedPath, BufferArrayGeometry* output);
    ~SubGeometryExtractorScene3dGraphVisitor() override;

    static constexpr const char* allPaths = "<ALL>";

    bool begin(Scene3dGraph& graph, juce::String& message) override;
    void beginNode(const juce::String& name, const Placement3d& placement, int64_t numChildren, int64_t numMeshes,
                   int64_t numCameras, int64_t numLights) override;
    void endNode() override;
    void endRootNode() override;
    void enterPath(const juce::String& path) override;
    bool acceptMesh(const juce::String& name, uint64_t numVertices, uint64_t numFaces) override;
    BufferArrayGeometry* getMeshGeometry() override;
    void visitMesh(const juce::String& name, const Placement3d& placement, BufferArrayGeometry* geometry) override;

    // Whether the current path is chosen.
    bool isSelected() const;
    // The world matrix of the chosen part's parent; identity for "<ALL>".
    const glm::mat4& getRecordedMatrix() const noexcept { return recordedMatrix; }

private:
    juce::String selected;
    std::vector<glm::mat4> selectedStack;
    std::vector<glm::mat4> worldStack;
    // Whether each open node pushed onto the selected stack.
    std::vector<bool> pushedSelected;
    BufferArrayGeometry scratch;
    qix::WeakPointer<BufferArrayGeometry> output;
    glm::mat4 recordedMatrix{1.0f};

    void leave();
};

using Scene3dGraphFileLoaderElement = FileLoaderElement<NodeGenerator, Scene3dGraph>;

// The geometry of a 3D scene file of the data tree: all its meshes merged,
// or those of one chosen part, in the scene's place of that part unless the
// local placement is asked for. The scene is read only while a new content
// is looked at or the geometry is rebuilt, on the rendering side; files that
// are too large are refused. An active animation may replace the geometry.
class ReferencedScene3dGraphNodeGenerator : public Scene3dGraphFileLoaderElement
{
public:
    ReferencedScene3dGraphNodeGenerator();
    ~ReferencedScene3dGraphNodeGenerator() override;

    static constexpr int64_t maximumMeshes = 500;
    static constexpr int64_t maximumTriangles = 2000000;
    static constexpr int64_t maximumVertices = 6000000;
    static const char* const tooManyMeshesMessage;
    static const char* const tooLargeMessage;

    qix::OwnedPointer<NodeGeneratorAnimation> animation;
    qix::StringWithChoices subGeometryToUse{SubGeometryExtractorScene3dGraphVisitor::allPaths};
    qix::OwnedPointer<Scene3dFileFormatOptions> fileFormatOptions;
    qix::Boolean useLocalPlacement{false};

    // A stored choice that is no longer offered becomes the offered one it
    // names with " - Mesh" after it, else "<ALL>".
    void checkSubGeometryToUse();
    // Extracts the chosen part again, reading the scene for the time of it
    // unless it is read already.
    void rebuildGeometry();

    BufferArrayGeometry& getExtractedGeometry() noexcept { return extractedGeometry; }
    HomogeneousTransformGeometry& getSceneTransform() noexcept { return sceneTransform; }
    bool getSuccess() const noexcept { return success; }
    const juce::String& getMessage() const noexcept { return message; }

    Geometry* createGeometry(GraphicsRenderer& renderer) override;
    // Reads the new scene's options, counts and choices.
    void onContentChanged() override;
    bool onPreload() override;
    void onUnload() override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;
    bool declareVariableDependencies(const qix::Object* variable,
                                     qix::VariableDependenciesDeclarator& declarator) const override;
    bool isVariableVisible(const qix::Object* variable) const override;
    bool checkValidity(qix::SuccessStatus& result) override;

    QIX_CLASS(ReferencedScene3dGraphNodeGenerator, NodeGenerator,
              .attributes = {{"creatableInteractively", "False"}, {"friendlyName", "\"3D File\""}},
              .members = {
                  {QIX_MEMBER(animation),
                   .attributes = {{"displayInElementTree", "True"}, {"displayTypeSelector", "False"}}},
                  {.name = "file",
                   .member = static_cast<ContentFileReference<Scene3dGraph> ReferencedScene3dGraphNodeGenerator::*>(
                       &Scene3dGraphFileLoaderElement::file),
                   .type = "FileReference(Scene3dGraph)"},
                  {QIX_MEMBER(subGeometryToUse), .attributes = {{"default", "\"<ALL>\""}}},
                  {QIX_MEMBER(fileFormatOptions), .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(useLocalPlacement), .attributes = {{"default", "False"}}}})

private:
    BufferArrayGeometry extractedGeometry;
    HomogeneousTransformGeometry sceneTransform;
    bool success = true;
    juce::String message;

    Scene3dFile* getSceneFile();
    void prepareExtractedGeometry();
};

using Scene3dFileToReferencedNodeGeneratorBase =
    qix::Converter<Scene3dFile, qix::OwnedPointer<ReferencedScene3dGraphNodeGenerator>>;

// Makes a generator that references the scene file. Left out of the offered
// conversions of the formats whose files hold mostly single meshes (3ds,
// dxf, lwo, stl).
class Scene3dFileToReferencedNodeGenerator : public Scene3dFileToReferencedNodeGeneratorBase
{
public:
    using Scene3dFileToReferencedNodeGeneratorBase::isSecret;

    // Whether the conversion is left out for that source.
    bool isSecret(const qix::Object& source) const;
    bool convertTyped(qix::ExecutionContext& context, const Scene3dFile& source,
                      qix::OwnedPointer<ReferencedScene3dGraphNodeGenerator>& target) const override;
    juce::String toString() const override { return "Reference"; }

    QIX_CLASS(Scene3dFileToReferencedNodeGenerator, Scene3dFileToReferencedNodeGeneratorBase)
};
} // namespace kavel
