#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The control plug-in's registry of the video output devices; its classes join it as they are
// built.
class ControlVideoOutputLibrary : public qix::Library
{
public:
    juce::String getName() const override { return "VideoOutput"; }
};

qix::Library* createControlVideoOutputLibrary();
} // namespace kavel
