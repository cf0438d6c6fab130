#include <Plugins/Node/Generator/Animation/NodeGeneratorAnimationLibrary.h>

#include <Plugins/Node/Generator/Animation/NodeGeneratorAnimation.h>
#include <Plugins/Node/Generator/Animation/ReferencedPC2FileNodeGeneratorAnimation.h>

namespace kavel
{
NodeGeneratorAnimationLibrary::NodeGeneratorAnimationLibrary()
{
    declare<NodeGeneratorAnimation>();
    declare<PC2VertexModifier>();
    declare<ReferencedPC2FileNodeGeneratorAnimation>(new ReferencedPC2FileNodeGeneratorAnimationClass());
    declare<PC2FileToReferencedNodeGenerator>();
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
