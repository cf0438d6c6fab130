#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the operator node modifiers. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeModifierOperatorLibrary : public qix::Library
{
public:
    NodeModifierOperatorLibrary();
    ~NodeModifierOperatorLibrary() override;

    juce::String getName() const override { return "Operator"; }
};

qix::Library* createNodeModifierOperatorLibrary();
} // namespace kavel
