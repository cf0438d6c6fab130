#include <Plugins/Tool/Script/ToolScriptLibrary.h>

namespace kavel
{
ToolScriptLibrary::~ToolScriptLibrary()
{
    removeEverything();
}

qix::Library* createToolScriptLibrary()
{
    return new ToolScriptLibrary();
}
} // namespace kavel
