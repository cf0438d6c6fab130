#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the control plug-in: one sub-registry per family of
// devices and controls (Keyboard, Midi, Dmx, ArtNet, Osc, PJLink, Clock,
// Network, VideoOutput), then the null devices of every kind with their
// factories. Torn down in the reverse order: the classes, then the
// sub-registries, last made first.
class ControlLibrary : public PluginLibrary
{
public:
    ControlLibrary();
    ~ControlLibrary() override;

    juce::String getName() const override { return "Control"; }
    juce::String getLocalizedName(const juce::String& language) const override;
};

// What the program's list of built-in plug-ins calls.
PluginLibrary* createControlLibrary();
} // namespace kavel
