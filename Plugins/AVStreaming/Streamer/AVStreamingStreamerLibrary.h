#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The streaming plug-in's registry of the streamer and what it streams
// through; its classes join it as they are built.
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
