#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the built-in plug-in of audio and video streams decoded from media files. Its classes and modules
// join it as they are built.
class AVStreamingLibrary : public PluginLibrary
{
public:
    juce::String getName() const override { return "AVStreaming"; }
    juce::String getLocalizedName(const juce::String& language) const override;
};

// What the program's list of built-in plug-ins calls.
PluginLibrary* createAVStreamingLibrary();
} // namespace kavel
