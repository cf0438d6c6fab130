#pragma once

#include <qix/Library.h>

namespace kavel
{
// The registry of the node module: so far the base of 3D placements.
class KavelSDKNodeLibrary : public qix::Library
{
public:
    KavelSDKNodeLibrary();

    juce::String getName() const override { return "Node"; }
};

qix::Library* createKavelSDKNodeLibrary();
} // namespace kavel
