#include <Plugins/Tool/Link/Modifier/ToolLinkModifierLibrary.h>

namespace kavel
{
ToolLinkModifierLibrary::~ToolLinkModifierLibrary()
{
    removeEverything();
}

qix::Library* createToolLinkModifierLibrary()
{
    return new ToolLinkModifierLibrary();
}
} // namespace kavel
