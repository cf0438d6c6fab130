#include <Plugins/Node/Modifier/Attribute/NodeModifierAttributeLibrary.h>

namespace kavel
{
NodeModifierAttributeLibrary::~NodeModifierAttributeLibrary()
{
    removeEverything();
}

qix::Library* createNodeModifierAttributeLibrary()
{
    return new NodeModifierAttributeLibrary();
}
} // namespace kavel
