#include <Plugins/Node/Modifier/Distort/NodeModifierDistortLibrary.h>

namespace kavel
{
NodeModifierDistortLibrary::~NodeModifierDistortLibrary()
{
    removeEverything();
}

qix::Library* createNodeModifierDistortLibrary()
{
    return new NodeModifierDistortLibrary();
}
} // namespace kavel
