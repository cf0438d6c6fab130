#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the built-in plug-in of the parameters, links, functions,
// shapes and cues of compositions: the link, parameter, function, memory,
// animation, instantiator and script registries, made in that order and
// removed by name in the reverse order, then the decompose-time tool.
class ToolLibrary : public PluginLibrary
{
public:
    ToolLibrary();
    ~ToolLibrary() override;

    juce::String getName() const override { return "Tool"; }
    juce::String getLocalizedName(const juce::String& language) const override;

    // The names of the sub-registries in the order they are made.
    static const juce::StringArray& getSubLibraryNames();

private:
    void tearDown();
};

// What the program's list of built-in plug-ins calls.
PluginLibrary* createToolLibrary();
} // namespace kavel
