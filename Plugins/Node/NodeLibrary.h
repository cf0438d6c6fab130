#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the built-in plug-in of the 3D node world: the space
// choice of vertex-level effects, one sub-registry per module (samplers,
// colliders, particles, generators, masks, modifiers, directional maps,
// lights, renderers, placements, mappings, file formats), then the
// converters of node generators into nodes, documents and owned generators.
// Torn down in the reverse order: the converters, the sub-registries by name,
// last made first, then the space choice.
class NodeLibrary : public PluginLibrary
{
public:
    NodeLibrary();
    ~NodeLibrary() override;

    juce::String getName() const override { return "Node"; }
    juce::String getLocalizedName(const juce::String& language) const override;

    // The names of the sub-registries, in the order they are made.
    static const juce::StringArray& getSubLibraryNames();
};

// What the program's list of built-in plug-ins calls.
PluginLibrary* createNodeLibrary();
} // namespace kavel
