#include <Plugins/Node/FileFormat/ObjFileFormat.h>

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.h>
#include <KavelSDK/Node/PositionOrientationSize3dPlacement.h>

#include <graphics/GraphicsEnumerations.h>

#include <tiny_obj_loader.h>

#include <fstream>
#include <limits>
#include <string>

namespace kavel
{
namespace
{
// The reader's bytes as text: UTF-8 when they are, else each byte as
// Latin-1 (names and messages quote the file's own bytes).
juce::String textOfBytes(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    const size_t size = std::min<size_t>(bytes.size(), static_cast<size_t>(std::numeric_limits<int>::max()));
    if (juce::CharPointer_UTF8::isValidString(bytes.data(), static_cast<int>(size)))
        return juce::String::fromUTF8(bytes.data(), static_cast<int>(size));
    std::string utf8;
    utf8.reserve(size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80)
            utf8 += static_cast<char>(c);
        else
        {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(std::min<size_t>(utf8.size(), 0x7fffffff)));
}

// The reader keeps line and point records apart from the faces: they join
// the shape's faces as two-corner segments and one-corner points, after the
// faces, so that a mesh gets its "Lines" and "Points". The faces' records
// are taken over as the reader made them.
ObjScene3dGraph::Shape shapeOf(tinyobj::shape_t& read)
{
    ObjScene3dGraph::Shape shape;
    shape.name = textOfBytes(read.name);
    shape.corners = std::move(read.mesh.indices);
    shape.faceCorners = std::move(read.mesh.num_face_vertices);
    const size_t extra = 2 * read.lines.indices.size() + read.points.indices.size();
    if (extra != 0)
    {
        shape.corners.reserve(shape.corners.size() + extra);
        shape.faceCorners.reserve(shape.faceCorners.size() + extra);
    }
    size_t first = 0;
    for (const int count : read.lines.num_line_vertices)
    {
        const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
        for (size_t i = 0; i + 1 < n && first + i + 1 < read.lines.indices.size(); ++i)
        {
            shape.corners.push_back(read.lines.indices[first + i]);
            shape.corners.push_back(read.lines.indices[first + i + 1]);
            shape.faceCorners.push_back(2);
        }
        first += n;
    }
    for (const tinyobj::index_t& index : read.points.indices)
    {
        shape.corners.push_back(index);
        shape.faceCorners.push_back(1);
    }
    return shape;
}

// Whether the element at that index, `width` floats wide, lies inside the
// array; a negative index, taken as an unsigned 64-bit number, never does.
bool inside(int index, uint64_t width, size_t arraySize)
{
    const auto unsignedIndex = static_cast<uint64_t>(static_cast<int64_t>(index));
    return unsignedIndex < arraySize && width * unsignedIndex + (width - 1) < arraySize;
}
} // namespace

// --- ObjScene3dGraph ----------------------------------------------------------------------------------------

ObjScene3dGraph::ObjScene3dGraph(Scene3dFile* file) : Scene3dGraph(file)
{
}

ObjScene3dGraph::~ObjScene3dGraph()
{
    unloadBeforeDestruction();
}

bool ObjScene3dGraph::loadGraph(juce::String& message)
{
    // The reader appends its shapes: those of an earlier read would index
    // this read's arrays.
    unloadGraph();
    positions.clear();
    normals.clear();
    texCoords.clear();
    if (getFile() == nullptr)
    {
        message = "No file !";
        return false;
    }
    const juce::File native = getNativeFile();
    std::ifstream stream;
    // Only a regular file: a FIFO or a device would block the reader.
    if (isRegularFile(native))
        stream.open(native.getFullPathName().toStdString(), std::ios::in | std::ios::binary);
    if (!stream.is_open())
    {
        message = "Failed to open " + native.getFileName();
        return false;
    }
    tinyobj::attrib_t attributes;
    std::vector<tinyobj::shape_t> read;
    std::vector<tinyobj::material_t> materials;
    std::string warnings;
    std::string errors;
    const bool result = tinyobj::LoadObj(&attributes, &read, &materials, &warnings, &errors, &stream, nullptr, true);
    message = textOfBytes(warnings + errors);
    positions = std::move(attributes.vertices);
    normals = std::move(attributes.normals);
    texCoords = std::move(attributes.texcoords);
    shapes.reserve(read.size());
    for (tinyobj::shape_t& shape : read)
        shapes.push_back(shapeOf(shape));
    return result;
}

void ObjScene3dGraph::unloadGraph()
{
    shapes.clear();
    shapes.shrink_to_fit();
}

bool ObjScene3dGraph::accept(Scene3dGraphVisitor& visitor, juce::String& message)
{
    if (getFile() == nullptr)
    {
        message = "No file !";
        return false;
    }
    if (!isLoaded())
    {
        message = getNativeFile().getFileName() + " is not loaded";
        return false;
    }
    const PositionOrientationSize3dPlacement placement;
    visitor.nodeEntered(getNativeFile().getFileName(), placement, static_cast<int64_t>(shapes.size()), 0, 0, 0);
    for (const Shape& shape : shapes)
    {
        visitor.nodeEntered(shape.name, placement, 0, 1, 0, 0);
        uint64_t numTriangles = 0;
        for (const unsigned char count : shape.faceCorners)
            numTriangles += count == 3 ? 1 : 0;
        BufferArrayGeometry* geometry = nullptr;
        if (visitor.acceptMesh(shape.name, shape.corners.size(), numTriangles))
            geometry = visitor.getMeshGeometry();
        if (geometry != nullptr)
            fillGeometry(shape, *geometry);
        visitor.visitMesh(shape.name, placement, geometry);
        visitor.nodeLeft();
    }
    visitor.nodeLeft();
    return true;
}

void ObjScene3dGraph::fillGeometry(const Shape& shape, BufferArrayGeometry& geometry) const
{
    const size_t numCorners = shape.corners.size();
    const uint64_t base = geometry.getNumVertices();
    geometry.reserveVertices(base + numCorners, true, true, true);
    std::vector<uint32_t> table;
    table.reserve(numCorners);
    for (const Corner& corner : shape.corners)
    {
        table.push_back(static_cast<uint32_t>(corner.vertex_index));
        glm::vec3 position(0.0f);
        if (inside(corner.vertex_index, 3, positions.size()))
        {
            const size_t i = 3 * static_cast<size_t>(corner.vertex_index);
            position = {positions[i], positions[i + 1], positions[i + 2]};
        }
        glm::vec2 texCoord(0.5f);
        if (inside(corner.texcoord_index, 2, texCoords.size()))
        {
            const size_t i = 2 * static_cast<size_t>(corner.texcoord_index);
            texCoord = {texCoords[i], texCoords[i + 1]};
        }
        glm::vec3 normal(0.0f, 1.0f, 0.0f);
        if (inside(corner.normal_index, 3, normals.size()))
        {
            const size_t i = 3 * static_cast<size_t>(corner.normal_index);
            normal = {normals[i], normals[i + 1], normals[i + 2]};
        }
        geometry.addVertex(position, normal, texCoord);
    }

    uint64_t counts[4] = {0, 0, 0, 0};
    for (const unsigned char count : shape.faceCorners)
        if (count >= 1 && count <= 3)
            ++counts[count];
    struct Kind
    {
        const char* name;
        int32_t type;
        unsigned char corners;
    };
    const Kind kinds[] = {{"Triangles", graphics::PrimitiveType::triangles, 3},
                          {"Lines", graphics::PrimitiveType::lines, 2},
                          {"Points", graphics::PrimitiveType::points, 1}};
    for (const Kind& kind : kinds)
    {
        if (counts[kind.corners] == 0)
            continue;
        // The primitive's indices are written in place, one pass for all.
        qix::UInt32Buffer& indices =
            geometry.addPrimitive(kind.name, kind.type, kind.corners * counts[kind.corners])->indexBuffer;
        indices.resize(kind.corners * counts[kind.corners], false);
        uint32_t* written = indices.getData();
        uint64_t corner = 0;
        for (const unsigned char count : shape.faceCorners)
        {
            // Faces whose corners lie past the list (none the reader makes)
            // are left out rather than indexing vertices that do not exist.
            if (count == kind.corners && corner + count <= numCorners)
                for (unsigned char k = 0; k < count; ++k)
                    *written++ = static_cast<uint32_t>(base + corner + k);
            corner += count;
        }
        indices.resize(static_cast<uint64_t>(written - indices.getData()), false);
        geometry.endPrimitive();
    }
    geometry.setVertexToPositionIndices(table, positions.size() / 3);
}

// --- ObjFileFormat ------------------------------------------------------------------------------------------

bool ObjFileFormat::canRead(FileFormatInput& input) const
{
    return isRegularFile(input.nativeFile);
}

qix::Object* ObjFileFormat::read(FileFormatInput& input) const
{
    auto* scene = dynamic_cast<Scene3dFile*>(const_cast<File*>(&input.file));
    return new ObjScene3dGraph(scene);
}
} // namespace kavel
