#include <Plugins/Tool/Function/ToolFunctionLibrary.h>

#include <Plugins/Tool/Function/Color/ToolFunctionColorLibrary.h>
#include <Plugins/Tool/Function/ComponentFunctions.h>
#include <Plugins/Tool/Function/Noise/ToolFunctionNoiseLibrary.h>
#include <Plugins/Tool/Function/PercentageFunctions.h>
#include <Plugins/Tool/Function/ScalarFunctions.h>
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
        // Each family's generator right after its class.
        declare<ConstantFunction>(new ConstantFunctionClass());
        declare<FunctionWrapMode>();
        declare<ParametricScalarFunctionParameters>();
        declare<ParametricScalarFunction>();
        declare<FalloffFunction>();
        declare<PercentageFunction>(new PercentageFunctionClass());
        declare<ColorLevelFunction>();
        declare<ToneBalanceFunction>();
        declare<ComponentFunction>();
        declare<SeparateFunction>();
    }
    catch (...)
    {
        removeDeclarations();
        removeSubLibraries();
        removeEverything();
        throw;
    }
}

ToolFunctionLibrary::~ToolFunctionLibrary()
{
    removeDeclarations();
    removeSubLibraries();
    removeEverything();
}

void ToolFunctionLibrary::removeDeclarations()
{
    // Last first; a family's generator bears its class's name and went in
    // right after it.
    while (!getClasses().empty())
    {
        qix::Class* last = getClasses().back();
        undeclareClassGenerator(last->getName());
        undeclareClass(last);
    }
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
