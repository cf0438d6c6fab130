#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The tool plug-in's registry of the scripts; it declares nothing yet.
class ToolScriptLibrary : public qix::Library
{
public:
    ~ToolScriptLibrary() override;

    juce::String getName() const override { return "Script"; }
};

qix::Library* createToolScriptLibrary();
} // namespace kavel
