#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The tool plug-in's registry of the cues: waiting, atomic and reference
// cues, and the sequences, simultaneous groups and repeats that play them.
class ToolAnimationLibrary : public qix::Library
{
public:
    ToolAnimationLibrary();
    ~ToolAnimationLibrary() override;

    juce::String getName() const override { return "Animation"; }
};

qix::Library* createToolAnimationLibrary();
} // namespace kavel
