#include <Plugins/Node/Modifier/Utility/ComputeNodeModifier.h>

#include <graphics/GraphicsEnumerations.h>

namespace kavel
{
ComputeNodeModifier::ComputeNodeModifier()
{
    computedGeometry.setOwner(this);
}

bool ComputeNodeModifier::checkValidity(qix::SuccessStatus& result)
{
    if (lastError.isNotEmpty())
    {
        result.setError(lastError);
        return false;
    }
    return NodeModifier::checkValidity(result);
}

Geometry* ComputeNodeModifier::applyToGeometry(GraphicsRenderer& renderer, Geometry& geometry,
                                               VertexMask* /*inputMask*/)
{
    lastError = {};
    computedGeometry.geometry.set(&geometry, true);
    // Each failure replaces the text of the one before. A kind the input no
    // longer has is not handed on from an earlier evaluation's recording.
    graphics::GraphicsContext* context = renderer.getGraphicsContext();
    if (geometry.hasProperty(GeometryProperty::triangles) && geometry.getNumTriangles() != 0)
        computedGeometry.computeTriangles(renderer, lastError);
    else
        computedGeometry.dropRecording(graphics::GeometryType::triangles, context);
    if (geometry.hasProperty(GeometryProperty::lines) && geometry.getNumLines() != 0)
        computedGeometry.computeLines(renderer, lastError);
    else
        computedGeometry.dropRecording(graphics::GeometryType::lines, context);
    if (geometry.hasProperty(GeometryProperty::points) && geometry.getNumPoints() != 0)
        computedGeometry.computePoints(renderer, lastError);
    else
        computedGeometry.dropRecording(graphics::GeometryType::points, context);
    return &computedGeometry;
}
} // namespace kavel
