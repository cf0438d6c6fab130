#include <Plugins/Tool/Instantiator/ToolInstantiatorLibrary.h>

namespace kavel
{
ToolInstantiatorLibrary::~ToolInstantiatorLibrary()
{
    removeEverything();
}

qix::Library* createToolInstantiatorLibrary()
{
    return new ToolInstantiatorLibrary();
}
} // namespace kavel
