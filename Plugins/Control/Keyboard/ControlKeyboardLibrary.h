#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the keyboard control device; its classes join it as they are
// built.
class ControlKeyboardLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "Keyboard"; }
};

qix::Library* createControlKeyboardLibrary();
} // namespace kavel
