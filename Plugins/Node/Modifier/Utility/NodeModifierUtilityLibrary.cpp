#include <Plugins/Node/Modifier/Utility/NodeModifierUtilityLibrary.h>

namespace kavel
{
NodeModifierUtilityLibrary::~NodeModifierUtilityLibrary()
{
    removeEverything();
}

qix::Library* createNodeModifierUtilityLibrary()
{
    return new NodeModifierUtilityLibrary();
}
} // namespace kavel
