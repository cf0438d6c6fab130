#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The tool plug-in's registry of the parameters: the bank's presets, the
// parameter tools and curves with their generators, the ".mat" files and
// last the parameter bank.
class ToolParameterLibrary : public qix::Library
{
public:
    ToolParameterLibrary();
    ~ToolParameterLibrary() override;

    juce::String getName() const override { return "Parameter"; }
};

qix::Library* createToolParameterLibrary();
} // namespace kavel
