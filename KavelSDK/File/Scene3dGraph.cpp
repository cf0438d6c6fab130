#include <KavelSDK/File/Scene3dGraph.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/Graphics/Geometry/BoundingVolumes.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Node/NodeGenerator.h>
#include <KavelSDK/Node/Placement3d.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>

#include <qix/containers/ObjectConverter.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/state/TransactionBuilder.h>
#include <qix/values/StringObject.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kavel
{
namespace
{
// An object of the named class when it is a T; none otherwise.
template <class T>
std::unique_ptr<T> createByClassName(const juce::String& className)
{
    qix::Class* c = qix::findClass(className);
    std::unique_ptr<qix::Object> made(c != nullptr ? c->createObject() : nullptr);
    if (dynamic_cast<T*>(made.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(made.release()));
}

// The counters are 64-bit; the file keeps signed 32-bit numbers.
int clampedCount(uint64_t count)
{
    return static_cast<int>(std::min<uint64_t>(count, static_cast<uint64_t>(std::numeric_limits<int>::max())));
}
} // namespace

// --- Scene3dGraph -------------------------------------------------------------------------------------------

Scene3dGraph::Scene3dGraph(Scene3dFile* sceneFile)
{
    file.set(sceneFile, false);
}

Scene3dGraph::~Scene3dGraph()
{
    loaded = false;
}

void Scene3dGraph::unloadBeforeDestruction()
{
    if (loaded)
        unload();
}

bool Scene3dGraph::load(juce::String& message, Scene3dFileFormatOptions* options)
{
    formatOptions.set(options, true);
    if (loadGraph(message))
    {
        loaded = true;
        return true;
    }
    loaded = false;
    formatOptions.set(nullptr, true);
    return false;
}

void Scene3dGraph::unload()
{
    unloadGraph();
    loaded = false;
    formatOptions.set(nullptr, true);
}

juce::File Scene3dGraph::getNativeFile() const
{
    const Scene3dFile* sceneFile = file.get();
    return sceneFile != nullptr ? sceneFile->nativeFile.getValue() : juce::File();
}

// --- Scene3dGraphVisitor ------------------------------------------------------------------------------------

Scene3dGraphVisitor::Scene3dGraphVisitor(bool collapse) : collapseLeaves(collapse)
{
}

Scene3dGraphVisitor::~Scene3dGraphVisitor() = default;

bool Scene3dGraphVisitor::acceptMesh(const juce::String&, uint64_t, uint64_t)
{
    return false;
}

bool Scene3dGraphVisitor::acceptMaterial(const juce::String&)
{
    return false;
}

void Scene3dGraphVisitor::visitCamera(const juce::String&, const Placement3d&, const PerspectiveFrustum&)
{
}

void Scene3dGraphVisitor::visitPointLight(const juce::String&, const Placement3d&, const glm::vec4&, const glm::vec4&)
{
}

void Scene3dGraphVisitor::visitAreaLight(const juce::String&, const Placement3d&, const glm::vec4&, const glm::vec4&,
                                         const glm::vec2&)
{
}

void Scene3dGraphVisitor::visitAmbientLight(const juce::String&, const Placement3d&, const glm::vec4&, const glm::vec4&)
{
}

void Scene3dGraphVisitor::visitDirectionalLight(const juce::String&, const Placement3d&, const glm::vec4&,
                                                const glm::vec4&)
{
}

void Scene3dGraphVisitor::visitOtherLight(const juce::String&, const Placement3d&)
{
}

void Scene3dGraphVisitor::visitSpotLight(const juce::String&, const Placement3d&, const glm::vec4&, const glm::vec4&,
                                         double, double)
{
}

void Scene3dGraphVisitor::visitMesh(const juce::String& name, const Placement3d&, BufferArrayGeometry*)
{
    enterPathLevel(name, true);
    leavePathLevel();
}

void Scene3dGraphVisitor::visitMaterial(const juce::String&, Element*, Element*)
{
}

BufferArrayGeometry* Scene3dGraphVisitor::getMeshGeometry()
{
    return nullptr;
}

void Scene3dGraphVisitor::beginNode(const juce::String&, const Placement3d&, int64_t, int64_t, int64_t, int64_t)
{
}

void Scene3dGraphVisitor::beginRootNode(const juce::String& name, const Placement3d& placement, int64_t numChildren,
                                        int64_t numMeshes, int64_t numCameras, int64_t numLights)
{
    beginNode(name, placement, numChildren, numMeshes, numCameras, numLights);
}

void Scene3dGraphVisitor::endNode()
{
}

void Scene3dGraphVisitor::endRootNode()
{
    endNode();
}

bool Scene3dGraphVisitor::begin(Scene3dGraph&, juce::String&)
{
    ownMessage.clear();
    return true;
}

bool Scene3dGraphVisitor::end(Scene3dGraph&, juce::String& message)
{
    if (message.isNotEmpty())
        return false;
    if (ownMessage.isNotEmpty())
        message = ownMessage;
    return true;
}

void Scene3dGraphVisitor::enterPath(const juce::String&)
{
}

void Scene3dGraphVisitor::leavePath(const juce::String&, int64_t)
{
}

bool Scene3dGraphVisitor::visit(Scene3dGraph& graph, juce::String& message)
{
    // A walk that stopped half-way must not leave its levels to the next.
    depth = -1;
    numSkippedLevels = 0;
    pathLevels.clear();
    if (!begin(graph, message))
        return false;
    if (!graph.accept(*this, message))
        return false;
    return end(graph, message);
}

void Scene3dGraphVisitor::nodeEntered(const juce::String& name, const Placement3d& placement, int64_t numChildren,
                                      int64_t numMeshes, int64_t numCameras, int64_t numLights)
{
    const int oldDepth = depth++;
    if (oldDepth == -1)
    {
        beginRootNode(name, placement, numChildren, numMeshes, numCameras, numLights);
        return;
    }
    if (numChildren > 0 || numMeshes > 1 || !collapseLeaves)
        enterPathLevel(name, false);
    else
        ++numSkippedLevels;
    beginNode(name, placement, numChildren, numMeshes, numCameras, numLights);
}

void Scene3dGraphVisitor::nodeLeft()
{
    if (depth > 0)
    {
        endNode();
        if (numSkippedLevels > 0)
            --numSkippedLevels;
        else
            leavePathLevel();
    }
    else if (depth == 0)
        endRootNode();
    if (depth >= 0)
        --depth;
}

void Scene3dGraphVisitor::enterPathLevel(const juce::String& name, bool isMesh)
{
    const juce::String path = pathLevels.empty() ? name : pathLevels.back().path + "/" + name;
    if (isMesh)
        for (PathLevel& level : pathLevels)
            ++level.numMeshes;
    pathLevels.push_back({path, isMesh ? 1 : 0});
    enterPath(path);
}

void Scene3dGraphVisitor::leavePathLevel()
{
    if (pathLevels.empty())
        return;
    const PathLevel level = pathLevels.back();
    leavePath(level.path, level.numMeshes);
    pathLevels.pop_back();
}

juce::String Scene3dGraphVisitor::getCurrentPath() const
{
    return pathLevels.empty() ? juce::String() : pathLevels.back().path;
}

// --- GeometryExtractorScene3dGraphVisitor -------------------------------------------------------------------

GeometryExtractorScene3dGraphVisitor::GeometryExtractorScene3dGraphVisitor(BufferArrayGeometry* targetGeometry)
    : Scene3dGraphVisitor(true), work(std::make_unique<BufferArrayGeometry>())
{
    target.set(targetGeometry, false);
}

GeometryExtractorScene3dGraphVisitor::~GeometryExtractorScene3dGraphVisitor() = default;

bool GeometryExtractorScene3dGraphVisitor::begin(Scene3dGraph& graph, juce::String& message)
{
    Scene3dGraphVisitor::begin(graph, message);
    matrices.clear();
    work->clear();
    return true;
}

bool GeometryExtractorScene3dGraphVisitor::acceptMesh(const juce::String&, uint64_t, uint64_t)
{
    return true;
}

BufferArrayGeometry* GeometryExtractorScene3dGraphVisitor::getMeshGeometry()
{
    filledInPlace = nullptr;
    BufferArrayGeometry* merged = target.get();
    // A first mesh is read straight into an empty target instead of being
    // read aside and then copied: it is placed there when it is visited.
    if (merged != nullptr && merged->getNumVertices() == 0 && merged->getPrimitives().isEmpty()
        && merged->getBufferArray().isEmpty() && merged->vertexToPositionIndices.getNumElements() == 0)
    {
        filledInPlace = merged;
        return merged;
    }
    work->clear();
    return work.get();
}

void GeometryExtractorScene3dGraphVisitor::beginNode(const juce::String&, const Placement3d& placement, int64_t,
                                                     int64_t, int64_t, int64_t)
{
    const glm::mat4 matrix = placement.getMatrix();
    matrices.push_back(matrices.empty() ? matrix : matrices.back() * matrix);
}

void GeometryExtractorScene3dGraphVisitor::endNode()
{
    if (!matrices.empty())
        matrices.pop_back();
}

void GeometryExtractorScene3dGraphVisitor::visitMesh(const juce::String&, const Placement3d& placement,
                                                     BufferArrayGeometry* geometry)
{
    BufferArrayGeometry* merged = target.get();
    const bool inPlace = filledInPlace != nullptr && geometry == filledInPlace && merged == filledInPlace;
    filledInPlace = nullptr;
    if (geometry != nullptr && merged != nullptr)
    {
        const glm::mat4 meshMatrix = placement.getMatrix();
        const glm::mat4 matrix = matrices.empty() ? meshMatrix : matrices.back() * meshMatrix;
        if (inPlace)
            placeInTarget(*merged, matrix);
        else
            merged->appendGeometry(*geometry, matrix);
    }
    work->clear();
}

void GeometryExtractorScene3dGraphVisitor::placeInTarget(BufferArrayGeometry& merged, const glm::mat4& matrix)
{
    // Each attribute holds one value per vertex, transformed as appending
    // transforms it; values the mesh left out read as appending's defaults,
    // values past its vertices go.
    const uint32_t count = merged.getNumVertices();
    // The attributes appending makes, in its order, and nothing else; those
    // the mesh lacks are made holding their defaults.
    const bool made[] = {merged.getPositions() == nullptr,  merged.getNormals() == nullptr,
                         merged.getTexCoords() == nullptr,  merged.getTangents() == nullptr,
                         merged.getBitangents() == nullptr, merged.getColors() == nullptr};
    merged.reserveVertexAttributes(count, true, true, true, true, true, true);
    const qix::Buffer* const slots[] = {merged.getPositions(), merged.getNormals(),    merged.getTexCoords(),
                                        merged.getTangents(),  merged.getBitangents(), merged.getColors()};
    qix::BufferArray& array = merged.getBufferArray();
    for (int i = array.size() - 1; i >= 0; --i)
        if (array[i] == nullptr
            || std::find(std::begin(slots), std::end(slots), array[i]->buffer.get()) == std::end(slots))
            array.removeAt(i, false);
    for (int k = 0; k < static_cast<int>(std::size(slots)); ++k)
        for (int i = k; i < array.size(); ++i)
            if (array[i]->buffer.get() == slots[k])
            {
                if (i != k)
                    array.move(i, k, false);
                break;
            }
    const auto placeEach = [count](auto* buffer, bool holdsFallbacks, auto fallback, auto transform) {
        if (buffer == nullptr)
            return;
        if (holdsFallbacks)
        {
            // Only rewritten when the transform changes the default.
            const auto placed = transform(fallback);
            if (std::memcmp(&placed, &fallback, sizeof(placed)) != 0)
                std::fill(buffer->getData(), buffer->getData() + buffer->getNumElements(), placed);
            return;
        }
        const uint64_t available = std::min<uint64_t>(buffer->getNumElements(), count);
        buffer->resize(count, false);
        auto* values = buffer->getData();
        for (uint64_t i = 0; i < available; ++i)
            values[i] = transform(values[i]);
        const auto placedFallback = transform(fallback);
        for (uint64_t i = available; i < count; ++i)
            values[i] = placedFallback;
    };
    const auto point = [&matrix](const glm::vec3& p) { return transformPoint(matrix, p); };
    const auto direction = [&matrix](const glm::vec3& d) { return glm::vec3(matrix * glm::vec4(d, 0.0f)); };
    const auto same = [](const auto& v) { return v; };
    placeEach(merged.getPositions(), made[0], glm::vec3(0.0f), point);
    placeEach(merged.getNormals(), made[1], glm::vec3(0.0f), direction);
    placeEach(merged.getTexCoords(), made[2], glm::vec2(0.0f), same);
    placeEach(merged.getTangents(), made[3], glm::vec3(0.0f), direction);
    placeEach(merged.getBitangents(), made[4], glm::vec3(0.0f), direction);
    placeEach(merged.getColors(), made[5], glm::vec4(1.0f), same);

    // Indices of vertices the mesh does not have are left out.
    const qix::OwnedVector<GeometryPrimitive>& primitives = merged.getPrimitives();
    for (int p = 0; p < primitives.size(); ++p)
    {
        GeometryPrimitive* primitive = primitives[p];
        if (primitive == nullptr)
            continue;
        qix::UInt32Buffer& indices = primitive->indexBuffer;
        uint32_t* const first = indices.getData();
        uint32_t* const last = first + indices.getNumElements();
        uint32_t* const kept = std::remove_if(first, last, [count](uint32_t index) {
            return index != GeometryPrimitive::restartIndex && index >= count;
        });
        if (kept != last)
            indices.resize(static_cast<uint64_t>(kept - first), false);
    }
}

// --- MetaDataExtractorScene3dGraphVisitor -------------------------------------------------------------------

MetaDataExtractorScene3dGraphVisitor::MetaDataExtractorScene3dGraphVisitor(Scene3dFile* targetFile)
    : Scene3dGraphVisitor(false)
{
    target.set(targetFile, false);
}

bool MetaDataExtractorScene3dGraphVisitor::begin(Scene3dGraph& graph, juce::String& message)
{
    Scene3dGraphVisitor::begin(graph, message);
    numLights = numCameras = numMeshes = numVertices = numTriangles = 0;
    return true;
}

bool MetaDataExtractorScene3dGraphVisitor::acceptMesh(const juce::String&, uint64_t vertexCount, uint64_t faceCount)
{
    numVertices += vertexCount;
    numTriangles += faceCount;
    return false;
}

void MetaDataExtractorScene3dGraphVisitor::visitCamera(const juce::String&, const Placement3d&,
                                                       const PerspectiveFrustum&)
{
    ++numCameras;
}

void MetaDataExtractorScene3dGraphVisitor::visitPointLight(const juce::String&, const Placement3d&, const glm::vec4&,
                                                           const glm::vec4&)
{
    ++numLights;
}

void MetaDataExtractorScene3dGraphVisitor::visitAreaLight(const juce::String&, const Placement3d&, const glm::vec4&,
                                                          const glm::vec4&, const glm::vec2&)
{
    ++numLights;
}

void MetaDataExtractorScene3dGraphVisitor::visitAmbientLight(const juce::String&, const Placement3d&, const glm::vec4&,
                                                             const glm::vec4&)
{
    ++numLights;
}

void MetaDataExtractorScene3dGraphVisitor::visitDirectionalLight(const juce::String&, const Placement3d&,
                                                                 const glm::vec4&, const glm::vec4&)
{
    ++numLights;
}

void MetaDataExtractorScene3dGraphVisitor::visitOtherLight(const juce::String&, const Placement3d&)
{
    ++numLights;
}

void MetaDataExtractorScene3dGraphVisitor::visitSpotLight(const juce::String&, const Placement3d&, const glm::vec4&,
                                                          const glm::vec4&, double, double)
{
    ++numLights;
}

void MetaDataExtractorScene3dGraphVisitor::visitMesh(const juce::String&, const Placement3d&, BufferArrayGeometry*)
{
    ++numMeshes;
}

bool MetaDataExtractorScene3dGraphVisitor::end(Scene3dGraph& graph, juce::String& message)
{
    Scene3dFile* file = target.get();
    if (file == nullptr)
    {
        message = "invalid target";
        return false;
    }
    {
        // Counts the program found, not an edit of the user's: no undo step.
        const qix::ScopedVolatileTransaction transaction(file);
        file->lights.setValue(clampedCount(numLights), true);
        file->cameras.setValue(clampedCount(numCameras), true);
        file->meshes.setValue(clampedCount(numMeshes), true);
        file->vertices.setValue(clampedCount(numVertices), true);
        file->triangles.setValue(clampedCount(numTriangles), true);
    }
    return Scene3dGraphVisitor::end(graph, message);
}

// --- SubGeometryPathsExtractorScene3dGraphVisitor -----------------------------------------------------------

SubGeometryPathsExtractorScene3dGraphVisitor::SubGeometryPathsExtractorScene3dGraphVisitor() : Scene3dGraphVisitor(true)
{
}

bool SubGeometryPathsExtractorScene3dGraphVisitor::begin(Scene3dGraph& graph, juce::String& message)
{
    Scene3dGraphVisitor::begin(graph, message);
    paths.clearQuick();
    paths.add("<ALL>");
    return true;
}

void SubGeometryPathsExtractorScene3dGraphVisitor::beginRootNode(const juce::String&, const Placement3d&, int64_t,
                                                                 int64_t, int64_t, int64_t)
{
}

void SubGeometryPathsExtractorScene3dGraphVisitor::endRootNode()
{
}

void SubGeometryPathsExtractorScene3dGraphVisitor::leavePath(const juce::String& path, int64_t numMeshes)
{
    if (numMeshes <= 0)
        return;
    // A level is left after its descendants, which are listed already at the
    // end of the list: it goes in front of them. Descendants are told by the
    // "/" after the path, so that a sibling "Car2" is not taken for one of "Car".
    const juce::String prefix = path + "/";
    int i = paths.size();
    while (i > 0 && paths[i - 1].startsWith(prefix))
        --i;
    paths.insert(i, path);
}

// --- BaseImportScene3dGraphVisitor --------------------------------------------------------------------------

BaseImportScene3dGraphVisitor::BaseImportScene3dGraphVisitor(Scene3dGraphImportOptions& importOptions,
                                                             Scene3dFileFormatOptions* formatOptionsToPass)
    : Scene3dGraphVisitor(importOptions.useReferences.getValue())
{
    options.set(&importOptions, false);
    formatOptions.set(formatOptionsToPass, false);
}

const Scene3dGraphImportOptions& BaseImportScene3dGraphVisitor::getOptions() const
{
    const Scene3dGraphImportOptions* given = options.get();
    return given != nullptr ? *given : defaults;
}

BaseImportScene3dGraphVisitor::~BaseImportScene3dGraphVisitor() = default;

bool BaseImportScene3dGraphVisitor::begin(Scene3dGraph& graph, juce::String& message)
{
    Scene3dGraphVisitor::begin(graph, message);
    matrices.clear();
    result = qix::Ref<Element>();
    currentParent = nullptr;
    rootGroup = nullptr;
    lastCreated = nullptr;
    pendingGenerator.reset();
    sceneFile = graph.getNativeFile();
    return true;
}

bool BaseImportScene3dGraphVisitor::acceptMesh(const juce::String&, uint64_t, uint64_t)
{
    return !getOptions().useReferences.getValue();
}

bool BaseImportScene3dGraphVisitor::acceptMaterial(const juce::String&)
{
    return lastCreated != nullptr && !getOptions().discardMaterials.getValue();
}

BufferArrayGeometry* BaseImportScene3dGraphVisitor::getMeshGeometry()
{
    if (getOptions().useReferences.getValue())
        return nullptr;
    std::unique_ptr<OwnedNodeGenerator> made = createByClassName<OwnedNodeGenerator>("OwnedNodeGenerator");
    BufferArrayGeometry* geometry = made != nullptr ? &made->geometry : nullptr;
    pendingGenerator = std::move(made);
    return geometry;
}

bool BaseImportScene3dGraphVisitor::becomesGroup(int64_t numChildren, int64_t numMeshes, int64_t numCameras,
                                                 int64_t numLights) const
{
    const int depth = getDepth();
    switch (getOptions().hierarchy.getValue())
    {
        case Scene3dGraphHierarchy::optimized:
            return depth == 0 || numChildren > 0 || numMeshes + numCameras + numLights > 1;
        case Scene3dGraphHierarchy::groupOfGroups: return depth <= 1;
        case Scene3dGraphHierarchy::flattened: return depth == 0;
        default: return true;
    }
}

void BaseImportScene3dGraphVisitor::beginNode(const juce::String& name, const Placement3d& placement,
                                              int64_t numChildren, int64_t numMeshes, int64_t numCameras,
                                              int64_t numLights)
{
    if (becomesGroup(numChildren, numMeshes, numCameras, numLights))
        currentParent = createGroup(name, placement, currentParent);
    else
        matrices.push_back(placement.getMatrix());
}

void BaseImportScene3dGraphVisitor::beginRootNode(const juce::String& name, const Placement3d& placement,
                                                  int64_t numChildren, int64_t numMeshes, int64_t numCameras,
                                                  int64_t numLights)
{
    beginNode(name, placement, numChildren, numMeshes, numCameras, numLights);
    rootGroup = currentParent;
}

std::unique_ptr<NodeGenerator> BaseImportScene3dGraphVisitor::makeReferencedGenerator() const
{
    std::unique_ptr<NodeGenerator> generator = createByClassName<NodeGenerator>(classes.referencedGenerator);
    if (generator == nullptr)
        return nullptr;
    if (auto* pointer = dynamic_cast<qix::ObjectOwnedPointer*>(generator->getVariableByName("fileFormatOptions")))
    {
        const Scene3dFileFormatOptions* source = formatOptions.get();
        pointer->set(source != nullptr ? source->clone() : nullptr, true);
    }
    if (auto* path = dynamic_cast<qix::StringObject*>(generator->getVariableByName("subGeometryToUse")))
        path->setValue(getCurrentPath(), true);
    if (auto* local = dynamic_cast<qix::Boolean*>(generator->getVariableByName("useLocalPlacement")))
        local->setValue(true, true);
    if (auto* reference = dynamic_cast<FileReference*>(generator->getVariableByName("file")))
        reference->setNativeFile(sceneFile);
    return generator;
}

std::unique_ptr<Placement3d> BaseImportScene3dGraphVisitor::combinePlacement(const Placement3d& placement) const
{
    if (matrices.empty())
    {
        std::unique_ptr<qix::Object> copy(placement.clone());
        if (dynamic_cast<Placement3d*>(copy.get()) == nullptr)
            return nullptr;
        return std::unique_ptr<Placement3d>(static_cast<Placement3d*>(copy.release()));
    }
    glm::mat4 matrix(1.0f);
    for (const glm::mat4& m : matrices)
        matrix = matrix * m;
    matrix = matrix * placement.getMatrix();
    std::unique_ptr<Placement3d> combined;
    if (PositionOrientationSize3dPlacement::canRepresent(matrix))
        combined = std::make_unique<PositionOrientationSize3dPlacement>();
    else
        combined = createByClassName<Placement3d>(classes.matrixPlacement);
    if (combined != nullptr)
        combined->setFromMatrix(matrix);
    return combined;
}

void BaseImportScene3dGraphVisitor::visitMesh(const juce::String& name, const Placement3d& placement,
                                              BufferArrayGeometry*)
{
    enterPathLevel(name, true);
    if (getOptions().useReferences.getValue())
        pendingGenerator = makeReferencedGenerator();
    if (pendingGenerator != nullptr)
        lastCreated = createMeshElement(name, combinePlacement(placement), std::move(pendingGenerator), currentParent);
    pendingGenerator.reset();
    leavePathLevel();
}

void BaseImportScene3dGraphVisitor::endNode()
{
    lastCreated = nullptr;
    if (!matrices.empty())
    {
        matrices.pop_back();
        return;
    }
    // A group's owner is the list of its parent's children; the parent owns that.
    qix::Object* list = currentParent != nullptr ? currentParent->getOwner() : nullptr;
    currentParent = list != nullptr ? dynamic_cast<Element*>(list->getOwner()) : nullptr;
}

void BaseImportScene3dGraphVisitor::endRootNode()
{
    endNode();
    result = qix::Ref<Element>(rootGroup);
    rootGroup = nullptr;
}

// --- findScene3dFileFormat ----------------------------------------------------------------------------------

const FileFormat* findScene3dFileFormat(const qix::Object& object)
{
    const qix::Class* graphClass = Scene3dGraph::getStaticClass();
    qix::Class* pointerClass = qix::getOwnedPointerClass(graphClass);
    if (graphClass == nullptr || pointerClass == nullptr)
        return nullptr;
    std::vector<qix::ObjectConverter*> converters;
    qix::ObjectConverters::getInstance().findConverters(object, pointerClass, converters);
    for (const qix::ObjectConverter* converter : converters)
    {
        const auto* format = dynamic_cast<const FileFormat*>(converter);
        if (format == nullptr)
            continue;
        const qix::Class* content = format->getFileContentClass();
        if (content != nullptr && content->inheritsFrom(graphClass))
            return format;
    }
    return nullptr;
}
} // namespace kavel
