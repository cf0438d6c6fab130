#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the MIDI control devices, link sources and keyboard function shape; its classes join it as they are
// built.
class ControlMidiLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Midi"; }
};

qix::Library* createControlMidiLibrary();
} // namespace kavel
