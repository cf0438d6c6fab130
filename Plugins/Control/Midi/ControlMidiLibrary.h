#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the MIDI control devices, link sources
// and keyboard function shape; the link sources and the shape join it as
// they are built.
class ControlMidiLibrary : public qix::Library
{
public:
    ControlMidiLibrary();
    ~ControlMidiLibrary() override;

    juce::String getName() const override { return "Midi"; }
};

qix::Library* createControlMidiLibrary();
} // namespace kavel
