#pragma once

// The tool plug-in's registry of the parameters, for the SDK's tests whose
// annotated elements keep parameters and parameter banks among their tools:
// the elements look those classes up by name. It comes after the SDK's
// modules, as the plug-ins come after them in the program.

#include <Plugins/Tool/Parameter/ParameterBank.h>
#include <Plugins/Tool/Parameter/ParameterTool.h>
#include <Plugins/Tool/Parameter/ToolParameterLibrary.h>

#include <qix/core/Class.h>
#include <qix/core/ClassRegistry.h>
#include <qix/core/Library.h>

namespace sdktest
{
inline constexpr char parameterRegistryName[] = "Parameter";

inline void addParameterRegistry(qix::Library& top)
{
    top.addSubLibrary(kavel::createToolParameterLibrary());
}

// Its classes' prototypes go first, then the registry.
inline void removeParameterRegistry(qix::TopLevelLibrary& top)
{
    top.releasePrototypes();
    top.removeSubLibrary(parameterRegistryName);
}

// A parameter holding a real number, made by its class as a document's is;
// none while the registry is not there.
inline kavel::ParameterTool* makeParameterTool()
{
    qix::Class* c = qix::findClass("ParameterTool(Real)");
    return c != nullptr ? dynamic_cast<kavel::ParameterTool*>(c->createObject()) : nullptr;
}
} // namespace sdktest
