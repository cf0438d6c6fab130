#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the PJLink projector control tool; its classes join it as they are
// built.
class ControlPJLinkLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "PJLink"; }
};

qix::Library* createControlPJLinkLibrary();
} // namespace kavel
