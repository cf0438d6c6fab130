#include <Plugins/Node/Renderer/NodeRendererLibrary.h>

namespace kavel
{
NodeRendererLibrary::~NodeRendererLibrary()
{
    removeEverything();
}

qix::Library* createNodeRendererLibrary()
{
    return new NodeRendererLibrary();
}
} // namespace kavel
