#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The tool plug-in's registry of the functions: the function shapes, colour
// functions and noise functions in sub-registries of their own, then the
// scalar function families, each as its plain class and its generator.
// Taken down in reverse: its own classes last first, then the sub-registries.
class ToolFunctionLibrary : public qix::Library
{
public:
    ToolFunctionLibrary();
    ~ToolFunctionLibrary() override;

    juce::String getName() const override { return "Function"; }

private:
    void removeDeclarations();
    void removeSubLibraries();
};

qix::Library* createToolFunctionLibrary();
} // namespace kavel
