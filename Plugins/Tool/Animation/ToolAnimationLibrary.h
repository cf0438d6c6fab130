#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The tool plug-in's registry of the cues and the MIDI files; they join it with their module.
class ToolAnimationLibrary : public qix::Library
{
public:
    ~ToolAnimationLibrary() override;

    juce::String getName() const override { return "Animation"; }
};

qix::Library* createToolAnimationLibrary();
} // namespace kavel
