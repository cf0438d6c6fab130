#include <Plugins/Tool/Function/Color/ToolFunctionColorLibrary.h>

namespace kavel
{
ToolFunctionColorLibrary::~ToolFunctionColorLibrary()
{
    removeEverything();
}

qix::Library* createToolFunctionColorLibrary()
{
    return new ToolFunctionColorLibrary();
}
} // namespace kavel
