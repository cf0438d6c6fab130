#pragma once

// The tool plug-in added to the top-level library as the program adds it,
// and taken down as the program's unloading does, for the tests of the
// plug-in and of its modules.

#include "Plugins/PluginTestSupport.h"

#include <Plugins/Tool/ToolLibrary.h>

namespace toolplugintest
{
inline constexpr char toolPluginName[] = "Tool";

inline kavel::PluginLibrary* addToolPlugin(qix::TopLevelLibrary& top)
{
    return plugintest::addPlugin(top, &kavel::createToolLibrary);
}

inline void removeToolPlugin(qix::TopLevelLibrary& top)
{
    plugintest::removePlugin(top, toolPluginName);
}

// The registry at the path below the plug-in's ("Link/Target"), or none.
inline qix::Library* toolModule(const juce::String& path)
{
    qix::Library* tool = qix::TopLevelLibrary::getInstance().findSubLibrary(toolPluginName);
    return tool != nullptr ? tool->findLibraryByPath(path) : nullptr;
}

using plugintest::loadText;
using plugintest::makeByName;

// The SDK's modules, then the tool plug-in.
class ToolPluginTest : public plugintest::PluginTest<&kavel::createToolLibrary, toolPluginName>
{
};
} // namespace toolplugintest
