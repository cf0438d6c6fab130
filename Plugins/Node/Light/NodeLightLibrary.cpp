#include <Plugins/Node/Light/NodeLightLibrary.h>

namespace kavel
{
NodeLightLibrary::~NodeLightLibrary()
{
    removeEverything();
}

qix::Library* createNodeLightLibrary()
{
    return new NodeLightLibrary();
}
} // namespace kavel
