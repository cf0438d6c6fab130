#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the clock devices; its classes join it as they are
// built.
class ControlClockLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Clock"; }
};

qix::Library* createControlClockLibrary();
} // namespace kavel
