#include <Plugins/Node/Modifier/Operator/NodeModifierOperatorLibrary.h>

#include <Plugins/Node/Modifier/Operator/DownloadablePoints.h>
#include <Plugins/Node/Modifier/Operator/TrianglesRenderedGeometry.h>

namespace kavel
{
// The operator framework and the operators join the list around the
// captured triangles as they are built.
NodeModifierOperatorLibrary::NodeModifierOperatorLibrary()
{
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
