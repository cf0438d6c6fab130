#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The function module's registry of the noise functions, which are drawn on the
// graphics card only.
class ToolFunctionNoiseLibrary : public qix::Library
{
public:
    ToolFunctionNoiseLibrary();
    ~ToolFunctionNoiseLibrary() override;

    juce::String getName() const override { return "Noise"; }
};

qix::Library* createToolFunctionNoiseLibrary();
} // namespace kavel
