#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The function module's registry of the function shapes; they join it with their module.
class ToolFunctionShapeLibrary : public qix::Library
{
public:
    ~ToolFunctionShapeLibrary() override;

    juce::String getName() const override { return "Shape"; }
};

qix::Library* createToolFunctionShapeLibrary();
} // namespace kavel
