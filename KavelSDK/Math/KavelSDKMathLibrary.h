#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The registry of the math module: the logical operator of conditions.
class KavelSDKMathLibrary : public qix::Library
{
public:
    KavelSDKMathLibrary();

    juce::String getName() const override { return "Math"; }
};

qix::Library* createKavelSDKMathLibrary();
} // namespace kavel
