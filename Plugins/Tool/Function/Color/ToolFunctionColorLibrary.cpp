#include <Plugins/Tool/Function/Color/ToolFunctionColorLibrary.h>

#include <Plugins/Tool/Function/Color/ColorFunctions.h>

namespace kavel
{
ToolFunctionColorLibrary::ToolFunctionColorLibrary()
{
    declare<UniformColorFunction>();
    declare<BitoneColorFunction>();
    declare<TritoneColorFunction>();
    declare<QuadritoneColorFunction>();
}

ToolFunctionColorLibrary::~ToolFunctionColorLibrary()
{
    removeEverything();
}

qix::Library* createToolFunctionColorLibrary()
{
    return new ToolFunctionColorLibrary();
}
} // namespace kavel
