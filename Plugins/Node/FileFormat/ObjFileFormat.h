#pragma once

#include <KavelSDK/File/FileFormat.h>
#include <KavelSDK/File/Scene3dGraph.h>

#include <tiny_obj_loader.h>

#include <cstdint>
#include <vector>

namespace kavel
{
// A Wavefront OBJ file read through tinyobjloader (triangulated, materials
// left out). Replayed, it is a root named after the file with one node per
// shape, each holding one mesh whose vertices also tell which OBJ position
// they come from, which point caches rely on.
class ObjScene3dGraph : public Scene3dGraph
{
public:
    // One corner of a face: the indices of its position, normal and texture
    // coordinate, -1 where it has none (the reader's own record, kept as it
    // reads it).
    using Corner = tinyobj::index_t;

    // A shape's corners, face after face, and the number of corners of each
    // face: 3 for triangles, 2 for line segments, 1 for points.
    struct Shape
    {
        juce::String name;
        std::vector<Corner> corners;
        std::vector<unsigned char> faceCorners;
    };

    explicit ObjScene3dGraph(Scene3dFile* file);
    ~ObjScene3dGraph() override;

    bool accept(Scene3dGraphVisitor& visitor, juce::String& message) override;
    bool loadGraph(juce::String& message) override;
    void unloadGraph() override;

    const std::vector<Shape>& getShapes() const noexcept { return shapes; }
    const std::vector<float>& getPositions() const noexcept { return positions; }

    // The shape's mesh: one vertex per corner, its "Triangles", "Lines" and
    // "Points" primitives, and the table of each vertex's position index.
    // Indices that name no element give the position (0, 0, 0), the normal
    // (0, 1, 0) and the texture coordinate (0.5, 0.5).
    void fillGeometry(const Shape& shape, BufferArrayGeometry& geometry) const;

private:
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<Shape> shapes;
};

class ObjFileFormat : public FileFormatOf<Scene3dGraph>
{
public:
    juce::StringArray getExtensions() const override { return {"obj"}; }
    bool canRead(FileFormatInput& input) const override;
    // An unloaded graph bound to the file when it is a 3D scene file, to
    // nothing otherwise.
    qix::Object* read(FileFormatInput& input) const override;
    juce::String toString() const override { return "Import 3D Layer"; }

    QIX_CLASS(ObjFileFormat, FileFormatOf<Scene3dGraph>)
};
} // namespace kavel
