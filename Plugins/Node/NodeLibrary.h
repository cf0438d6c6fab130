#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the built-in plug-in of the node generators and modifiers of 3D scenes. Its classes and modules
// join it as they are built.
class NodeLibrary : public PluginLibrary
{
public:
    juce::String getName() const override { return "Node"; }
    juce::String getLocalizedName(const juce::String& language) const override;
};

// What the program's list of built-in plug-ins calls.
PluginLibrary* createNodeLibrary();
} // namespace kavel
