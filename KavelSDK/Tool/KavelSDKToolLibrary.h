#pragma once

#include <qix/Library.h>

namespace kavel
{
// The registry of the tool module: banks, links, shared elements, noise
// functions and small value classes; it carries the tool-function module.
class KavelSDKToolLibrary : public qix::Library
{
public:
    KavelSDKToolLibrary();
    // Removes the "Function" module first, then the classes in reverse order.

    juce::String getName() const override { return "Tool"; }
};

qix::Library* createKavelSDKToolLibrary();
} // namespace kavel
