#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the animation module: animations, banks, cues and their
// transports, timelines.
class KavelSDKAnimationLibrary : public qix::Library
{
public:
    KavelSDKAnimationLibrary();
    ~KavelSDKAnimationLibrary() override;

    juce::String getName() const override { return "Animation"; }
};

qix::Library* createKavelSDKAnimationLibrary();
} // namespace kavel
