#pragma once

#include <KavelSDK/Graphics/Geometry/BufferArrayGeometry.kglsl.h>
#include <KavelSDK/Graphics/Geometry/Geometry.h>

#include <graphics/GraphicsEnumerations.h>
#include <graphics/Vector.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectOwnedPointer.h>
#include <qix/containers/ObjectOwnedVector.h>
#include <qix/values/StringObject.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <unordered_set>
#include <vector>

namespace kavel
{
// Which grid lines of a parametric surface get line primitives.
class Wireframe : public qix::Enumeration
{
public:
    enum : int32_t
    {
        all = 0,
        onlyOnU = 1,
        onlyOnV = 2
    };

    QIX_ENUMERATION(Wireframe, .elements = {{"all", all, "All"},
                                            {"onlyOnU", onlyOnU, "Only on U"},
                                            {"onlyOnV", onlyOnV, "Only on V"}})
};

// A named index list of one graphics::PrimitiveType. The restart index
// separates strips inside one primitive.
class GeometryPrimitive : public qix::NameableObject
{
public:
    static constexpr uint32_t restartIndex = 0xFFFFFFFFu;

    graphics::PrimitiveType type;
    qix::UInt32Buffer indexBuffer;

    // Points, segments or triangles the indices make.
    uint64_t getNumBasePrimitives() const;
    // Clears the list and appends the indices as plain points, line pairs or
    // triangle triples.
    void getBaseIndices(std::vector<uint32_t>& list) const;
    // Appends the restart index unless the list is empty or already ends with it.
    void restart();

    // The graphics::GeometryType a primitive type draws as.
    static int32_t getGeometryType(int32_t primitiveType);
    // 1, 2 or 3 for the types with base primitives, 0 for the adjacency types.
    static int getBaseArity(int32_t primitiveType);

    QIX_CLASS(GeometryPrimitive, NameableObject,
              .members = {{QIX_MEMBER(type), .type = "PrimitiveType"}, {QIX_MEMBER(indexBuffer)}})
};

// A mesh: per-vertex attribute buffers registered by name in a buffer array,
// and named primitives drawn with one indexed draw each. The builder keeps one
// element per vertex in every attribute buffer that exists, as long as a
// geometry adds its vertices through one add operation.
class BufferArrayGeometry : public Geometry
{
public:
    BufferArrayGeometry();
    ~BufferArrayGeometry() override;

    qix::OwnedPointer<graphics::Vector3Buffer> positions;
    qix::OwnedPointer<graphics::Vector2Buffer> texCoords;
    qix::UInt32Buffer samplingTriangles;
    qix::UInt32Buffer vertexToPositionIndices;

    // --- building -----------------------------------------------------------------------------------
    void reserveVertices(uint64_t count, bool withPositions, bool withNormals, bool withTexCoords);
    void reserveVertexAttributes(uint64_t count, bool withPositions, bool withNormals, bool withTexCoords,
                                 bool withTangents, bool withBitangents, bool withColors);
    uint32_t addVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& texCoord);
    uint32_t addVertexWithTangents(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& texCoord,
                                   const glm::vec3& tangent, const glm::vec3& bitangent);
    uint32_t addVertexWithColor(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& texCoord,
                                const glm::vec3& tangent, const glm::vec3& bitangent, const glm::vec4& color);
    uint32_t addVertexAndIndex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& texCoord);
    uint32_t addVertexWithTangentsAndIndex(const glm::vec3& position, const glm::vec3& normal,
                                           const glm::vec2& texCoord, const glm::vec3& tangent,
                                           const glm::vec3& bitangent);
    // Vertices added one after another as addVertexWithTangents adds them,
    // with the five buffers taken once and the geometry invalidated once,
    // when the run ends (at end or on destruction). Opening a run registers
    // the five buffers, as reserveVertexAttributes does. Nothing else adds
    // vertices while a run is open; getNumVertices counts its vertices once
    // it has ended.
    class TangentVertexRun
    {
    public:
        explicit TangentVertexRun(BufferArrayGeometry& geometry);
        ~TangentVertexRun() { end(); }
        TangentVertexRun(const TangentVertexRun&) = delete;
        TangentVertexRun& operator=(const TangentVertexRun&) = delete;

        // The index of the vertex added.
        uint32_t add(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& texCoord,
                     const glm::vec3& tangent, const glm::vec3& bitangent)
        {
            positionBuffer.append(position);
            normalBuffer.append(normal);
            texCoordBuffer.append(texCoord);
            tangentBuffer.append(tangent);
            bitangentBuffer.append(bitangent);
            return first + added++;
        }
        void end();

    private:
        BufferArrayGeometry& geometry;
        graphics::Vector3Buffer& positionBuffer;
        graphics::Vector3Buffer& normalBuffer;
        graphics::Vector2Buffer& texCoordBuffer;
        graphics::Vector3Buffer& tangentBuffer;
        graphics::Vector3Buffer& bitangentBuffer;
        uint32_t first;
        uint32_t added = 0;
        bool open = true;
    };
    // A copy of the vertex: its position and every other attribute it has.
    uint32_t duplicateVertex(uint32_t index);
    uint32_t getNumVertices() const noexcept { return numVertices; }

    // A graphics::PrimitiveType; room for the indices when the count is not 0.
    GeometryPrimitive* addPrimitive(const juce::String& name, int32_t primitiveType, uint64_t reservedIndices);
    // To both primitives of a polyline, else to the last primitive.
    void addIndex(uint32_t index);
    // What addIndex does for first, first + step, ... (count indices), in
    // one append: a row or a column of a grid.
    void addIndexRun(uint32_t first, int64_t step, uint64_t count);
    // What addIndex does for first, second, first + step, second + step, ...
    // (count pairs), in one append: a row of a triangle strip.
    void addIndexPairs(uint32_t first, uint32_t second, int64_t step, uint64_t count);
    void restartPrimitive();
    // A polyline: a lineStrip with its lineStripAdjacency companion.
    void beginLineStrip(const juce::String& name, uint64_t numIndices);
    void endPrimitive();
    // For a strip whose last index repeats its first.
    void endClosedLineStrip();
    void restartClosedLineStrip();
    bool isInsidePolyline() const noexcept { return currentStrip != nullptr; }

    // Empties vertices, primitives and attribute values; the buffers stay
    // registered.
    void clear();
    void appendGeometry(BufferArrayGeometry& other, const glm::mat4& matrix);
    void setVertexToPositionIndices(const std::vector<uint32_t>& indices, uint64_t numPositions);
    bool generateTangents(juce::String& message);
    // nu x nv vertices, rows outer; the index of the first one added.
    uint32_t addVertexGrid(const glm::vec3& u, const glm::vec3& v, const glm::vec2& firstTexCoord,
                           const glm::vec2& lastTexCoord, uint32_t nu, uint32_t nv, const glm::vec3& origin,
                           bool flipNormal);
    // A Wireframe mode; the ranges are fractions of the columns and rows.
    void addGridPrimitives(uint32_t nu, uint32_t nv, uint32_t firstVertex, int32_t wireframe, double columnBegin,
                           double columnEnd, double rowBegin, double rowEnd, bool flip);

    // Marks the derived data stale.
    virtual void invalidate();
    // Builds the area-weighted sampling table when the triangles changed
    // since it was built; what update does.
    void updateSamplingTable();

    // --- reading ------------------------------------------------------------------------------------
    qix::BufferArray& getBufferArray() noexcept { return bufferArray; }
    const qix::OwnedVector<GeometryPrimitive>& getPrimitives() const noexcept { return primitives; }
    graphics::Vector3Buffer* getPositions() const noexcept { return positions.get(); }
    graphics::Vector2Buffer* getTexCoords() const noexcept { return texCoords.get(); }
    graphics::Vector4Buffer* getColors() const noexcept { return colors.get(); }
    graphics::Vector3Buffer* getNormals() const noexcept { return normals.get(); }
    graphics::Vector3Buffer* getTangents() const noexcept { return tangents.get(); }
    graphics::Vector3Buffer* getBitangents() const noexcept { return bitangents.get(); }
    // Base indices of the points primitives and of the triangle primitives,
    // without those that name no vertex; empty without positions.
    void getPointList(std::vector<uint32_t>& list) const;
    void getTriangleList(std::vector<uint32_t>& list) const;

    // --- geometry -----------------------------------------------------------------------------------
    bool hasProperty(int32_t property) override;
    void update(graphics::GraphicsContext& context) override;
    void releaseGraphicsResources(graphics::GraphicsContext& context) override;
    qix::UInt32Buffer* getVertexToPositionIndices(uint64_t& numPositions) override;
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    uint64_t getNumPoints() override;
    uint64_t getNumLines() override;
    uint64_t getNumTriangles() override;
    BoundingBox getBoundingBox() override;
    BoundingSphere getBoundingSphere() override;
    bool rayHitTest(const Ray& ray, glm::vec3& hitPosition) override;
    glm::mat4 getPathMatrix(double t) override;
    double getPathLength() override;

protected:
    qix::BufferArray bufferArray;
    qix::OwnedVector<GeometryPrimitive> primitives;

    // Empties the primitive list, keeping the removed index buffers until
    // their graphics copies are released.
    void removeAllPrimitives();
    // Takes the attribute slots from the buffer array's entries by name, as
    // after loading, and sets the vertex count from them.
    void bindSlotsByName();
    // Marks what depends on the primitives, without dropping the
    // vertex-to-position table.
    void primitivesChanged();

private:
    struct PickingData;

    uint32_t numVertices = 0;
    uint64_t numPoints = 0;
    uint64_t numLines = 0;
    uint64_t numTriangles = 0;
    bool pointsDirty = true;
    bool linesDirty = true;
    bool trianglesDirty = true;

    qix::OwnedPointer<graphics::Vector4Buffer> colors;
    qix::OwnedPointer<graphics::Vector3Buffer> normals;
    qix::OwnedPointer<graphics::Vector3Buffer> tangents;
    qix::OwnedPointer<graphics::Vector3Buffer> bitangents;

    uint64_t numPositions = 0;

    GeometryPrimitive* currentStrip = nullptr;
    GeometryPrimitive* currentAdjacency = nullptr;
    int64_t stripStart = -1;

    std::unique_ptr<PickingData> picking;

    bool samplingToBuild = true;
    bool pathToBuild = true;
    double totalPathLength = 0.0;
    std::vector<double> pathLengths;
    const GeometryPrimitive* pathPrimitive = nullptr;

    BoundingBox boundingBox;
    BoundingSphere boundingSphere;
    bool boundsToCompute = true;

    // Whether each primitive may be drawn: none of its indices lies at or
    // past the vertex count, the restart index aside.
    std::vector<uint8_t> drawablePrimitives;
    bool drawableToCheck = true;
    uint64_t drawableStamp = 0;
    std::vector<qix::Ref<GeometryPrimitive>> retiredPrimitives;
    std::unordered_set<const GeometryPrimitive*> drawnPrimitives;

    template <class B>
    B* createSlot(qix::OwnedPointer<B>& slot, const char* name);
    void appendVertexAttributes(const glm::vec3* position, const glm::vec3* normal, const glm::vec2* texCoord,
                                const glm::vec3* tangent, const glm::vec3* bitangent, const glm::vec4* color);
    uint32_t finishVertex();
    // The index list addIndex appends to outside a polyline; none without
    // primitives.
    qix::UInt32Buffer* getLastIndexBuffer();
    // Appends to both primitives of a polyline, else to the last primitive:
    // write(out) fills the count indices at out.
    template <class Write>
    void appendIndices(uint64_t count, Write&& write);
    bool isVertex(uint32_t index) const noexcept;
    glm::vec3 getPosition(uint32_t index) const;
    void startStrip();
    void completeOpenStrip();
    void completeLoop();
    void completeClosedStrip();
    void restartPolyline();
    void leavePolyline();
    uint32_t addExtrapolatedEnd(const std::vector<uint32_t>& strip, bool atStart);
    void countPrimitives();
    void checkDrawablePrimitives();
    void releaseRetiredPrimitives(graphics::GraphicsContext& context);
    void computeBoundingVolumes();
    void buildPathTable();
    bool buildPicking();

    QIX_CLASS(BufferArrayGeometry, Geometry, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_BufferArrayGeometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/BufferArrayGeometry.kglsl\""}},
              .members = {{QIX_MEMBER(positions), .readOnly = true, .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(texCoords), .readOnly = true, .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(samplingTriangles), .readOnly = true, .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(vertexToPositionIndices), .readOnly = true}})
};

// A mesh whose buffers and primitives are saved with its state, as imported
// meshes are.
class OwnedBufferArrayGeometry : public BufferArrayGeometry
{
public:
    bool load(qix::ObjectImporter& importer) override;
    void variableChanged(qix::Object* variable, qix::Object* origin) override;

    QIX_CLASS(OwnedBufferArrayGeometry, BufferArrayGeometry,
              .members = {{.name = "bufferArray",
                           .member = static_cast<qix::BufferArray OwnedBufferArrayGeometry::*>(
                               &OwnedBufferArrayGeometry::bufferArray)},
                          {.name = "primitives",
                           .member = static_cast<qix::OwnedVector<GeometryPrimitive> OwnedBufferArrayGeometry::*>(
                               &OwnedBufferArrayGeometry::primitives)}})
};
} // namespace kavel
