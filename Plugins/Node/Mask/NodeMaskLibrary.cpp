#include <Plugins/Node/Mask/NodeMaskLibrary.h>

namespace kavel
{
NodeMaskLibrary::~NodeMaskLibrary()
{
    removeEverything();
}

qix::Library* createNodeMaskLibrary()
{
    return new NodeMaskLibrary();
}
} // namespace kavel
