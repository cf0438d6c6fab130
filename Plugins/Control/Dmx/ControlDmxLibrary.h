#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the DMX declarations.
class ControlDmxLibrary : public qix::Library
{
public:
    ControlDmxLibrary();
    ~ControlDmxLibrary() override;

    juce::String getName() const override { return "Dmx"; }
};

qix::Library* createControlDmxLibrary();
} // namespace kavel
