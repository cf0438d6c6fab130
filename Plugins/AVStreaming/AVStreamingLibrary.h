#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the built-in plug-in of audio and video streams decoded from media files. Its classes and modules
// join it as they are built.
class AVStreamingLibrary : public PluginLibrary
{
public:
    AVStreamingLibrary();
    ~AVStreamingLibrary() override;

    juce::String getName() const override { return "AVStreaming"; }
    juce::String getLocalizedName(const juce::String& language) const override;
    // Stops the read-ahead threads of the storage volumes.
    void deinitialize() override;
};

// What the program's list of built-in plug-ins calls.
PluginLibrary* createAVStreamingLibrary();
} // namespace kavel
