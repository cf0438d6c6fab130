#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the OSC control device; its classes join it as they are
// built.
class ControlOscLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Osc"; }
};

qix::Library* createControlOscLibrary();
} // namespace kavel
