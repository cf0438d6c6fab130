#include <Plugins/Node/Modifier/Utility/IdentityRenderedGeometries.h>

#include <graphics/GraphicsEnumerations.h>

namespace kavel
{
// Each recording takes whether the input knows its count, then one pass
// drawing the input once; a failed pass leaves no primitive and a known
// count, so that nobody reads back what an earlier pass wrote.

bool IdentityPointsRenderedGeometry::record(GraphicsRenderer& renderer, Geometry& input, juce::String& message)
{
    numPrimitivesComputed = input.isComputed(graphics::GeometryType::points);
    if (preRenderPoints(renderer, input, 1, input.getNumPoints(), recordingShader, message))
        return true;
    numPrimitivesComputed = true;
    return false;
}

bool IdentityPointsRenderedGeometry::isComputed(int32_t kind)
{
    return kind == graphics::GeometryType::points ? numPrimitivesComputed : true;
}

bool IdentityLinesRenderedGeometry::record(GraphicsRenderer& renderer, Geometry& input, juce::String& message)
{
    numPrimitivesComputed = input.isComputed(graphics::GeometryType::lines);
    if (preRenderLines(renderer, input, 1, input.getNumLines(), recordingShader, message))
        return true;
    numPrimitivesComputed = true;
    return false;
}

bool IdentityLinesRenderedGeometry::isComputed(int32_t kind)
{
    return kind == graphics::GeometryType::lines ? numPrimitivesComputed : false;
}

bool IdentityTrianglesRenderedGeometry::record(GraphicsRenderer& renderer, Geometry& input, juce::String& message)
{
    numPrimitivesComputed = input.isComputed(graphics::GeometryType::triangles);
    if (preRenderTriangles(renderer, input, 1, input.getNumTriangles(), recordingShader, message))
        return true;
    numPrimitivesComputed = true;
    return false;
}

bool IdentityTrianglesRenderedGeometry::isComputed(int32_t kind)
{
    return kind == graphics::GeometryType::triangles ? numPrimitivesComputed : true;
}
} // namespace kavel
