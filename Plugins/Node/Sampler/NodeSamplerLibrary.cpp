#include <Plugins/Node/Sampler/NodeSamplerLibrary.h>

namespace kavel
{
NodeSamplerLibrary::~NodeSamplerLibrary()
{
    removeEverything();
}

qix::Library* createNodeSamplerLibrary()
{
    return new NodeSamplerLibrary();
}
} // namespace kavel
