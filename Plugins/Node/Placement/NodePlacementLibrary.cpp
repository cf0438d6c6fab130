#include <Plugins/Node/Placement/NodePlacementLibrary.h>

namespace kavel
{
NodePlacementLibrary::~NodePlacementLibrary()
{
    removeEverything();
}

qix::Library* createNodePlacementLibrary()
{
    return new NodePlacementLibrary();
}
} // namespace kavel
