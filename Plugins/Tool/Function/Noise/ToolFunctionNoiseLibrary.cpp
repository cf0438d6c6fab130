#include <Plugins/Tool/Function/Noise/ToolFunctionNoiseLibrary.h>

namespace kavel
{
ToolFunctionNoiseLibrary::~ToolFunctionNoiseLibrary()
{
    removeEverything();
}

qix::Library* createToolFunctionNoiseLibrary()
{
    return new ToolFunctionNoiseLibrary();
}
} // namespace kavel
