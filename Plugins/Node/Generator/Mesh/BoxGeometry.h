#pragma once

#include <Plugins/Node/Generator/Mesh/BoxGeometry.kglsl.h>
#include <Plugins/Node/Generator/Mesh/MeshValueTypes.h>

#include <KavelSDK/Graphics/Geometry/ParametricGeometry.h>
#include <KavelSDK/Type/Interval.h>
#include <KavelSDK/Type/Precision.h>

#include <array>
#include <cstdint>

namespace kavel
{
// The unit cube's ray test: the crossing of the ray's whole line with the
// cube's surface nearest the ray's start, when the line meets the cube.
// The box geometry answers with it, and so can any geometry that shows the
// unit cube.
bool rayHitTestUnitCube(const Ray& ray, glm::vec3& hitPosition);

// A box of unit size centred on the origin: up to six faces, each a regular
// grid of precision x, y and z cells along X, Y and Z, textured by one of four
// layouts, its primitives sliced along each face's two directions. The axis
// mode keeps only the faces parallel to one axis.
class BoxGeometry : public ParametricGeometry
{
public:
    // The faces in the order of the texture layouts and of the shader-side
    // sampling.
    enum Face : int
    {
        positiveXFace = 0,
        negativeXFace,
        positiveYFace,
        negativeYFace,
        positiveZFace,
        negativeZFace
    };

    BoxGeometry();

    Precision3d precision;
    BoxUVMode uvMode;
    CubeFacesActivation faces;
    Interval widthSlice;
    Interval heightSlice;
    Wireframe wireframe;
    AxisWireframe axisWireframe;

    void buildVertices() override;
    void buildPrimitives() override;
    BoundingBox getBoundingBox() override;
    BoundingSphere getBoundingSphere() override;
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    // Older boxes named their faces "right", "left", "top", "bottom",
    // "front" and "back".
    bool loadVariable(qix::ObjectImporter& importer, const juce::String& name) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    // The index of the face's first vertex in the last build, or -1 when the
    // face was not built.
    int64_t getFaceFirstVertex(int face) const { return faceFirstVertices[static_cast<size_t>(face)]; }
    // The face flag a legacy face name stands for; none for other names.
    qix::Boolean* findLegacyFace(const juce::String& name);

    // The texture rectangle (min corner, max corner) of a face in a layout.
    static std::array<glm::vec2, 2> getTextureRectangle(int uvMode, int face);
    // The counts a build uses: at least 1 (2 along Y), at most
    // ParametricGeometry::maximumPrecision.
    static glm::ivec3 getBoundedCounts(const Precision3d& precision);

private:
    std::array<int64_t, 6> faceFirstVertices{-1, -1, -1, -1, -1, -1};
    // The grid sizes the vertices were built with, which the primitives
    // index.
    glm::ivec3 builtCounts{0};

    void repairPrecision();

    QIX_CLASS(BoxGeometry, ParametricGeometry,
              .attributes = {{"shaderSourceCode", shadersource::NodeGenerator_Mesh_BoxGeometry},
                             {"shaderSourceCodeOrigin", "\"Plugins/Node/Generator/Mesh/BoxGeometry.kglsl\""}},
              .members = {
                  {QIX_MEMBER(precision), .attributes = {{"default", "{x=10, y=10, z=10}"}}},
                  {QIX_MEMBER(uvMode), .attributes = {{"default", "\"repeatOnEachFace\""}}},
                  {QIX_MEMBER(faces), .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(widthSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(heightSlice), .type = "Interval(Percentage)", .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(wireframe), .attributes = {{"advanced", "True"}}},
                  {QIX_MEMBER(axisWireframe), .attributes = {{"advanced", "True"}}}})
};
} // namespace kavel
