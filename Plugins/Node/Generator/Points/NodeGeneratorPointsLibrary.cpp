#include <Plugins/Node/Generator/Points/NodeGeneratorPointsLibrary.h>

namespace kavel
{
NodeGeneratorPointsLibrary::~NodeGeneratorPointsLibrary()
{
    removeEverything();
}

qix::Library* createNodeGeneratorPointsLibrary()
{
    return new NodeGeneratorPointsLibrary();
}
} // namespace kavel
