#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the PJLink projector control tool.
class ControlPJLinkLibrary : public qix::Library
{
public:
    ControlPJLinkLibrary();
    ~ControlPJLinkLibrary() override;

    juce::String getName() const override { return "PJLink"; }
};

qix::Library* createControlPJLinkLibrary();
} // namespace kavel
