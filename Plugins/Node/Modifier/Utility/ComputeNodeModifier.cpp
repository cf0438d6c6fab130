#include <Plugins/Node/Modifier/Utility/ComputeNodeModifier.h>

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
    // Each failure replaces the text of the one before.
    if (geometry.hasProperty(GeometryProperty::triangles) && geometry.getNumTriangles() != 0)
        computedGeometry.computeTriangles(renderer, lastError);
    if (geometry.hasProperty(GeometryProperty::lines) && geometry.getNumLines() != 0)
        computedGeometry.computeLines(renderer, lastError);
    if (geometry.hasProperty(GeometryProperty::points) && geometry.getNumPoints() != 0)
        computedGeometry.computePoints(renderer, lastError);
    return &computedGeometry;
}
} // namespace kavel
