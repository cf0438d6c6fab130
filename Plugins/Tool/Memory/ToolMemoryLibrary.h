#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The tool plug-in's registry of the memory tools; it declares nothing yet.
class ToolMemoryLibrary : public qix::Library
{
public:
    ~ToolMemoryLibrary() override;

    juce::String getName() const override { return "Memory"; }
};

qix::Library* createToolMemoryLibrary();
} // namespace kavel
