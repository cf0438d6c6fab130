#include <Plugins/Node/Mapping/NodeMappingLibrary.h>

namespace kavel
{
NodeMappingLibrary::~NodeMappingLibrary()
{
    removeEverything();
}

qix::Library* createNodeMappingLibrary()
{
    return new NodeMappingLibrary();
}
} // namespace kavel
