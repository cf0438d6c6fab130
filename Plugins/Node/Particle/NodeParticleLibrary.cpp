#include <Plugins/Node/Particle/NodeParticleLibrary.h>

namespace kavel
{
NodeParticleLibrary::~NodeParticleLibrary()
{
    removeEverything();
}

qix::Library* createNodeParticleLibrary()
{
    return new NodeParticleLibrary();
}
} // namespace kavel
