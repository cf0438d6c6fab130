#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The streamer's registry of the movie encoders of render-to-files runs:
// the FFmpeg codecs (ProRes, QuickTime Animation, MJPEG, Hap, H.264, WMV)
// and the legacy Hap encoder, with their parameters and output formats.
class AVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary : public qix::Library
{
public:
    AVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary();
    ~AVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary() override;

    juce::String getName() const override { return "FFMPEGRenderToFilesEncoder"; }
    juce::String getLocalizedName(const juce::String& language) const override;
};

qix::Library* createAVStreamingStreamerFFMPEGRenderToFilesEncoderLibrary();
} // namespace kavel
