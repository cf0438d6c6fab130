#include <Plugins/Node/Generator/Spline/NodeGeneratorSplineLibrary.h>

namespace kavel
{
NodeGeneratorSplineLibrary::~NodeGeneratorSplineLibrary()
{
    removeEverything();
}

qix::Library* createNodeGeneratorSplineLibrary()
{
    return new NodeGeneratorSplineLibrary();
}
} // namespace kavel
