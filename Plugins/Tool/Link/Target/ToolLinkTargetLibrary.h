#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The link module's registry of the link targets: the parameter target and
// the device target.
class ToolLinkTargetLibrary : public qix::Library
{
public:
    ToolLinkTargetLibrary();
    ~ToolLinkTargetLibrary() override;

    juce::String getName() const override { return "Target"; }
};

qix::Library* createToolLinkTargetLibrary();
} // namespace kavel
