#include <Plugins/Node/Generator/Animation/NodeGeneratorAnimationLibrary.h>

#include <Plugins/Node/Generator/Animation/NodeGeneratorAnimation.h>

namespace kavel
{
NodeGeneratorAnimationLibrary::NodeGeneratorAnimationLibrary()
{
    declare<NodeGeneratorAnimation>();
}

NodeGeneratorAnimationLibrary::~NodeGeneratorAnimationLibrary()
{
    removeEverything();
}

qix::Library* createNodeGeneratorAnimationLibrary()
{
    return new NodeGeneratorAnimationLibrary();
}
} // namespace kavel
