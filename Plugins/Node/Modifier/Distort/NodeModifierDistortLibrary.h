#pragma once

#include <qix/core/Library.h>

namespace kavel
{
// The node plug-in's registry of the distortion modifiers and captured geometries. Its classes join it as they are
// built; its parent finds it by its name when it goes.
class NodeModifierDistortLibrary : public qix::Library
{
public:
    NodeModifierDistortLibrary();
    ~NodeModifierDistortLibrary() override;

    juce::String getName() const override { return "Distort"; }
};

qix::Library* createNodeModifierDistortLibrary();
} // namespace kavel
