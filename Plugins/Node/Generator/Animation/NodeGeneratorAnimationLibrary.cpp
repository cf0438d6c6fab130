#include <Plugins/Node/Generator/Animation/NodeGeneratorAnimationLibrary.h>

namespace kavel
{
NodeGeneratorAnimationLibrary::~NodeGeneratorAnimationLibrary()
{
    removeEverything();
}

qix::Library* createNodeGeneratorAnimationLibrary()
{
    return new NodeGeneratorAnimationLibrary();
}
} // namespace kavel
