#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The streamer's FFmpeg demultiplexing and decoding; it declares no classes.
class AVStreamingStreamerFFMPEGAVStreamingLibrary : public qix::Library
{
public:
    ~AVStreamingStreamerFFMPEGAVStreamingLibrary() override;

    juce::String getName() const override { return "FFMPEGAVStreaming"; }
    juce::String getLocalizedName(const juce::String& language) const override;
};

qix::Library* createAVStreamingStreamerFFMPEGAVStreamingLibrary();
} // namespace kavel
