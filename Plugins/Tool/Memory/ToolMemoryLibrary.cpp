#include <Plugins/Tool/Memory/ToolMemoryLibrary.h>

namespace kavel
{
ToolMemoryLibrary::~ToolMemoryLibrary()
{
    removeEverything();
}

qix::Library* createToolMemoryLibrary()
{
    return new ToolMemoryLibrary();
}
} // namespace kavel
