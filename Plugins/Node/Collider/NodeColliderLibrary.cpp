#include <Plugins/Node/Collider/NodeColliderLibrary.h>

namespace kavel
{
NodeColliderLibrary::~NodeColliderLibrary()
{
    removeEverything();
}

qix::Library* createNodeColliderLibrary()
{
    return new NodeColliderLibrary();
}
} // namespace kavel
