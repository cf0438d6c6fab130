#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The tool plug-in's registry of the links: the modifiers, sources and
// targets in sub-registries of their own, made in that order and removed by
// name in the reverse order. It declares no class itself.
class ToolLinkLibrary : public qix::Library
{
public:
    ToolLinkLibrary();
    ~ToolLinkLibrary() override;

    juce::String getName() const override { return "Link"; }

private:
    void removeSubLibraries();
};

qix::Library* createToolLinkLibrary();
} // namespace kavel
