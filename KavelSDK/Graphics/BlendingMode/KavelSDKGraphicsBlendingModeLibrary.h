#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The graphics module's registry of the technique kinds and the blend
// fragment shaders; its sub-library "Technique" holds one technique per
// blending mode and goes first at teardown.
class KavelSDKGraphicsBlendingModeLibrary : public qix::Library
{
public:
    KavelSDKGraphicsBlendingModeLibrary();

    juce::String getName() const override { return "BlendingMode"; }
};

qix::Library* createKavelSDKGraphicsBlendingModeLibrary();
} // namespace kavel
