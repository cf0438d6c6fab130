#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The link module's registry of the link modifiers and conditions: the
// converting and switching modifiers, the number-based family, then the
// conditions.
class ToolLinkModifierLibrary : public qix::Library
{
public:
    ToolLinkModifierLibrary();
    ~ToolLinkModifierLibrary() override;

    juce::String getName() const override { return "Modifier"; }
};

qix::Library* createToolLinkModifierLibrary();
} // namespace kavel
