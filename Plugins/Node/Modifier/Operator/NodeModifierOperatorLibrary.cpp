#include <Plugins/Node/Modifier/Operator/NodeModifierOperatorLibrary.h>

namespace kavel
{
NodeModifierOperatorLibrary::~NodeModifierOperatorLibrary()
{
    removeEverything();
}

qix::Library* createNodeModifierOperatorLibrary()
{
    return new NodeModifierOperatorLibrary();
}
} // namespace kavel
