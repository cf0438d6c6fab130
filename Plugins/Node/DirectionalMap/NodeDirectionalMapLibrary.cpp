#include <Plugins/Node/DirectionalMap/NodeDirectionalMapLibrary.h>

namespace kavel
{
NodeDirectionalMapLibrary::~NodeDirectionalMapLibrary()
{
    removeEverything();
}

qix::Library* createNodeDirectionalMapLibrary()
{
    return new NodeDirectionalMapLibrary();
}
} // namespace kavel
