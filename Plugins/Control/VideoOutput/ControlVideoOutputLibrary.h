#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the video output devices.
class ControlVideoOutputLibrary : public qix::Library
{
public:
    ControlVideoOutputLibrary();
    ~ControlVideoOutputLibrary() override;

    juce::String getName() const override { return "VideoOutput"; }
};

qix::Library* createControlVideoOutputLibrary();
} // namespace kavel
