#include <Plugins/Node/Modifier/Operator/NodeModifierOperatorLibrary.h>

#include <Plugins/Node/Modifier/Operator/DownloadablePoints.h>
#include <Plugins/Node/Modifier/Operator/OperatorNodeModifier.h>
#include <Plugins/Node/Modifier/Operator/TrianglesRenderedGeometry.h>

namespace kavel
{
// The operators join the list after the captured triangles as they are
// built.
NodeModifierOperatorLibrary::NodeModifierOperatorLibrary()
{
    declare<GeometryOperatorMode>();
    declare<OperatorGeometry>();
    // The mode is the output geometry's.
    declare<OperatorNodeModifier>(new OperatorNodeModifierClass());
    declare<DownloadablePointAttributes>();
    declare<DownloadablePointsGeometryShader>();
    declare<DownloadablePointsRenderedGeometry>();
    declare<TrianglesRenderedGeometry>();
}

NodeModifierOperatorLibrary::~NodeModifierOperatorLibrary()
{
    removeEverything();
}

qix::Library* createNodeModifierOperatorLibrary()
{
    return new NodeModifierOperatorLibrary();
}
} // namespace kavel
