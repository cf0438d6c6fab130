#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the built-in layer plug-in: the generators, masks, shapes,
// placements, interactive shader files, ray-traced renderables, modifiers,
// effects and image file formats, each family in a sub-registry of its own
// made in a fixed order and removed by name in the reverse order. While the
// plug-in is loaded, the image library its file formats read with runs.
class LayerLibrary : public PluginLibrary
{
public:
    LayerLibrary();
    ~LayerLibrary() override;

    juce::String getName() const override { return "Layer"; }
    juce::String getLocalizedName(const juce::String& language) const override;

    // Starts the image library; each call is balanced by a deinitialize.
    void initialize() override;
    void deinitialize() override;

    // The names of the sub-registries in the order they are made.
    static const juce::StringArray& getSubLibraryNames();
};

// The calls that start and stop the image library, kept where tests can put
// their own in their place.
struct ImageLibraryCalls
{
    void (*initialise)(bool loadLocalPluginsOnly);
    void (*deinitialise)();
};

// The calls in use: the image library's own unless replaced.
ImageLibraryCalls& getImageLibraryCalls();

// What the program's list of built-in plug-ins calls.
PluginLibrary* createLayerLibrary();
} // namespace kavel
