#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The tool plug-in's registry of the cues: waiting, atomic, reference and
// function cues, the sequences, simultaneous groups and repeats that play
// them, and the MIDI files that compositions play as control input.
class ToolAnimationLibrary : public qix::Library
{
public:
    ToolAnimationLibrary();
    ~ToolAnimationLibrary() override;

    juce::String getName() const override { return "Animation"; }
};

qix::Library* createToolAnimationLibrary();
} // namespace kavel
