#include <Plugins/Node/Modifier/Operator/TrianglesRenderedGeometry.h>

#include <graphics/GraphicsEnumerations.h>

namespace kavel
{
bool TrianglesRenderedGeometry::preRenderTriangles(GraphicsRenderer& renderer, Geometry& input, int instanceCount,
                                                   uint64_t triangleCount, graphics::GeometryShader& passShader,
                                                   juce::String& message)
{
    numPrimitives = triangleCount;
    if (preRenderAndPublish(renderer, input, instanceCount, 3 * triangleCount, passShader, message))
        return true;
    numPrimitives = 0;
    return false;
}

bool TrianglesRenderedGeometry::hasProperty(int32_t property)
{
    return property == GeometryProperty::triangles || property == GeometryProperty::texCoords;
}

bool TrianglesRenderedGeometry::render(GraphicsRenderer& renderer, int32_t geometryType, int instanceCount)
{
    if (geometryType != graphics::GeometryType::triangles)
        return false;
    // Asked virtually: a subclass may count its triangles its own way.
    if (getNumTriangles() != 0)
        drawCaptured(renderer, graphics::PrimitiveType::triangles, instanceCount);
    return true;
}
} // namespace kavel
