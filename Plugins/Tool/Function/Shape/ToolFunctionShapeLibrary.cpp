#include <Plugins/Tool/Function/Shape/ToolFunctionShapeLibrary.h>

namespace kavel
{
ToolFunctionShapeLibrary::~ToolFunctionShapeLibrary()
{
    removeEverything();
}

qix::Library* createToolFunctionShapeLibrary()
{
    return new ToolFunctionShapeLibrary();
}
} // namespace kavel
