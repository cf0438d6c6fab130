#include <Plugins/Tool/Animation/ToolAnimationLibrary.h>

namespace kavel
{
ToolAnimationLibrary::~ToolAnimationLibrary()
{
    removeEverything();
}

qix::Library* createToolAnimationLibrary()
{
    return new ToolAnimationLibrary();
}
} // namespace kavel
