#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the DMX declarations; its classes join it as they are
// built.
class ControlDmxLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Dmx"; }
};

qix::Library* createControlDmxLibrary();
} // namespace kavel
