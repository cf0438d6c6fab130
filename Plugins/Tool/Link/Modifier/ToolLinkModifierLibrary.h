#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The link module's registry of the link modifiers and conditions; they join it with their module.
class ToolLinkModifierLibrary : public qix::Library
{
public:
    ~ToolLinkModifierLibrary() override;

    juce::String getName() const override { return "Modifier"; }
};

qix::Library* createToolLinkModifierLibrary();
} // namespace kavel
