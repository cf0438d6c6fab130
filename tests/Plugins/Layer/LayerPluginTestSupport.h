#pragma once

// The layer plug-in added to the top-level library as the program adds it,
// and taken down as the program's unloading does, for the tests of the
// plug-in and of its modules.

#include "Plugins/PluginTestSupport.h"

#include <Plugins/Layer/LayerLibrary.h>

namespace layerplugintest
{
inline constexpr char layerPluginName[] = "Layer";

inline kavel::PluginLibrary* addLayerPlugin(qix::TopLevelLibrary& top)
{
    return plugintest::addPlugin(top, &kavel::createLayerLibrary);
}

inline void removeLayerPlugin(qix::TopLevelLibrary& top)
{
    plugintest::removePlugin(top, layerPluginName);
}

// For fixtures that add the plug-in for each test and let the top-level
// library take it down without its hook: the plug-in starts the image library
// each time it is added, and the suite's end stops it as often.
inline int& imageLibraryStarts()
{
    static int starts = 0;
    return starts;
}

// The plug-in added as addLayerPlugin adds it, its start of the image library
// counted.
inline kavel::PluginLibrary* addLayerPluginCountingImageLibraryStarts(qix::TopLevelLibrary& top)
{
    kavel::PluginLibrary* plugin = addLayerPlugin(top);
    if (plugin != nullptr)
        ++imageLibraryStarts();
    return plugin;
}

// At a suite's end: the image library stopped as often as it was started.
inline void stopImageLibraryAsOftenAsStarted()
{
    for (int& starts = imageLibraryStarts(); starts > 0; --starts)
        kavel::getImageLibraryCalls().deinitialise();
}

// The layer plug-in's registry of that module, or none.
inline qix::Library* layerModule(const juce::String& name)
{
    qix::Library* layer = qix::TopLevelLibrary::getInstance().findSubLibrary(layerPluginName);
    return layer != nullptr ? layer->findSubLibrary(name) : nullptr;
}

using plugintest::loadText;
using plugintest::makeByName;

// The SDK's modules, then the layer plug-in.
class LayerPluginTest : public plugintest::PluginTest<&kavel::createLayerLibrary, layerPluginName>
{
};
} // namespace layerplugintest
