#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the node modifiers: one sub-registry per
// family ("Attribute", "Distort", "Operator", "Utility"), removed by name,
// last made first, then the referential modifiers over them and the class
// generator "ReferentialNodeModifier", which go first.
class NodeModifierLibrary : public qix::Library
{
public:
    NodeModifierLibrary();
    ~NodeModifierLibrary() override;

    juce::String getName() const override { return "Modifier"; }
};

qix::Library* createNodeModifierLibrary();
} // namespace kavel
