#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the OSC control device.
class ControlOscLibrary : public qix::Library
{
public:
    ControlOscLibrary();
    ~ControlOscLibrary() override;

    juce::String getName() const override { return "Osc"; }
};

qix::Library* createControlOscLibrary();
} // namespace kavel
