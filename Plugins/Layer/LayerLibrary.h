#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the built-in plug-in of the layer generators and interactive shader files. Its classes and modules
// join it as they are built.
class LayerLibrary : public PluginLibrary
{
public:
    juce::String getName() const override { return "Layer"; }
    juce::String getLocalizedName(const juce::String& language) const override;
};

// What the program's list of built-in plug-ins calls.
PluginLibrary* createLayerLibrary();
} // namespace kavel
