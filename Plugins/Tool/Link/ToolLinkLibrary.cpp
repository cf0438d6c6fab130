#include <Plugins/Tool/Link/ToolLinkLibrary.h>

#include <Plugins/Tool/Link/Modifier/ToolLinkModifierLibrary.h>
#include <Plugins/Tool/Link/Source/ToolLinkSourceLibrary.h>
#include <Plugins/Tool/Link/Target/ToolLinkTargetLibrary.h>

namespace kavel
{
ToolLinkLibrary::ToolLinkLibrary()
{
    try
    {
        addSubLibrary(createToolLinkModifierLibrary());
        addSubLibrary(createToolLinkSourceLibrary());
        addSubLibrary(createToolLinkTargetLibrary());
    }
    catch (...)
    {
        removeSubLibraries();
        removeEverything();
        throw;
    }
}

ToolLinkLibrary::~ToolLinkLibrary()
{
    removeSubLibraries();
    removeEverything();
}

void ToolLinkLibrary::removeSubLibraries()
{
    for (const char* name : {"Target", "Source", "Modifier"})
        removeSubLibrary(name);
}

qix::Library* createToolLinkLibrary()
{
    return new ToolLinkLibrary();
}
} // namespace kavel
