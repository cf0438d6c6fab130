#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the vertex attribute modifiers: pairs of a
// vertex modifier blending into a vertex's colour, scale or rotation, or
// writing its texture coordinates, and the node modifier hosting it. Its parent finds it by its name when it goes.
class NodeModifierAttributeLibrary : public qix::Library
{
public:
    NodeModifierAttributeLibrary();
    ~NodeModifierAttributeLibrary() override;

    juce::String getName() const override { return "Attribute"; }
};

qix::Library* createNodeModifierAttributeLibrary();
} // namespace kavel
