#include <Plugins/Assimp/AssimpFileFormat.h>

#include <KavelSDK/Element/Element.h>
#include <KavelSDK/File/DataRootDirectory.h>
#include <KavelSDK/File/FileReference.h>
#include <KavelSDK/File/MediaDirectories.h>
#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Node/Frustum.h>
#include <KavelSDK/Node/PositionOrientation3dPlacement.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>
#include <KavelSDK/Type/VectorMath.h>

#include <graphics/GraphicsEnumerations.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <numbers>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace kavel
{
namespace
{
glm::vec3 toVec3(const aiVector3D& v)
{
    return {v.x, v.y, v.z};
}

glm::vec4 opaque(const aiColor3D& c)
{
    return {c.r, c.g, c.b, 1.0f};
}

// Names are the file's own bytes: UTF-8 when they are, else each byte as Latin-1.
juce::String textOf(const aiString& text)
{
    const int size = static_cast<int>(std::min<ai_uint32>(text.length, MAXLEN - 1));
    if (juce::CharPointer_UTF8::isValidString(text.C_Str(), size))
        return juce::String::fromUTF8(text.C_Str(), size);
    juce::String latin1;
    latin1.preallocateBytes(static_cast<size_t>(size) * 2);
    for (int i = 0; i < size; ++i)
        latin1 += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(text.data[i])));
    return latin1;
}

// The library's matrices are row-major.
glm::mat4 toMat4(const aiMatrix4x4& m)
{
    return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
}

// An entry (a light or a camera) belongs to the node its name finds from the root.
bool belongsTo(const aiScene& scene, const aiString& name, const aiNode& node)
{
    return scene.mRootNode != nullptr && scene.mRootNode->FindNode(name) == &node;
}

// A placement at the position whose view axis (0, 0, -1) points along the
// direction; unrotated for a direction of no length.
void placeAlong(PositionOrientation3dPlacement& placement, const glm::vec3& position, const glm::vec3& direction)
{
    glm::mat4 matrix(1.0f);
    if (glm::length(direction) > 1e-6f)
        matrix = rotationBetweenDirections(glm::vec3(0.0f, 0.0f, -1.0f), glm::normalize(direction), glm::vec3(0.0f));
    matrix[3] = glm::vec4(position, 1.0f);
    placement.setFromMatrix(matrix);
}

std::filesystem::path pathOf(const juce::File& file)
{
    return std::filesystem::path(file.getFullPathName().toStdString());
}

juce::File fileOf(const std::filesystem::path& path)
{
    return juce::File(juce::String::fromUTF8(path.string().c_str()));
}

// The candidate with every symbolic link resolved and no "." or "..", when it
// is an existing regular file.
std::optional<std::filesystem::path> existingRegularFile(const std::filesystem::path& candidate)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(candidate, error);
    if (error || !std::filesystem::is_regular_file(canonical, error) || error)
        return std::nullopt;
    return canonical;
}

// The file of the data tree for a canonical native path that lies inside one
// of the media directories; none for any other place, which is not even
// looked up (the data root would list it under its external files).
File* findMediaFile(DataRootDirectory& root, const std::filesystem::path& canonical)
{
    for (int i = 0; i < root.mediaDirectories.getNumChildren(); ++i)
    {
        auto* media = dynamic_cast<MediaDirectory*>(root.mediaDirectories.getChild(i));
        if (media == nullptr)
            continue;
        const juce::File folder = media->nativeFile.getValue();
        std::error_code error;
        const std::filesystem::path canonicalFolder = std::filesystem::canonical(pathOf(folder), error);
        if (error)
            continue;
        const std::filesystem::path relative = canonical.lexically_relative(canonicalFolder);
        if (relative.empty() || *relative.begin() == ".." || relative == ".")
            continue;
        // Looked up under the folder as the media directory names it.
        return root.findFileByNativeFile(fileOf(pathOf(folder) / relative));
    }
    return nullptr;
}
} // namespace

// --- AssimpScene3dGraph -------------------------------------------------------------------------------------

AssimpScene3dGraph::AssimpScene3dGraph(Scene3dFile* file) : Scene3dGraph(file)
{
}

AssimpScene3dGraph::~AssimpScene3dGraph()
{
    unloadBeforeDestruction();
    unloadGraph();
}

juce::String AssimpScene3dGraph::formatHintOf(const juce::String& fileName)
{
    const int separator = std::max(fileName.lastIndexOfChar('/'), fileName.lastIndexOfChar('\\'));
    const int dot = fileName.lastIndexOfChar('.');
    return dot > separator ? fileName.substring(dot) : juce::String();
}

bool AssimpScene3dGraph::loadGraph(juce::String& message)
{
    auto made = std::make_unique<Assimp::Importer>();
    scene = nullptr;
    importer = std::move(made);
    scene = readScene(*importer, message);
    return scene != nullptr;
}

const aiScene* AssimpScene3dGraph::readScene(Assimp::Importer& reader, juce::String& message) const
{
    if (getFile() == nullptr)
    {
        message = "file not specified";
        return nullptr;
    }
    const juce::File native = getNativeFile();
    const juce::String name = native.getFileName();
    if (!native.exists())
    {
        message = "file: " + name + " doesn't exists";
        return nullptr;
    }
    std::ifstream stream;
    // Only a regular file: a FIFO or a device would block the reader.
    if (isRegularFile(native))
        stream.open(native.getFullPathName().toStdString(), std::ios::in | std::ios::binary);
    const std::streamoff length =
        stream.is_open() && stream.seekg(0, std::ios::end) ? std::streamoff(stream.tellg()) : std::streamoff(-1);
    if (!stream.is_open() || length < 0 || !stream.seekg(0, std::ios::beg))
    {
        message = "unable to open " + name + " for reading";
        return nullptr;
    }
    if (length < 1)
    {
        message = name + " is empty";
        return nullptr;
    }
    // A block the process cannot have is a file it cannot read, not the end of the thread.
    std::unique_ptr<char[]> block(new (std::nothrow) char[static_cast<size_t>(length)]);
    if (block == nullptr)
    {
        message = "unable to open " + name + " for reading";
        return nullptr;
    }
    stream.read(block.get(), length);
    const std::streamsize numRead = stream.gcount();
    if (numRead < 1)
    {
        message = name + " is empty";
        return nullptr;
    }
    // The importer takes the reader of an extension it knows, else the first
    // whose signature the bytes carry.
    const juce::String hint = formatHintOf(name);
    const bool readAsPly = hint.equalsIgnoreCase(".ply") || !reader.IsExtensionSupported(hint.toRawUTF8());
    if (readAsPly
        && (isPlyWithoutHeaderEnd(block.get(), static_cast<size_t>(numRead))
            || plyDeclaresMoreThanItHolds(block.get(), static_cast<size_t>(numRead))))
    {
        message = name + " seems not to be a 3D scene/mesh";
        return nullptr;
    }
    // Read first, processed once the faces are seen to hold indices: the
    // importer's triangulation stops the process on a face without any, which
    // a file cut short inside its face list gives.
    const aiScene* read = reader.ReadFileFromMemory(block.get(), static_cast<size_t>(numRead), 0, hint.toRawUTF8());
    if (read != nullptr && hasFaceWithoutIndices(*read))
    {
        reader.FreeScene();
        read = nullptr;
    }
    if (read != nullptr)
        read = reader.ApplyPostProcessing(importFlags);
    if (read == nullptr)
        message = name + " seems not to be a 3D scene/mesh";
    return read;
}

bool AssimpScene3dGraph::hasFaceWithoutIndices(const aiScene& read)
{
    for (unsigned int m = 0; m < read.mNumMeshes; ++m)
    {
        const aiMesh* mesh = read.mMeshes != nullptr ? read.mMeshes[m] : nullptr;
        if (mesh == nullptr || mesh->mFaces == nullptr)
            continue;
        for (unsigned int f = 0; f < mesh->mNumFaces; ++f)
            if (mesh->mFaces[f].mNumIndices == 0 || mesh->mFaces[f].mIndices == nullptr)
                return true;
    }
    return false;
}

namespace
{
// The lines of a PLY header as the importer's PLY reader takes them: a line
// ends at its first line end (a line feed, a carriage return, a null or a
// form feed), which goes with it; a line end where a line should start is
// skipped up to and with the next line feed, together with whatever lies
// before that.
class PlyHeaderLines
{
public:
    PlyHeaderLines(const char* data, size_t size) : data(data), size(size) {}

    bool next(std::string_view& line)
    {
        if (at < size && isLineEnd(data[at]))
        {
            while (at < size && data[at] != '\n')
                ++at;
            ++at;
        }
        if (at >= size)
            return false;
        const size_t start = at;
        while (at < size && !isLineEnd(data[at]))
            ++at;
        line = std::string_view(data + start, at - start);
        ++at;
        return true;
    }

    // Where the bytes after the last line read start.
    size_t position() const { return std::min(at, size); }

    // The first line opens with "ply" in any case.
    bool opensPly()
    {
        const auto lower = [](char c) { return static_cast<char>(c | 0x20); };
        std::string_view line;
        return next(line) && line.size() >= 3 && lower(line[0]) == 'p' && lower(line[1]) == 'l'
               && lower(line[2]) == 'y';
    }

    // The line without its leading blanks, when it starts with the keyword
    // followed by a blank or nothing; the rest after the keyword.
    static bool startsWithKeyword(std::string_view line, std::string_view keyword, std::string_view& rest)
    {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.starts_with(keyword)
            || (line.size() != keyword.size() && line[keyword.size()] != ' ' && line[keyword.size()] != '\t'))
            return false;
        rest = line.substr(keyword.size());
        return true;
    }

private:
    static bool isLineEnd(char c) { return c == '\n' || c == '\r' || c == '\0' || c == '\f'; }

    const char* data;
    size_t size;
    size_t at = 0;
};

std::string_view nextWord(std::string_view& text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t')
        ++end;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}
} // namespace

bool AssimpScene3dGraph::isPlyWithoutHeaderEnd(const char* data, size_t size)
{
    PlyHeaderLines lines(data, size);
    if (!lines.opensPly())
        return false;
    std::string_view line, rest;
    while (lines.next(line))
        if (PlyHeaderLines::startsWithKeyword(line, "end_header", rest))
            return false;
    return true;
}

bool AssimpScene3dGraph::plyDeclaresMoreThanItHolds(const char* data, size_t size)
{
    PlyHeaderLines lines(data, size);
    if (!lines.opensPly())
        return false;
    // Every value of an element takes at least one byte, in text or binary,
    // and an element without properties is counted as one value: what the
    // header declares takes at least that many bytes after it.
    constexpr uint64_t beyondAnyFile = uint64_t{1} << 40;
    uint64_t needed = 0;
    uint64_t count = 0;
    uint64_t properties = 0;
    bool inElement = false;
    const auto closeElement = [&] {
        const uint64_t values = std::max<uint64_t>(properties, 1);
        if (inElement)
            needed = count > (beyondAnyFile - needed) / values ? beyondAnyFile : needed + count * values;
        inElement = false;
    };
    std::string_view line, rest;
    while (lines.next(line))
    {
        if (PlyHeaderLines::startsWithKeyword(line, "end_header", rest))
        {
            closeElement();
            return needed > size - lines.position();
        }
        if (PlyHeaderLines::startsWithKeyword(line, "element", rest))
        {
            closeElement();
            nextWord(rest);
            // The count as the reader reads it: the digits it starts with.
            const std::string_view digits = nextWord(rest);
            count = 0;
            for (size_t i = 0; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i)
                count = std::min(count * 10 + static_cast<uint64_t>(digits[i] - '0'), beyondAnyFile);
            properties = 0;
            inElement = true;
        }
        else if (inElement && PlyHeaderLines::startsWithKeyword(line, "property", rest))
            ++properties;
    }
    return false;
}

void AssimpScene3dGraph::unloadGraph()
{
    scene = nullptr;
    importer.reset();
}

bool AssimpScene3dGraph::accept(Scene3dGraphVisitor& visitor, juce::String& message)
{
    if (getFile() == nullptr)
    {
        message = "no file specified!";
        return false;
    }
    if (scene == nullptr || scene->mRootNode == nullptr)
    {
        message = "file doesn't contains a 3D scene/mesh";
        return false;
    }
    replayScene(*scene, visitor);
    return true;
}

void AssimpScene3dGraph::replayScene(const aiScene& replayed, Scene3dGraphVisitor& visitor)
{
    if (replayed.mRootNode == nullptr)
        return;
    const juce::String name = getNativeFile().getFileName();
    glm::mat4 correction(1.0f);
    // Blender's scenes stand on Z: turned to stand on Y.
    if (formatHintOf(name).substring(1).toLowerCase() == "blend")
        correction = glm::rotate(glm::mat4(1.0f), -std::numbers::pi_v<float> / 2.0f, glm::vec3(1.0f, 0.0f, 0.0f));
    visitNode(replayed, *replayed.mRootNode, &correction, name, visitor);
}

std::unique_ptr<Placement3d> AssimpScene3dGraph::makeNodePlacement(const glm::mat4& matrix)
{
    if (PositionOrientationSize3dPlacement::canRepresent(matrix))
    {
        auto placement = std::make_unique<PositionOrientationSize3dPlacement>();
        placement->setFromMatrix(matrix);
        return placement;
    }
    if (!matrixPlacementClassSearched)
    {
        matrixPlacementClass = qix::findClass("Matrix3dPlacement");
        matrixPlacementClassSearched = matrixPlacementClass != nullptr;
    }
    std::unique_ptr<qix::Object> made(matrixPlacementClass != nullptr ? matrixPlacementClass->createObject() : nullptr);
    if (auto* placement = dynamic_cast<Placement3d*>(made.get()))
    {
        made.release();
        placement->setFromMatrix(matrix);
        return std::unique_ptr<Placement3d>(placement);
    }
    // Without the matrix placement, the nearest placement the node's matrix has.
    auto placement = std::make_unique<PositionOrientationSize3dPlacement>();
    placement->setFromMatrix(matrix);
    return placement;
}

void AssimpScene3dGraph::visitNode(const aiScene& replayed, const aiNode& node, const glm::mat4* correction,
                                   const juce::String& name, Scene3dGraphVisitor& visitor)
{
    const juce::String nodeName = name.isNotEmpty() ? name : textOf(node.mName);
    glm::mat4 matrix = toMat4(node.mTransformation);
    if (correction != nullptr)
        matrix = *correction * matrix;
    const std::unique_ptr<Placement3d> placement = makeNodePlacement(matrix);

    int64_t numLights = 0, numCameras = 0;
    for (unsigned int i = 0; i < replayed.mNumLights; ++i)
        numLights += replayed.mLights[i] != nullptr && belongsTo(replayed, replayed.mLights[i]->mName, node) ? 1 : 0;
    for (unsigned int i = 0; i < replayed.mNumCameras; ++i)
        numCameras += replayed.mCameras[i] != nullptr && belongsTo(replayed, replayed.mCameras[i]->mName, node) ? 1 : 0;

    visitor.nodeEntered(nodeName, *placement, node.mNumChildren, node.mNumMeshes, numCameras, numLights);
    for (unsigned int i = 0; i < node.mNumMeshes; ++i)
    {
        const unsigned int index = node.mMeshes[i];
        const aiMesh* mesh = index < replayed.mNumMeshes ? replayed.mMeshes[index] : nullptr;
        if (mesh == nullptr)
            continue;
        visitMesh(*mesh, visitor);
        if (replayed.mMaterials != nullptr && mesh->mMaterialIndex < replayed.mNumMaterials
            && replayed.mMaterials[mesh->mMaterialIndex] != nullptr)
            visitMaterial(*replayed.mMaterials[mesh->mMaterialIndex], visitor);
    }
    for (unsigned int i = 0; i < replayed.mNumLights; ++i)
        if (replayed.mLights[i] != nullptr && belongsTo(replayed, replayed.mLights[i]->mName, node))
            visitLight(*replayed.mLights[i], visitor);
    for (unsigned int i = 0; i < replayed.mNumCameras; ++i)
        if (replayed.mCameras[i] != nullptr && belongsTo(replayed, replayed.mCameras[i]->mName, node))
            visitCamera(*replayed.mCameras[i], visitor);
    for (unsigned int i = 0; i < node.mNumChildren; ++i)
        if (node.mChildren[i] != nullptr)
            visitNode(replayed, *node.mChildren[i], nullptr, {}, visitor);
    visitor.nodeLeft();
}

void AssimpScene3dGraph::visitMesh(const aiMesh& mesh, Scene3dGraphVisitor& visitor) const
{
    const juce::String name = textOf(mesh.mName);
    const PositionOrientationSize3dPlacement placement;
    BufferArrayGeometry* geometry = nullptr;
    if (visitor.acceptMesh(name, mesh.mNumVertices, mesh.mNumFaces))
        geometry = visitor.getMeshGeometry();
    if (geometry != nullptr)
        fillGeometry(mesh, *geometry);
    visitor.visitMesh(name, placement, geometry);
}

void AssimpScene3dGraph::fillGeometry(const aiMesh& mesh, BufferArrayGeometry& geometry)
{
    const unsigned int numVertices = mesh.mNumVertices;
    const bool any = numVertices > 0;
    const bool withPositions = any && mesh.mVertices != nullptr;
    const bool withNormals = any && mesh.mNormals != nullptr;
    const bool withTexCoords = any && mesh.mTextureCoords[0] != nullptr;
    const bool withTangents = any && mesh.mTangents != nullptr && mesh.mBitangents != nullptr;
    const bool withColors = any && mesh.mColors[0] != nullptr;
    const uint32_t base = geometry.getNumVertices();
    geometry.reserveVertexAttributes(base + static_cast<uint64_t>(numVertices), withPositions, withNormals,
                                     withTexCoords, withTangents, withTangents, withColors);
    for (unsigned int i = 0; i < numVertices; ++i)
    {
        const glm::vec3 position = withPositions ? toVec3(mesh.mVertices[i]) : glm::vec3(0.0f);
        const glm::vec3 normal = withNormals ? toVec3(mesh.mNormals[i]) : glm::vec3(0.0f);
        const glm::vec2 texCoord =
            withTexCoords ? glm::vec2(mesh.mTextureCoords[0][i].x, mesh.mTextureCoords[0][i].y) : glm::vec2(0.0f);
        const glm::vec3 tangent = withTangents ? toVec3(mesh.mTangents[i]) : glm::vec3(0.0f);
        const glm::vec3 bitangent = withTangents ? toVec3(mesh.mBitangents[i]) : glm::vec3(0.0f);
        const aiColor4D* colors = mesh.mColors[0];
        const glm::vec4 color =
            withColors ? glm::vec4(colors[i].r, colors[i].g, colors[i].b, colors[i].a) : glm::vec4(1.0f);
        geometry.addVertexWithColor(position, normal, texCoord, tangent, bitangent, color);
    }

    struct Kind
    {
        const char* name;
        int32_t type;
    };
    static const Kind kinds[] = {{"Points", graphics::PrimitiveType::points},
                                 {"Lines", graphics::PrimitiveType::lines},
                                 {"Triangles", graphics::PrimitiveType::triangles}};
    const unsigned int numFaces = mesh.mFaces != nullptr ? mesh.mNumFaces : 0;
    unsigned int face = 0;
    while (face < numFaces)
    {
        const unsigned int corners = mesh.mFaces[face].mNumIndices;
        if (corners < 1 || corners > 3)
        {
            ++face;
            continue;
        }
        const Kind& kind = kinds[corners - 1];
        geometry.addPrimitive(kind.name, kind.type, static_cast<uint64_t>(numFaces - face) * corners);
        for (; face < numFaces && mesh.mFaces[face].mNumIndices == corners; ++face)
        {
            const aiFace& current = mesh.mFaces[face];
            for (unsigned int k = 0; k < corners; ++k)
                // An index past the mesh's vertices (none the validation
                // lets through) would point at another mesh's vertex.
                if (current.mIndices != nullptr && current.mIndices[k] < numVertices)
                    geometry.addIndex(base + current.mIndices[k]);
        }
        geometry.endPrimitive();
    }
    geometry.invalidate();
}

void AssimpScene3dGraph::visitMaterial(const aiMaterial& material, Scene3dGraphVisitor& visitor) const
{
    if (!visitor.acceptMaterial({}))
        return;
    const qix::Ref<Element> diffuse = makeTextureGenerator(material, aiTextureType_DIFFUSE);
    const qix::Ref<Element> normals = makeTextureGenerator(material, aiTextureType_NORMALS);
    visitor.visitMaterial({}, diffuse.get(), normals.get());
}

qix::Ref<Element> AssimpScene3dGraph::makeTextureGenerator(const aiMaterial& material, int textureType) const
{
    const auto type = static_cast<aiTextureType>(textureType);
    if (aiGetMaterialTextureCount(&material, type) == 0)
        return {};
    aiString stored;
    if (aiGetMaterialTexture(&material, type, 0, &stored) != aiReturn_SUCCESS)
        return {};
    // Backslashes are separators; a leading separator does not make the path
    // absolute (it names a place on the machine that wrote the file).
    juce::String path = textOf(stored).replaceCharacter('\\', '/');
    while (path.startsWithChar('/'))
        path = path.substring(1);
    if (path.isEmpty())
        return {};

    const juce::File model = getNativeFile();
    const std::filesystem::path folder = pathOf(model.getParentDirectory());
    const std::filesystem::path lastComponent(path.fromLastOccurrenceOf("/", false, false).toStdString());
    std::vector<std::filesystem::path> candidates;
    // A drive letter names a place on another system: only its file name is
    // looked for, beside the 3D file.
    if (path.length() < 2 || path[1] != ':')
    {
        const std::filesystem::path relative(path.toStdString());
        candidates.push_back(folder / relative);
        candidates.push_back(pathOf(model) / relative);
    }
    candidates.push_back(folder / lastComponent);

    std::optional<std::filesystem::path> found;
    for (const std::filesystem::path& candidate : candidates)
        if ((found = existingRegularFile(candidate)))
            break;
    if (!found)
        return {};
    auto* root = dynamic_cast<DataRootDirectory*>(findDataRootDirectory(getFile()));
    File* image = root != nullptr ? findMediaFile(*root, *found) : nullptr;
    if (image == nullptr)
        return {};
    qix::Class* generatorClass = qix::findClass("ReferencedImageLayerGenerator");
    qix::Ref<qix::Object> made(generatorClass != nullptr ? generatorClass->createObject() : nullptr);
    auto* generator = dynamic_cast<Element*>(made.get());
    auto* reference =
        generator != nullptr ? dynamic_cast<FileReference*>(generator->getVariableByName("file")) : nullptr;
    if (reference == nullptr)
        return {};
    reference->setFile(image);
    return qix::Ref<Element>(generator);
}

void AssimpScene3dGraph::visitLight(const aiLight& light, Scene3dGraphVisitor& visitor)
{
    const juce::String name = textOf(light.mName);
    PositionOrientation3dPlacement placement;
    placeAlong(placement, toVec3(light.mPosition), toVec3(light.mDirection));
    const glm::vec4 diffuse = opaque(light.mColorDiffuse);
    const glm::vec4 specular = opaque(light.mColorSpecular);
    switch (light.mType)
    {
        case aiLightSource_DIRECTIONAL: visitor.visitDirectionalLight(name, placement, diffuse, specular); break;
        case aiLightSource_POINT: visitor.visitPointLight(name, placement, diffuse, specular); break;
        case aiLightSource_SPOT:
            visitor.visitSpotLight(name, placement, diffuse, specular, light.mAngleInnerCone, light.mAngleOuterCone);
            break;
        case aiLightSource_AMBIENT:
            visitor.visitAmbientLight(name, placement, opaque(light.mColorAmbient), specular);
            break;
        case aiLightSource_AREA:
            visitor.visitAreaLight(name, placement, diffuse, specular, glm::vec2(light.mSize.x, light.mSize.y));
            break;
        default: break;
    }
}

void AssimpScene3dGraph::visitCamera(const aiCamera& camera, Scene3dGraphVisitor& visitor)
{
    // The look-at vector is the viewing direction in the node's space, not a point.
    PositionOrientation3dPlacement placement;
    placeAlong(placement, toVec3(camera.mPosition), toVec3(camera.mLookAt));
    FieldOfViewPerspectiveFrustum frustum;
    frustum.clippingDistances.setBounds(camera.mClipPlaneNear, camera.mClipPlaneFar);
    const double pi = std::numbers::pi;
    const double horizontal = std::clamp(static_cast<double>(camera.mHorizontalFOV), 0.0, pi);
    const double vertical = camera.mAspect > 1e-6f
                                ? std::clamp(static_cast<double>(camera.mHorizontalFOV) / camera.mAspect, 0.0, pi)
                                : horizontal;
    // Written as they are: the editing rules of the angles are for the user's edits.
    frustum.horizontal.setValue(horizontal, false);
    frustum.vertical.setValue(vertical, false);
    visitor.visitCamera(textOf(camera.mName), placement, frustum);
}

// --- AssimpFileFormat ---------------------------------------------------------------------------------------

bool AssimpFileFormat::canRead(FileFormatInput& input) const
{
    return input.nativeFile.exists();
}

qix::Object* AssimpFileFormat::read(FileFormatInput& input) const
{
    auto* scene = dynamic_cast<Scene3dFile*>(const_cast<File*>(&input.file));
    return new AssimpScene3dGraph(scene);
}
} // namespace kavel
