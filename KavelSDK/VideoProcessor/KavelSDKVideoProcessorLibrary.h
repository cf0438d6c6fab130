#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the video processor module.
class KavelSDKVideoProcessorLibrary : public qix::Library
{
public:
    KavelSDKVideoProcessorLibrary();

    juce::String getName() const override { return "VideoProcessor"; }
};

qix::Library* createVideoProcessorLibrary();
} // namespace kavel
