#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The tool plug-in's registry of the functions: the function shapes, colour
// functions and noise functions in sub-registries of their own; the scalar
// functions join it with their module.
class ToolFunctionLibrary : public qix::Library
{
public:
    ToolFunctionLibrary();
    ~ToolFunctionLibrary() override;

    juce::String getName() const override { return "Function"; }

private:
    void removeSubLibraries();
};

qix::Library* createToolFunctionLibrary();
} // namespace kavel
