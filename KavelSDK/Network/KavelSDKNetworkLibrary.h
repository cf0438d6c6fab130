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
    // Undeclares the classes in reverse order.

    juce::String getName() const override { return "Network"; }
};
} // namespace kavel
