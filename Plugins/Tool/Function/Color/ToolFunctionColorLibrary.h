#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The function module's registry of the colour functions; they join it with their module.
class ToolFunctionColorLibrary : public qix::Library
{
public:
    ~ToolFunctionColorLibrary() override;

    juce::String getName() const override { return "Color"; }
};

qix::Library* createToolFunctionColorLibrary();
} // namespace kavel
