#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the techniques, one per blending mode from normal to
// alpha.
class KavelSDKGraphicsBlendingModeTechniqueLibrary : public qix::Library
{
public:
    KavelSDKGraphicsBlendingModeTechniqueLibrary();

    juce::String getName() const override { return "Technique"; }
};

qix::Library* createKavelSDKGraphicsBlendingModeTechniqueLibrary();
} // namespace kavel
