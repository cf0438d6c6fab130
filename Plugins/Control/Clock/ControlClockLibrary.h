#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the clock devices: the wall clock, the
// clock played by hand, their factories, and the stream clock's settings.
class ControlClockLibrary : public qix::Library
{
public:
    ControlClockLibrary();
    ~ControlClockLibrary() override;

    juce::String getName() const override { return "Clock"; }
};

qix::Library* createControlClockLibrary();
} // namespace kavel
