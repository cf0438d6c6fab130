#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the node module: so far the 3D placements and the base of
// placed elements.
class KavelSDKNodeLibrary : public qix::Library
{
public:
    KavelSDKNodeLibrary();

    juce::String getName() const override { return "Node"; }
};

qix::Library* createKavelSDKNodeLibrary();
} // namespace kavel
