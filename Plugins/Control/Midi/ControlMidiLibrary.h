#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the MIDI control devices, the MIDI link
// sources and the keyboard function shape.
class ControlMidiLibrary : public qix::Library
{
public:
    ControlMidiLibrary();
    ~ControlMidiLibrary() override;

    juce::String getName() const override { return "Midi"; }
};

qix::Library* createControlMidiLibrary();
} // namespace kavel
