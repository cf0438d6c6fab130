#pragma once

#include <KavelSDK/Graphics/Geometry/RenderedGeometry.h>

#include <cstdint>

namespace kavel
{
// Captured vertices drawn as triangles, three vertices each, in the record
// of the points and lines captures; embedded by the classes that generate
// them.
class TrianglesRenderedGeometry : public RenderedGeometry
{
public:
    // The triangles the last pass wrote; 0 after a failed one.
    uint64_t numPrimitives = 0;

    // A pass that makes triangleCount triangles; on failure the geometry has none.
    bool preRenderTriangles(GraphicsRenderer& renderer, Geometry& input, int instanceCount, uint64_t triangleCount,
                            graphics::GeometryShader& passShader, juce::String& message);

    bool hasProperty(int32_t property) override;
    bool render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount) override;
    uint64_t getNumPoints() override { return 0; }
    uint64_t getNumLines() override { return 0; }
    uint64_t getNumTriangles() override { return numPrimitives; }
    void declareOutputBuffers(qix::BufferArray& arrays) override { declareVertexRecord(arrays); }

    QIX_CLASS(TrianglesRenderedGeometry, RenderedGeometry, .abstract = true)
};
} // namespace kavel
