#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the vertex attribute modifiers. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeModifierAttributeLibrary : public qix::Library
{
public:
    NodeModifierAttributeLibrary() = default;
    ~NodeModifierAttributeLibrary() override;

    juce::String getName() const override { return "Attribute"; }
};

qix::Library* createNodeModifierAttributeLibrary();
} // namespace kavel
