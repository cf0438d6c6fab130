#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The function module's registry of the function shapes: the analytic
// shapes, the noise shapes and their type, then the easing shapes; undeclared in
// reverse.
class ToolFunctionShapeLibrary : public qix::Library
{
public:
    ToolFunctionShapeLibrary();
    ~ToolFunctionShapeLibrary() override;

    juce::String getName() const override { return "Shape"; }
};

qix::Library* createToolFunctionShapeLibrary();
} // namespace kavel
