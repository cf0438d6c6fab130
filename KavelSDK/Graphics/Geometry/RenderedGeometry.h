#pragma once

#include <KavelSDK/Graphics/Geometry/Geometry.h>
#include <KavelSDK/Graphics/Geometry/PointsRenderedGeometry.kglsl.h>

#include <graphics/TransformFeedback.h>

#include <qix/containers/Buffer.h>
#include <qix/containers/ObjectWeakPointer.h>
#include <qix/values/Integer.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace graphics
{
class GeometryShader;
}

namespace kavel
{
// One captured vertex as the graphics card writes it and shaders read it:
// 18 floats, in the order of the renderer's base geometry attributes.
struct RenderedVertex
{
    glm::vec3 position;
    glm::vec2 texCoord;
    glm::vec4 color;
    glm::vec3 normal;
    glm::vec3 tangent;
    glm::vec3 bitangent;
};
static_assert(sizeof(RenderedVertex) == 72, "a captured vertex is 18 packed floats");

// A geometry whose vertices a pass on the graphics card computes: a shader
// with a geometry stage runs once over an input geometry and every vertex it
// emits is captured into this geometry's own buffer, which is then drawn,
// sampled by shaders through the two members, or read back.
//
// A producer runs a pass whenever it recomputes its output, then calls
// update before the geometry is used; the pass itself publishes the vertex
// count it expects, the update the count the card actually wrote. Rendering
// thread only.
class RenderedGeometry : public Geometry
{
public:
    RenderedGeometry();

    qix::WeakPointer<qix::Buffer> geometryBuffer;
    qix::PositiveInteger geometryBufferNumVertices;

    // Adds the entries of the captured record to the empty array.
    virtual void declareOutputBuffers(qix::BufferArray& arrays) = 0;

    void update(graphics::GraphicsContext& context) override;
    bool isValid(graphics::GraphicsContext& /*context*/) override { return true; }
    void releaseGraphicsResources(graphics::GraphicsContext& context) override;

    // One capturing pass of the shader over the input into buffers sized for
    // vertexCount vertices. On false the message says why; buffers and
    // counts of earlier passes stay.
    bool preRender(GraphicsRenderer& renderer, Geometry& input, int instanceCount, uint64_t vertexCount,
                   graphics::GeometryShader& passShader, juce::String& message);
    // The pass, then on success the expected count published.
    bool preRenderAndPublish(GraphicsRenderer& renderer, Geometry& input, int instanceCount, uint64_t vertexCount,
                             graphics::GeometryShader& passShader, juce::String& message);
    // The vertices the last pass wrote, read from the card once per pass; 0
    // before any pass.
    uint64_t getNumRenderedVertices(graphics::GraphicsContext& context);
    // What shaders see: the count and the buffer of the first entry.
    void publishVertexCount(uint64_t count);
    // The captured vertices, one record each; no record (and true) when the
    // last pass wrote none or no pass ran.
    bool downloadVertices(graphics::GraphicsContext& context, std::vector<RenderedVertex>& records,
                          juce::String& message);
    // The captured vertices as points, in the order of the vertex indices.
    bool drawIndexedPoints(GraphicsRenderer& renderer, qix::UInt32Buffer& indices);

    const qix::BufferArray& getOutputBuffers() const noexcept { return outputBuffers; }

    QIX_CLASS(RenderedGeometry, Geometry, .abstract = true,
              .members = {{QIX_MEMBER(geometryBuffer), .attributes = {{"internal", "True"}}},
                          {QIX_MEMBER(geometryBufferNumVertices), .attributes = {{"internal", "True"}}}})

protected:
    // The six interleaved entries of a RenderedVertex.
    static void declareVertexRecord(qix::BufferArray& arrays);
    // Draws what the last pass captured, as that primitive type.
    void drawCaptured(GraphicsRenderer& renderer, int32_t primitiveType, int instanceCount);

private:
    graphics::TransformFeedback transformFeedback;
    qix::BufferArray outputBuffers;
    bool passRecorded = false;
    bool countRead = false;
    uint64_t generatedVertices = 0;
    uint64_t writtenVertices = 0;

    bool prepareOutputBuffers(graphics::GraphicsContext& context, uint64_t vertexCount);
    qix::Ref<qix::Buffer> createOutputBuffer(graphics::GraphicsContext& context, uint64_t byteSize,
                                             const qix::BufferLayout& layout);
    qix::Ref<qix::Buffer> grow(graphics::GraphicsContext& context, qix::Buffer& old, uint64_t requiredSize,
                               const qix::BufferLayout& layout);
    void endPass(GraphicsRenderer& renderer);
};

// Captured vertices drawn as points; embedded by the classes that generate them.
class PointsRenderedGeometry : public RenderedGeometry
{
public:
    // A pass that makes pointCount points; on failure the geometry has none.
    bool preRenderPoints(GraphicsRenderer& renderer, Geometry& input, int instanceCount, uint64_t pointCount,
                         graphics::GeometryShader& passShader, juce::String& message);

    void declareOutputBuffers(qix::BufferArray& arrays) override { declareVertexRecord(arrays); }
    bool hasProperty(int32_t property) override;
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    uint64_t getNumPoints() override { return numPoints; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return 0; }

    QIX_CLASS(PointsRenderedGeometry, RenderedGeometry, .abstract = true,
              .attributes = {{"shaderSourceCode", shadersource::Graphics_Geometry_PointsRenderedGeometry},
                             {"shaderSourceCodeOrigin", "\"KavelSDK/Graphics/Geometry/PointsRenderedGeometry.kglsl\""}})

protected:
    // For owners that count the points another way, such as from what the
    // card wrote.
    void setNumPoints(uint64_t count) noexcept { numPoints = count; }

private:
    uint64_t numPoints = 0;
};

// Captured vertices drawn as lines, two vertices each; embedded by the
// classes that generate them.
class LinesRenderedGeometry : public RenderedGeometry
{
public:
    // A pass that makes lineCount lines; on failure the geometry has none.
    bool preRenderLines(GraphicsRenderer& renderer, Geometry& input, int instanceCount, uint64_t lineCount,
                        graphics::GeometryShader& passShader, juce::String& message);

    void declareOutputBuffers(qix::BufferArray& arrays) override { declareVertexRecord(arrays); }
    bool hasProperty(int32_t property) override;
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return numLines; }
    uint64_t getNumTriangles() override { return 0; }

    QIX_CLASS(LinesRenderedGeometry, RenderedGeometry, .abstract = true)

private:
    uint64_t numLines = 0;
};
} // namespace kavel
