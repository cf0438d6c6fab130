#pragma once

#include <KavelSDK/Program/PluginLibrary.h>

namespace kavel
{
// The registry of the built-in plug-in of media elements: sound tracks
// streamed from media files, video-input and video-file layers and the
// converters that make them from files; the streamer is its sub-library
// "Streamer".
class AVStreamingLibrary : public PluginLibrary
{
public:
    AVStreamingLibrary();
    ~AVStreamingLibrary() override;

    juce::String getName() const override { return "AVStreaming"; }
    juce::String getLocalizedName(const juce::String& language) const override;
    void initialize() override;
    // Stops the read-ahead threads of the storage volumes.
    void deinitialize() override;
};

// What the program's list of built-in plug-ins calls.
PluginLibrary* createAVStreamingLibrary();
} // namespace kavel
