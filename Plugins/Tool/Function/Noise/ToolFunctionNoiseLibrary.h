#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The function module's registry of the noise functions; they join it with their module.
class ToolFunctionNoiseLibrary : public qix::Library
{
public:
    ~ToolFunctionNoiseLibrary() override;

    juce::String getName() const override { return "Noise"; }
};

qix::Library* createToolFunctionNoiseLibrary();
} // namespace kavel
