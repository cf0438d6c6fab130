#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the keyboard control device.
class ControlKeyboardLibrary : public qix::Library
{
public:
    ControlKeyboardLibrary();
    ~ControlKeyboardLibrary() override;

    juce::String getName() const override { return "Keyboard"; }
};

qix::Library* createControlKeyboardLibrary();
} // namespace kavel
