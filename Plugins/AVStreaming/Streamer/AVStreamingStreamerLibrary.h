#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The streaming plug-in's registry of the streamer: its mix texture, the
// media files' content, its settings, the bounded curves and the stream
// profiler, with the FFmpeg streaming registry and the movie encoders'
// registry under it.
class AVStreamingStreamerLibrary : public qix::Library
{
public:
    AVStreamingStreamerLibrary();
    ~AVStreamingStreamerLibrary() override;

    juce::String getName() const override { return "Streamer"; }
    juce::String getLocalizedName(const juce::String& language) const override;
};

qix::Library* createAVStreamingStreamerLibrary();
} // namespace kavel
