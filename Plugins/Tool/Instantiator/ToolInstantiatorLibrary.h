#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The tool plug-in's registry of the instantiators; it declares nothing yet.
class ToolInstantiatorLibrary : public qix::Library
{
public:
    ~ToolInstantiatorLibrary() override;

    juce::String getName() const override { return "Instantiator"; }
};

qix::Library* createToolInstantiatorLibrary();
} // namespace kavel
