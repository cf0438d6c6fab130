#pragma once

#include <qix/Library.h>

namespace kavel
{
// The registry of the network module: the description of a networked
// installation.
class KavelSDKNetworkLibrary : public qix::Library
{
public:
    KavelSDKNetworkLibrary();

    juce::String getName() const override { return "Network"; }
};

qix::Library* createKavelSDKNetworkLibrary();
} // namespace kavel
