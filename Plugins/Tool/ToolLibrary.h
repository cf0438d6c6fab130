#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the built-in plug-in of the parameters, links, functions, shapes and cues of compositions. Its classes and modules
// join it as they are built.
class ToolLibrary : public PluginLibrary
{
public:
    juce::String getName() const override { return "Tool"; }
    juce::String getLocalizedName(const juce::String& language) const override;
};

// What the program's list of built-in plug-ins calls.
PluginLibrary* createToolLibrary();
} // namespace kavel
