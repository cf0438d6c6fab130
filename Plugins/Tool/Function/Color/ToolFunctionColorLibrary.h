#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The function module's registry of the colour gradients: one, two, three
// and four colours, undeclared in reverse.
class ToolFunctionColorLibrary : public qix::Library
{
public:
    ToolFunctionColorLibrary();
    ~ToolFunctionColorLibrary() override;

    juce::String getName() const override { return "Color"; }
};

qix::Library* createToolFunctionColorLibrary();
} // namespace kavel
