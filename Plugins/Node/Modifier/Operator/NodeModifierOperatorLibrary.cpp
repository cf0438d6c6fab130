#include <Plugins/Node/Modifier/Operator/NodeModifierOperatorLibrary.h>

#include <Plugins/Node/Modifier/Operator/OperatorNodeModifier.h>
#include <Plugins/Node/Modifier/Operator/TrianglesRenderedGeometry.h>

namespace kavel
{
// The operator framework and the operators join the list around the
// captured triangles as they are built.
NodeModifierOperatorLibrary::NodeModifierOperatorLibrary()
{
    declare<GeometryOperatorMode>();
    declare<OperatorGeometry>();
    // The mode is the output geometry's.
    declare<OperatorNodeModifier>(new OperatorNodeModifierClass());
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
