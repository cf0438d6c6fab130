#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the utility node modifiers. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeModifierUtilityLibrary : public qix::Library
{
public:
    NodeModifierUtilityLibrary();
    ~NodeModifierUtilityLibrary() override;

    juce::String getName() const override { return "Utility"; }
};

qix::Library* createNodeModifierUtilityLibrary();
} // namespace kavel
