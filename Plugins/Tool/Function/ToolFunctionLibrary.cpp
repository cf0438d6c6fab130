#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <Plugins/Tool/Function/Color/ToolFunctionColorLibrary.h>
#include <Plugins/Tool/Function/Noise/ToolFunctionNoiseLibrary.h>
#include <Plugins/Tool/Function/Shape/ToolFunctionShapeLibrary.h>

namespace kavel
{
ToolFunctionLibrary::ToolFunctionLibrary()
{
    try
    {
        addSubLibrary(createToolFunctionShapeLibrary());
        addSubLibrary(createToolFunctionColorLibrary());
        addSubLibrary(createToolFunctionNoiseLibrary());
    }
    catch (...)
    {
        removeSubLibraries();
        removeEverything();
        throw;
    }
}

ToolFunctionLibrary::~ToolFunctionLibrary()
{
    removeSubLibraries();
    removeEverything();
}

void ToolFunctionLibrary::removeSubLibraries()
{
    for (const char* name : {"Noise", "Color", "Shape"})
        removeSubLibrary(name);
}

qix::Library* createToolFunctionLibrary()
{
    return new ToolFunctionLibrary();
}
} // namespace kavel
