#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The graphics module's registry of the techniques that draw the blending modes; its classes join it as they
// are written.
class KavelSDKGraphicsBlendingModeLibrary : public qix::Library
{
public:
    KavelSDKGraphicsBlendingModeLibrary();

    juce::String getName() const override { return "BlendingMode"; }
};

qix::Library* createKavelSDKGraphicsBlendingModeLibrary();
} // namespace kavel
