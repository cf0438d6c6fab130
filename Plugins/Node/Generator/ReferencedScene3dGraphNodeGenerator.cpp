#include <Plugins/Node/Generator/ReferencedScene3dGraphNodeGenerator.h>

#include <KavelSDK/Node/Placement3d.h>

#include <qix/core/ClassRegistry.h>
#include <qix/state/TransactionBuilder.h>

namespace kavel
{
// --- SubGeometryExtractorScene3dGraphVisitor ---------------------------------------------------------------

SubGeometryExtractorScene3dGraphVisitor::SubGeometryExtractorScene3dGraphVisitor(const juce::String& selectedPath,
                                                                                 BufferArrayGeometry* target)
    : Scene3dGraphVisitor(true), selected(selectedPath)
{
    output.set(target, false);
}

SubGeometryExtractorScene3dGraphVisitor::~SubGeometryExtractorScene3dGraphVisitor() = default;

bool SubGeometryExtractorScene3dGraphVisitor::isSelected() const
{
    if (selected == allPaths)
        return true;
    const juce::String path = getCurrentPath();
    return path == selected || (path.startsWith(selected) && path[selected.length()] == '/');
}

bool SubGeometryExtractorScene3dGraphVisitor::begin(Scene3dGraph& graph, juce::String& message)
{
    Scene3dGraphVisitor::begin(graph, message);
    selectedStack.clear();
    worldStack.clear();
    pushedSelected.clear();
    recordedMatrix = glm::mat4(1.0f);
    scratch.clear();
    return true;
}

void SubGeometryExtractorScene3dGraphVisitor::beginNode(const juce::String&, const Placement3d& placement, int64_t,
                                                        int64_t, int64_t, int64_t)
{
    const glm::mat4 matrix = placement.getMatrix();
    const bool chosen = isSelected();
    if (chosen)
        selectedStack.push_back(selectedStack.empty() ? matrix : selectedStack.back() * matrix);
    pushedSelected.push_back(chosen);
    worldStack.push_back(worldStack.empty() ? matrix : worldStack.back() * matrix);
}

void SubGeometryExtractorScene3dGraphVisitor::leave()
{
    if (!pushedSelected.empty())
    {
        if (pushedSelected.back() && !selectedStack.empty())
            selectedStack.pop_back();
        pushedSelected.pop_back();
    }
    if (!worldStack.empty())
        worldStack.pop_back();
}

void SubGeometryExtractorScene3dGraphVisitor::endNode()
{
    leave();
}

void SubGeometryExtractorScene3dGraphVisitor::endRootNode()
{
    leave();
}

void SubGeometryExtractorScene3dGraphVisitor::enterPath(const juce::String& path)
{
    if (path == selected)
        recordedMatrix = worldStack.empty() ? glm::mat4(1.0f) : worldStack.back();
}

bool SubGeometryExtractorScene3dGraphVisitor::acceptMesh(const juce::String& name, uint64_t, uint64_t)
{
    enterPathLevel(name, false);
    const bool chosen = isSelected();
    leavePathLevel();
    return chosen;
}

BufferArrayGeometry* SubGeometryExtractorScene3dGraphVisitor::getMeshGeometry()
{
    scratch.clear();
    return &scratch;
}

void SubGeometryExtractorScene3dGraphVisitor::visitMesh(const juce::String& name, const Placement3d& placement,
                                                        BufferArrayGeometry* geometry)
{
    BufferArrayGeometry* merged = output.get();
    if (geometry == nullptr || merged == nullptr)
        return;
    enterPathLevel(name, true);
    if (isSelected())
    {
        const glm::mat4 meshMatrix = placement.getMatrix();
        merged->appendGeometry(*geometry, selectedStack.empty() ? meshMatrix : selectedStack.back() * meshMatrix);
        scratch.clear();
    }
    leavePathLevel();
}

// --- ReferencedScene3dGraphNodeGenerator --------------------------------------------------------------------

const char* const ReferencedScene3dGraphNodeGenerator::tooManyMeshesMessage =
    "The file contains more than 500 meshes, please try to merge all your object into minimum of parts";
const char* const ReferencedScene3dGraphNodeGenerator::tooLargeMessage =
    "The file contains more than 500 meshes (or more than 2 millions triangles, or 6 millions vertices), please try "
    "to merge all your object into minimum of parts";

ReferencedScene3dGraphNodeGenerator::ReferencedScene3dGraphNodeGenerator()
{
    fileFormatOptions.setFlag(PropagateChildrenChanges);
    extractedGeometry.setOwner(this);
    sceneTransform.setOwner(this);
}

ReferencedScene3dGraphNodeGenerator::~ReferencedScene3dGraphNodeGenerator()
{
    // The transforms may point at the animation's geometry or at ours.
    getPlacementTransform().geometry.set(nullptr, false);
    sceneTransform.geometry.set(nullptr, false);
}

Scene3dFile* ReferencedScene3dGraphNodeGenerator::getSceneFile()
{
    return castTo<Scene3dFile>(file.getTarget(true));
}

void ReferencedScene3dGraphNodeGenerator::prepareExtractedGeometry()
{
    if (graphics::GraphicsContext* context = getGraphicsContext())
        extractedGeometry.isValid(*context);
}

void ReferencedScene3dGraphNodeGenerator::onContentChanged()
{
    message.clear();
    Scene3dGraph* graph = loadedContent.get();
    if (graph == nullptr)
        return;
    const bool wasLoaded = graph->isLoaded();
    if (!wasLoaded && !graph->load(message, fileFormatOptions.get()))
    {
        // The load's message, reported as an error.
        success = false;
        return;
    }
    {
        const qix::ScopedVolatileTransaction transaction(&fileFormatOptions);
        if (const qix::Class* optionsClass = graph->getFileFormatOptionsClass())
        {
            const Scene3dFileFormatOptions* current = fileFormatOptions.get();
            if (current == nullptr || current->getClass() == nullptr
                || !current->getClass()->inheritsFrom(optionsClass))
                fileFormatOptions.set(
                    castTo<Scene3dFileFormatOptions>(const_cast<qix::Class*>(optionsClass)->createObject()), true);
        }
        else if (fileFormatOptions.get() != nullptr)
            fileFormatOptions.set(nullptr, true);
    }
    MetaDataExtractorScene3dGraphVisitor counter(getSceneFile());
    success = counter.visit(*graph, message);
    if (success && counter.numMeshes >= static_cast<uint64_t>(maximumMeshes))
        message = tooManyMeshesMessage;
    else
    {
        message.clear();
        SubGeometryPathsExtractorScene3dGraphVisitor paths;
        success = paths.visit(*graph, message);
        if (success && !paths.getPaths().isEmpty())
        {
            const qix::ScopedVolatileTransaction transaction(&subGeometryToUse);
            subGeometryToUse.setChoices(paths.getPaths());
        }
    }
    if (!wasLoaded && graph->isLoaded())
        graph->unload();
}

void ReferencedScene3dGraphNodeGenerator::checkSubGeometryToUse()
{
    const juce::StringArray& choices = subGeometryToUse.getChoiceList();
    const juce::String current = subGeometryToUse.getValue();
    if (choices.contains(current))
        return;
    juce::String replacement = SubGeometryExtractorScene3dGraphVisitor::allPaths;
    for (const juce::String& choice : choices)
        if (current == choice + " - Mesh")
        {
            replacement = choice;
            break;
        }
    const qix::ScopedVolatileTransaction transaction(&subGeometryToUse);
    subGeometryToUse.setValue(replacement, true);
}

void ReferencedScene3dGraphNodeGenerator::rebuildGeometry()
{
    extractedGeometry.clear();
    Scene3dGraph* graph = loadedContent.get();
    if (graph == nullptr)
        return;
    // The scene may go away while it is read: keep it alive.
    const qix::Ref<Scene3dGraph> kept(graph);
    const bool wasLoaded = graph->isLoaded();
    if (!wasLoaded)
        graph->load(message, fileFormatOptions.get());
    if (graph->isLoaded())
    {
        Scene3dFile* sceneFile = getSceneFile();
        if (sceneFile == nullptr)
            // Without its file the scene's counts are unknown: nothing is extracted.
            success = false;
        else if (sceneFile->meshes.getValue() >= maximumMeshes || sceneFile->triangles.getValue() >= maximumTriangles
                 || sceneFile->vertices.getValue() >= maximumVertices)
        {
            message = tooLargeMessage;
            success = false;
        }
        else
        {
            message.clear();
            const auto count = static_cast<uint64_t>(juce::jmax<int64_t>(0, sceneFile->vertices.getValue()));
            extractedGeometry.reserveVertexAttributes(count, true, true, true, true, true, true);
            SubGeometryExtractorScene3dGraphVisitor extractor(subGeometryToUse.getValue(), &extractedGeometry);
            success = extractor.visit(*graph, message);
            sceneTransform.localMatrix.setMatrix(extractor.getRecordedMatrix());
        }
    }
    if (!wasLoaded && graph->isLoaded())
        graph->unload();
}

Geometry* ReferencedScene3dGraphNodeGenerator::createGeometry(GraphicsRenderer& /*renderer*/)
{
    Geometry* geometry = &extractedGeometry;
    if (NodeGeneratorAnimation* animated = animation.get();
        animated != nullptr && animated->activation.getValue() == qix::ActivationState::active)
        if (Geometry* replaced = animated->animateGeometry(extractedGeometry))
            geometry = replaced;
    if (useLocalPlacement.getValue())
        return geometry;
    if (sceneTransform.geometry.get() != geometry)
        sceneTransform.geometry.set(geometry, true);
    return &sceneTransform;
}

bool ReferencedScene3dGraphNodeGenerator::onPreload()
{
    const FrameInformation* frame = getFrameInformation();
    updateContent(frame != nullptr && frame->synchronous.getValue());
    rebuildGeometry();
    prepareExtractedGeometry();
    return NodeGenerator::onPreload();
}

void ReferencedScene3dGraphNodeGenerator::onUnload()
{
    Scene3dGraphFileLoaderElement::onUnload();
    sceneTransform.geometry.set(nullptr, false);
    extractedGeometry.clear();
}

void ReferencedScene3dGraphNodeGenerator::variableChanged(qix::Object* variable, qix::Object* origin)
{
    if (variable == &subGeometryToUse || (variable == &fileFormatOptions && origin != &fileFormatOptions))
    {
        message.clear();
        if (isLoaded())
        {
            const juce::String before = subGeometryToUse.getValue();
            checkSubGeometryToUse();
            // A mended choice was extracted by its own change already.
            if (subGeometryToUse.getValue() == before)
            {
                rebuildGeometry();
                prepareExtractedGeometry();
            }
        }
    }
    Scene3dGraphFileLoaderElement::variableChanged(variable, origin);
}

bool ReferencedScene3dGraphNodeGenerator::declareVariableDependencies(
    const qix::Object* variable, qix::VariableDependenciesDeclarator& declarator) const
{
    if (variable == &fileFormatOptions)
        return false;
    const bool editable = Scene3dGraphFileLoaderElement::declareVariableDependencies(variable, declarator);
    if (variable != &useLocalPlacement)
        return editable;
    declarator.declare(const_cast<qix::StringWithChoices*>(&subGeometryToUse));
    return editable && subGeometryToUse.getValue() != SubGeometryExtractorScene3dGraphVisitor::allPaths;
}

bool ReferencedScene3dGraphNodeGenerator::isVariableVisible(const qix::Object* variable) const
{
    if (variable == &loadedContent)
        return false;
    return Scene3dGraphFileLoaderElement::isVariableVisible(variable);
}

bool ReferencedScene3dGraphNodeGenerator::checkValidity(qix::SuccessStatus& result)
{
    if (!Scene3dGraphFileLoaderElement::checkValidity(result))
        return false;
    if (success)
    {
        if (message.isEmpty())
            return true;
        result.setWarning(message);
        return false;
    }
    result.setError(message);
    return false;
}

// --- Scene3dFileToReferencedNodeGenerator -------------------------------------------------------------------

bool Scene3dFileToReferencedNodeGenerator::isSecret(const qix::Object& source) const
{
    const auto* sceneFile = castTo<Scene3dFile>(&source);
    return sceneFile != nullptr && hasExcludedScene3dExtension(*sceneFile);
}

bool Scene3dFileToReferencedNodeGenerator::convertTyped(
    qix::ExecutionContext& /*context*/, const Scene3dFile& source,
    qix::OwnedPointer<ReferencedScene3dGraphNodeGenerator>& target) const
{
    qix::Class* generatorClass = qix::findClass("ReferencedScene3dGraphNodeGenerator");
    auto* generator = generatorClass != nullptr
                          ? castTo<ReferencedScene3dGraphNodeGenerator>(generatorClass->createObject())
                          : nullptr;
    if (generator == nullptr)
        return false;
    target.set(generator, true);
    generator->file.setFile(const_cast<Scene3dFile*>(&source));
    return true;
}
} // namespace kavel
