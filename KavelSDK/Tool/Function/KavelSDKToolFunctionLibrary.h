#pragma once

#include <qix/Library.h>

namespace kavel
{
// The registry of the tool-function module: functions, function shapes,
// keyframes and their interpolators.
class KavelSDKToolFunctionLibrary : public qix::Library
{
public:
    KavelSDKToolFunctionLibrary();

    juce::String getName() const override { return "Function"; }
};
} // namespace kavel
